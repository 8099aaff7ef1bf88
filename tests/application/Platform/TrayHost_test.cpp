// The desktop's tray host as the program finds it: an XEmbed tray taking its
// selection on the X display, and a StatusNotifier host registering with the
// watcher on the session bus (a watcher of the test's own, on a thread of
// its own, as another process would answer).

#include "Platform/TrayHost.h"

#include "support/WaitUntil.h"

#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QThread>
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "support/TraySelection.h"

namespace tessik {
namespace {

using testing::takeTraySelection;
using testing::traySelection;
using testing::waitUntil;

// Takes the tray selection on its own display connection and announces
// itself on the root window, as a panel's tray does when it starts.
class XEmbedTray {
public:
    XEmbedTray() : m_display(XOpenDisplay(nullptr)) {}
    ~XEmbedTray() {
        if (m_display) XCloseDisplay(m_display); // the selection goes with the window
    }
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;

    bool running() const { return XGetSelectionOwner(m_display, traySelection(m_display)) != None; }
    void start() {
        takeTraySelection(m_display,
                          XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 1, 1, 0, 0, 0));
    }

private:
    Display* m_display;
};

// The StatusNotifier watcher's property and signal that say a host is there.
class WatcherAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ hostRegistered)
public:
    explicit WatcherAdaptor(QObject* parent) : QDBusAbstractAdaptor(parent) {}
    bool hostRegistered() const { return registered; }
    void registerHost() {
        registered = true;
        emit StatusNotifierHostRegistered();
    }
    bool registered = false;

signals:
    void StatusNotifierHostRegistered();
};

// The watcher on a connection and thread of its own.
class Watcher : public QObject {
    Q_OBJECT
public:
    void serve(bool withHost) {
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-watcher"));
        auto* root = new QObject(this);
        adaptor = new WatcherAdaptor(root);
        adaptor->registered = withHost;
        bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), root);
        serving = bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
    }
    void stop() {
        QDBusConnection bus(QStringLiteral("fake-watcher"));
        bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-watcher"));
    }
    WatcherAdaptor* adaptor = nullptr;
    std::atomic<bool> serving = false;
};

TEST(TrayHost, AnXEmbedTrayIsFoundAndItsStartNoticed) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    XEmbedTray tray;
    if (tray.running()) GTEST_SKIP() << "a tray is running on this display";
    if (QDBusConnection::sessionBus().interface() &&
        QDBusConnection::sessionBus().interface()->isServiceRegistered(
            QStringLiteral("org.kde.StatusNotifierWatcher")))
        GTEST_SKIP() << "a StatusNotifier watcher is running on this bus";
    TrayHost& host = TrayHost::shared();
    EXPECT_FALSE(host.isAvailable());
    QSignalSpy appeared(&host, &TrayHost::appeared);
    host.watch();
    tray.start();
    EXPECT_TRUE(waitUntil([&] { return appeared.count() > 0; }));
    EXPECT_TRUE(host.isAvailable());
}

TEST(TrayHost, AStatusNotifierHostIsFoundAndItsRegistrationNoticed) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    if (bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")))
        GTEST_SKIP() << "a StatusNotifier watcher is running on this bus";
    if (QGuiApplication::platformName() == QLatin1String("xcb") && XEmbedTray().running())
        GTEST_SKIP() << "a tray is running on this display";
    TrayHost& host = TrayHost::shared();
    host.watch();
    QSignalSpy appeared(&host, &TrayHost::appeared);

    QThread thread;
    Watcher watcher;
    watcher.moveToThread(&thread);
    thread.start();
    // A watcher with no host yet: nothing to show the icon.
    QMetaObject::invokeMethod(&watcher, [&] { watcher.serve(false); });
    ASSERT_TRUE(waitUntil([&] {
        return bus.interface()->isServiceRegistered(QStringLiteral("org.kde.StatusNotifierWatcher")).value();
    }));
    EXPECT_FALSE(host.isAvailable());
    QMetaObject::invokeMethod(&watcher, [&] { watcher.adaptor->registerHost(); });
    EXPECT_TRUE(waitUntil([&] { return appeared.count() > 0; }));
    EXPECT_TRUE(host.isAvailable());
    QMetaObject::invokeMethod(
        &watcher, [&] { watcher.stop(); }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

} // namespace
} // namespace tessik

// Xlib's macros (Bool among them) would clash with the generated code.
#undef Bool
#include "TrayHost_test.moc"
