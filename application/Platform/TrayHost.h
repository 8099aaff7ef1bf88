#pragma once

// Whether the desktop has a place for the tray icon: an XEmbed tray (the
// owner of the _NET_SYSTEM_TRAY_S<screen> selection, most X11 panels and the
// proxies of the others) or a StatusNotifier host registered with
// org.kde.StatusNotifierWatcher on the session bus. Main thread only.

#include <QObject>

namespace tessik {

class TrayHost : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~TrayHost() override = default;

    // Whether a tray host is running now; asks the display and the session bus.
    virtual bool isAvailable() = 0;
    // From now on `appeared` is emitted when a tray host starts.
    virtual void watch() = 0;

    static TrayHost& shared();                           // the desktop's
    static void setSharedForTesting(TrayHost* override); // tests install a double; nullptr restores

signals:
    void appeared();
};

} // namespace tessik
