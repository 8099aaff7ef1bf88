#pragma once

#include "Platform/Dialogs.h"

namespace tessik {

class FakeDialogs : public Dialogs {
public:
    QList<Alert> alerts;
    QList<OpenPanel> panels;
    int nextButton = 0;
    QList<QUrl> nextFiles;
    QList<SavePanel> savePanels;
    QString nextSavePath;
    // Runs while each alert or panel is open, as the events a real one's
    // own event loop delivers would.
    std::function<void()> whileOpen;

    int runAlert(const Alert& alert) override {
        alerts.append(alert);
        if (whileOpen) whileOpen();
        return nextButton;
    }
    QList<QUrl> runOpenPanel(const OpenPanel& panel) override {
        panels.append(panel);
        if (whileOpen) whileOpen();
        return nextFiles;
    }
    QString runSavePanel(const SavePanel& panel) override {
        savePanels.append(panel);
        if (whileOpen) whileOpen();
        return nextSavePath;
    }
};

} // namespace tessik
