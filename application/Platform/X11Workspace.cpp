#include "X11Workspace.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

// After Qt's headers: Xlib defines macros (Status, …) that clash with them.
#include "X11ErrorTrap.h"

namespace tessik {
namespace {

Display* dpy(void* d) {
    return static_cast<Display*>(d);
}

QByteArray readProperty(Display* d, Window w, const char* name, Atom type, int format,
                        unsigned long* countOut = nullptr) {
    Atom atom = XInternAtom(d, name, True);
    if (atom == None) return {};
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, atom, 0, 4096, False, type, &actualType, &actualFormat, &count, &after,
                           &data) != Success ||
        !data)
        return {};
    QByteArray out;
    if (actualFormat == format && count > 0) {
        const int unit = format == 32 ? int(sizeof(long)) : format / 8;
        out = QByteArray(reinterpret_cast<const char*>(data), int(count) * unit);
    }
    XFree(data);
    if (countOut) *countOut = count;
    return out;
}

// Windows vanish between an event and our query, so queries of other
// clients' windows run under an error trap. The active-window property can
// even name a window that is gone (its client quit before the window manager
// updated the property), and the server hands a gone client's ids to the next
// client that connects.
bool windowExists(Display* d, Window w) {
    const X11ErrorTrap trap(d);
    XWindowAttributes attributes;
    const Status status = XGetWindowAttributes(d, w, &attributes);
    return !trap.sync() && status != 0;
}

qint64 windowPid(Display* d, Window w) {
    const X11ErrorTrap trap(d);
    const QByteArray pid = readProperty(d, w, "_NET_WM_PID", XA_CARDINAL, 32);
    if (trap.sync() || pid.size() < int(sizeof(long))) return 0;
    return qint64(*reinterpret_cast<const unsigned long*>(pid.constData()));
}

} // namespace

X11Workspace::X11Workspace(const QByteArray& displayName) {
    Display* d = XOpenDisplay(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!d) return;
    m_display = d;
    XSelectInput(d, DefaultRootWindow(d), PropertyChangeMask);
    XFlush(d);
    m_notifier = new QSocketNotifier(ConnectionNumber(d), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &X11Workspace::readEvents);
    if (auto app = frontmostApplication()) m_lastActive = app->window;
}

X11Workspace::~X11Workspace() {
    if (m_display) XCloseDisplay(dpy(m_display));
}

std::optional<RunningApplication> X11Workspace::frontmostApplication() const {
    if (!m_display) return std::nullopt;
    Display* d = dpy(m_display);
    const QByteArray active = readProperty(d, DefaultRootWindow(d), "_NET_ACTIVE_WINDOW", XA_WINDOW, 32);
    if (active.size() < int(sizeof(long))) return std::nullopt;
    const Window w = *reinterpret_cast<const unsigned long*>(active.constData());
    readQueuedEventsLater();
    if (w == None || !windowExists(d, w)) return std::nullopt;
    return applicationFor(w);
}

RunningApplication X11Workspace::applicationFor(quint64 window) const {
    RunningApplication app;
    app.window = window;
    if (!m_display) return app;
    Display* d = dpy(m_display);
    app.pid = windowPid(d, window);
    if (app.pid == qint64(getpid())) {
        app.bundleID = ownBundleID();
    } else {
        const X11ErrorTrap trap(d);
        const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
        QByteArray id = readProperty(d, window, "_GTK_APPLICATION_ID", utf8, 8);
        if (id.isEmpty()) id = readProperty(d, window, "_KDE_NET_WM_DESKTOP_FILE", utf8, 8);
        if (id.isEmpty()) {
            // WM_CLASS holds "instance\0class\0"; the class names the application.
            const QByteArray wmClass = readProperty(d, window, "WM_CLASS", XA_STRING, 8);
            const QList<QByteArray> parts = wmClass.split('\0');
            id = parts.size() > 1 && !parts[1].isEmpty() ? parts[1] : parts.value(0);
        }
        if (id.endsWith(".desktop")) id.chop(8);
        app.bundleID = QString::fromUtf8(id);
        trap.sync();
    }
    readQueuedEventsLater();
    return app;
}

void X11Workspace::readQueuedEventsLater() const {
    if (m_readScheduled || XEventsQueued(dpy(m_display), QueuedAlready) == 0) return;
    m_readScheduled = true;
    auto* self = const_cast<X11Workspace*>(this);
    QMetaObject::invokeMethod(
        self, [self] { self->readEvents(); }, Qt::QueuedConnection);
}

void X11Workspace::readEvents() {
    m_readScheduled = false;
    Display* d = dpy(m_display);
    const Atom activeAtom = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    bool changed = false;
    while (XPending(d)) {
        XEvent event;
        XNextEvent(d, &event);
        if (event.type == PropertyNotify && event.xproperty.atom == activeAtom) changed = true;
    }
    if (!changed) return;
    const auto app = frontmostApplication();
    if (!app || app->window == m_lastActive) return;
    m_lastActive = app->window;
    emit applicationActivated(*app);
}

void X11Workspace::activate(const RunningApplication& app) {
    if (!m_display || app.window == 0) return;
    Display* d = dpy(m_display);
    // The window must still be the application's: gone, or its id now on a
    // window of ours or of another process, it is not what was meant.
    if (!windowExists(d, app.window)) return;
    const qint64 pid = windowPid(d, app.window);
    if (pid == qint64(getpid()) || (app.pid != 0 && pid != 0 && pid != app.pid)) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = app.window;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // request from a pager-like tool: window managers honour it
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XFlush(d);
}

bool X11Workspace::openURL(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

namespace {

// Without an X display there is no active window to follow.
class NullWorkspace : public Workspace {
public:
    std::optional<RunningApplication> frontmostApplication() const override { return std::nullopt; }
    void activate(const RunningApplication&) override {}
    bool openURL(const QUrl& url) override { return QDesktopServices::openUrl(url); }
};

Workspace* sharedOverride = nullptr;

} // namespace

std::unique_ptr<Workspace> Workspace::createSystem() {
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        auto x11 = std::make_unique<X11Workspace>();
        if (x11->isValid()) return x11;
    }
    return std::make_unique<NullWorkspace>();
}

Workspace& Workspace::shared() {
    if (sharedOverride) return *sharedOverride;
    // Owned by the application object so it goes away before the event loop does.
    static Workspace* system = [] {
        Workspace* w = createSystem().release();
        w->setParent(QCoreApplication::instance());
        return w;
    }();
    return *system;
}

void Workspace::setSharedForTesting(Workspace* override) {
    sharedOverride = override;
}

} // namespace tessik
