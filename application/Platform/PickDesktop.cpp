#include "PickDesktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include "X11ErrorTrap.h"

#include <cmath>
#include <memory>

namespace tessik {
namespace {

// Device-pixel position of a screen's corner: Qt keeps it unscaled.
QRect nativeGeometry(const QScreen* screen) {
    const QRect g = screen->geometry();
    const double s = screen->devicePixelRatio();
    return QRect(g.x(), g.y(), int(s * g.width()), int(s * g.height()));
}

// The wheel on the whole display while a pick lets it through, on a
// connection of its own. XInput2 delivers raw button events on the root
// window to every client that asks, without a grab, so every step is seen
// while it still reaches the window under the pointer. The steps made with
// Ctrl or Alt are grabbed from the root window instead (a passive button
// grab, active only for those modifier combinations), so they reach the
// loupe and not the window below.
class X11ScrollWatch {
public:
    X11ScrollWatch() {
        m_display = XOpenDisplay(nullptr);
        if (!m_display) return;
        int event = 0, error = 0;
        int major = 2, minor = 2; // 2.1 and later deliver raw events whoever holds a grab
        if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error) ||
            XIQueryVersion(m_display, &major, &minor) != Success) {
            m_xiOpcode = -1; // no raw events: the Ctrl and Alt steps are still taken
        }
        m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
        m_notifier->setEnabled(false);
        QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { drain(); });
    }
    ~X11ScrollWatch() {
        stop();
        m_notifier.reset();
        if (m_display) XCloseDisplay(m_display);
    }

    void start(std::function<void()> passed, std::function<void(PickDesktop::WheelStep)> taken) {
        if (!m_display) return;
        m_passed = std::move(passed);
        m_taken = std::move(taken);
        if (m_watching) return;
        m_watching = true;
        const Window root = DefaultRootWindow(m_display);
        if (m_xiOpcode >= 0) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XISetMask(bits, XI_RawButtonPress);
            XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
            XISelectEvents(m_display, root, &mask, 1);
        }
        X11ErrorTrap trap(m_display); // another client may hold one of these grabs: that one is skipped
        for (unsigned button = 4; button <= 7; ++button)
            for (unsigned modifiers : takenModifiers())
                XGrabButton(m_display, button, modifiers, root, False, ButtonPressMask | ButtonReleaseMask,
                            GrabModeAsync, GrabModeAsync, None, None);
        XSync(m_display, False);
        m_notifier->setEnabled(true);
    }

    void stop() {
        m_passed = nullptr;
        m_taken = nullptr;
        if (!m_display || !m_watching) return;
        m_watching = false;
        m_notifier->setEnabled(false);
        const Window root = DefaultRootWindow(m_display);
        if (m_xiOpcode >= 0) {
            unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
            XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
            XISelectEvents(m_display, root, &mask, 1);
        }
        X11ErrorTrap trap(m_display);
        for (unsigned button = 4; button <= 7; ++button)
            for (unsigned modifiers : takenModifiers())
                XUngrabButton(m_display, button, modifiers, root);
        XSync(m_display, False);
        while (XPending(m_display)) { // left over from before the stop
            XEvent event;
            XNextEvent(m_display, &event);
        }
    }

private:
    // Ctrl, Alt and both, each also with Caps Lock and Num Lock (Mod2) on,
    // since a passive grab matches the modifier state exactly.
    static std::vector<unsigned> takenModifiers() {
        std::vector<unsigned> all;
        for (unsigned held : {unsigned(ControlMask), unsigned(Mod1Mask), unsigned(ControlMask | Mod1Mask)})
            for (unsigned locks : {0u, unsigned(LockMask), unsigned(Mod2Mask), unsigned(LockMask | Mod2Mask)})
                all.push_back(held | locks);
        return all;
    }

    static QPoint direction(unsigned button) {
        switch (button) {
        case 4:
            return {0, 1};
        case 5:
            return {0, -1};
        case 6:
            return {-1, 0};
        case 7:
            return {1, 0};
        default:
            return {};
        }
    }

    // Whether Ctrl or Alt is down now: such a step was taken by the grab.
    bool takenNow() {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &rx, &ry, &wx, &wy, &mask);
        return mask & (ControlMask | Mod1Mask);
    }

    void drain() {
        while (m_watching && XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type == ButtonPress) {
                const QPoint step = direction(event.xbutton.button);
                if (step.isNull() || !m_taken) continue;
                Qt::KeyboardModifiers modifiers;
                if (event.xbutton.state & ShiftMask) modifiers |= Qt::ShiftModifier;
                if (event.xbutton.state & ControlMask) modifiers |= Qt::ControlModifier;
                if (event.xbutton.state & Mod1Mask) modifiers |= Qt::AltModifier;
                const auto taken = m_taken; // the handler may stop the watch
                taken(PickDesktop::WheelStep{step, modifiers});
                continue;
            }
            if (event.type != GenericEvent || event.xcookie.extension != m_xiOpcode) continue;
            if (!XGetEventData(m_display, &event.xcookie)) continue;
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            const bool scroll =
                event.xcookie.evtype == XI_RawButtonPress && !direction(unsigned(raw->detail)).isNull();
            XFreeEventData(m_display, &event.xcookie);
            if (scroll && m_passed && !takenNow()) {
                const auto passed = m_passed;
                passed();
            }
        }
    }

    Display* m_display = nullptr;
    int m_xiOpcode = -1;
    bool m_watching = false;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::function<void()> m_passed;
    std::function<void(PickDesktop::WheelStep)> m_taken;
};

class X11PickDesktop final : public PickDesktop {
public:
    X11PickDesktop() {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) display = XOpenDisplay(nullptr);
    }
    ~X11PickDesktop() override {
        if (display) XCloseDisplay(display);
    }

    QPointF cursorPosition() override {
        if (!display) return QCursor::pos();
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (!XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask))
            return QCursor::pos();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect native = nativeGeometry(screen);
            if (native.contains(rx, ry)) {
                const double s = screen->devicePixelRatio();
                return QPointF(native.x() + (rx - native.x()) / s, native.y() + (ry - native.y()) / s);
            }
        }
        return QPointF(rx, ry);
    }

    void moveCursorBy(int dx, int dy) override {
        if (!display) {
            QCursor::setPos(QCursor::pos() + QPoint(dx, dy));
            return;
        }
        XWarpPointer(display, None, None, 0, 0, 0, 0, dx, dy);
        XFlush(display);
    }

    bool screenshotUIVisible() override { return false; }
    std::vector<CoveredWindow> windowsAndWhatCoversThem() override { return {}; }
    void orderBelow(quint32, quint32) override {}

    void watchScrolling(std::function<void()> passed, std::function<void(WheelStep)> taken) override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
        if (!scrollWatch) scrollWatch = std::make_unique<X11ScrollWatch>();
        scrollWatch->start(std::move(passed), std::move(taken));
    }
    void stopWatchingScrolling() override {
        if (scrollWatch) scrollWatch->stop();
    }

private:
    Display* display = nullptr;
    std::unique_ptr<X11ScrollWatch> scrollWatch;
};

PickDesktop* sharedOverride = nullptr;

} // namespace

PickDesktop& PickDesktop::shared() {
    if (sharedOverride) return *sharedOverride;
    static X11PickDesktop system;
    return system;
}

void PickDesktop::setSharedForTesting(PickDesktop* override) {
    sharedOverride = override;
}

} // namespace tessik
