#pragma once

#include "Platform/Workspace.h"

#include <QList>
#include <QUrl>
#include <optional>

namespace tessik {

class FakeWorkspace : public Workspace {
    Q_OBJECT
public:
    std::optional<RunningApplication> frontmost;
    QList<RunningApplication> activated;
    QList<QUrl> opened;
    bool openFails = false; // as on a desktop with no program for the address

    std::optional<RunningApplication> frontmostApplication() const override { return frontmost; }
    void activate(const RunningApplication& app) override { activated.append(app); }
    bool openURL(const QUrl& url) override {
        opened.append(url);
        return !openFails;
    }
    // Simulates the desktop switching to another application.
    void switchTo(const RunningApplication& app) {
        frontmost = app;
        emit applicationActivated(app);
    }
};

} // namespace tessik
