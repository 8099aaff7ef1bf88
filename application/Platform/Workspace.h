#pragma once

// What the app needs of the desktop: which application is in front, bringing
// one back to the front, and opening addresses in other programs.

#include <QObject>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>

namespace tessik {

struct RunningApplication {
    // The desktop-file id (else WM_CLASS) of the application; "app.tessik" for ourselves.
    QString bundleID;
    quint64 window = 0; // the X window that was active
    qint64 pid = 0;
    bool operator==(const RunningApplication&) const = default;
};

inline const QString& ownBundleID() {
    static const QString id = QStringLiteral("app.tessik");
    return id;
}

class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    virtual void activate(const RunningApplication& app) = 0;
    virtual bool openURL(const QUrl& url) = 0;

    static Workspace& shared();                           // X11 when there is a display, else a null desktop
    static void setSharedForTesting(Workspace* override); // tests install a double; nullptr restores
    // Creates the workspace for this session (X11 or null). Exposed for tests.
    static std::unique_ptr<Workspace> createSystem();

signals:
    // Another window became active (delivered on the main thread).
    void applicationActivated(const tessik::RunningApplication& app);
};

// A desktop with scripted answers, for tests.

// Opens the address in the desktop's program for it; when the desktop has
// none (no xdg-open, no handler), says so in an alert rather than only in the
// log. Returns whether it opened.
bool openURLOrExplain(Workspace& workspace, const QUrl& url);

} // namespace tessik
