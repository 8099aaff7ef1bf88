#pragma once

#include "Workspace.h"

#include <QSocketNotifier>

namespace tessik {

// Follows the EWMH _NET_ACTIVE_WINDOW property of the root window on a private
// X connection and names the active window's application by its desktop-file
// id (GTK/KDE hints), else its WM_CLASS.
class X11Workspace : public Workspace {
    Q_OBJECT
public:
    // Opens its own connection to the display; isValid() is false without one.
    explicit X11Workspace(const QByteArray& displayName = {});
    ~X11Workspace() override;
    bool isValid() const { return m_display != nullptr; }

    std::optional<RunningApplication> frontmostApplication() const override;
    void activate(const RunningApplication& app) override;
    bool openURL(const QUrl& url) override;

    // The application owning an X window (exposed for tests).
    RunningApplication applicationFor(quint64 window) const;

private:
    void readEvents();
    // A query reads whatever the server sent so far into Xlib's queue, where
    // the socket notifier no longer sees it: look at the queue once more.
    void readQueuedEventsLater() const;

    void* m_display = nullptr; // Display*, kept opaque so no X11 header leaks out
    QSocketNotifier* m_notifier = nullptr;
    quint64 m_lastActive = 0;
    mutable bool m_readScheduled = false;
};

} // namespace tessik
