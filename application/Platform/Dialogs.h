#pragma once

// Modal alerts and the open panel. Tests install a double that answers
// without a modal loop and records what would have been shown.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tessik {

struct Alert {
    QString message;
    QString informativeText;
    QStringList buttons; // empty means one "OK" button
    // The button Return chooses. A question whose first answer can lose
    // data names the one that keeps it.
    int defaultButton = 0;
    bool critical = false;
    bool warning = false; // a question whose answer destroys something
};

// What an alert shows of a name it quotes (a palette's, a format's, a
// file's): the name itself when short, else its first and last characters
// around an ellipsis, cut between user-perceived characters. An alert wraps
// and draws its whole text at every pass of its layout, so a name of a
// thousand emoji held it for seconds; the end stays so that two long names
// that differ only there ("… 2") still read apart.
QString alertName(const QString& name);
inline constexpr qsizetype alertNameStart = 40; // UTF-16 units
inline constexpr qsizetype alertNameEnd = 20;

// The titles of one dialog's buttons with an Alt+letter key each: the first
// letter of a title that no title before it took (a title that marks its own
// letter with "&" keeps it); a title with no free letter gets none.
QStringList withMnemonics(const QStringList& titles);

struct OpenPanel {
    QString title;           // the window's title
    QString message;         // shown inside the panel, above the files
    QString prompt;          // the confirm button's title
    QStringList nameFilters; // e.g. "JSON (*.json)"
    bool multiple = false;
    QString directory; // the start folder; empty: the dialog's own choice
};

struct SavePanel {
    QString nameFieldText;   // the proposed file name
    QStringList nameFilters; // empty: any file
    QString directory;       // the start folder; empty: the dialog's own choice
    QString message;         // shown inside the panel
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Runs the alert modally; returns the index of the chosen button.
    virtual int runAlert(const Alert& alert) = 0;
    // Runs the open panel; returns the chosen files, none when cancelled.
    virtual QList<QUrl> runOpenPanel(const OpenPanel& panel) = 0;
    // Runs the save panel; returns the confirmed path, empty when cancelled.
    virtual QString runSavePanel(const SavePanel& panel) = 0;

    static Dialogs& shared();
    static void setSharedForTesting(Dialogs* override);
};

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
