/*
 * Takes left and right button presses out of the xcb event stream before Qt handles them and
 * passes them to callbacks registered per window. add() puts one native event filter on the
 * application; nativeEventFilter() decodes a button event from either of its two layouts, finds
 * the Qt window it names and calls the entries watching that window or an ancestor of it. A taken
 * press is remembered so that its release can be withheld too. shared() returns one process-wide
 * instance unless a test has installed its own.
 */
#include "Platform/WindowClickMonitor.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <xcb/xcb.h>

#include <cstring>
#include <utility>

namespace tessik {
namespace {

// The toolkit takes pointer input through the X input extension when the
// server has it, so a press arrives either as a core event or as an
// extension event; both carry the button and the window in their first 32
// bytes, at fixed places.
constexpr uint8_t genericEvent = 35;       // GenericEvent
constexpr uint16_t inputButtonPress = 4;   // XI_ButtonPress
constexpr uint16_t inputButtonRelease = 5; // XI_ButtonRelease
constexpr int inputDetailOffset = 16;      // xXIDeviceEvent.detail
constexpr int inputWindowOffset = 24;      // xXIDeviceEvent.event

class X11WindowClickMonitor final : public WindowClickMonitor, public QAbstractNativeEventFilter {
public:
    int add(QWindow* window, std::function<void()> onPress) override {
        // The filter goes in on the first add() made while an xcb application exists, and remove()
        // leaves it there. On another platform entries are stored but never called.
        if (!installed && qGuiApp && qGuiApp->platformName() == QLatin1String("xcb")) {
            qGuiApp->installNativeEventFilter(this);
            installed = true;
            inputOpcode = queryInputOpcode();
        }
        watched.insert(next, {QPointer<QWindow>(window), std::move(onPress)});
        return next++;
    }

    void remove(int token) override { watched.remove(token); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        // A callback may remove the last entry while the button is still down, so an empty watch
        // list must not stop the matching release from being swallowed.
        const bool releasePending = swallowedPress != std::pair<xcb_window_t, uint32_t>{};
        if ((watched.isEmpty() && !releasePending) || eventType != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        // The top bit marks events sent by another client with SendEvent; without the mask such a
        // press, 0x84, would not compare equal to type 4.
        const uint8_t type = event->response_type & 0x7f;
        uint32_t button = 0;
        xcb_window_t target = 0;
        bool isPress = false;
        if (type == XCB_BUTTON_PRESS || type == XCB_BUTTON_RELEASE) {
            const auto* press = static_cast<const xcb_button_press_event_t*>(message);
            button = press->detail;
            target = press->event;
            isPress = type == XCB_BUTTON_PRESS;
        } else if (type == genericEvent && inputOpcode >= 0) {
            const auto* bytes = static_cast<const uint8_t*>(message);
            const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
            // Extension events share type 35, and their event_type numbers mean something only
            // within one extension, so the opcode has to match as well.
            if (generic->extension != uint8_t(inputOpcode) ||
                (generic->event_type != inputButtonPress && generic->event_type != inputButtonRelease))
                return false;
            std::memcpy(&button, bytes + inputDetailOffset, 4);
            std::memcpy(&target, bytes + inputWindowOffset, 4);
            isPress = generic->event_type == inputButtonPress;
        } else {
            return false;
        }
        if (button != 1 && button != 3) return false;
        // Window and button must both match: after a swallowed left press, the release of the
        // right button still goes to Qt.
        if (!isPress) {
            // The release of a swallowed press goes too: the window never saw the press.
            if (swallowedPress != std::pair(target, button)) return false;
            swallowedPress = {};
            return true;
        }
        QWindow* pressed = nullptr;
        // handle() is tested first because winId() would create a native window for a QWindow that
        // has none yet.
        for (QWindow* candidate : QGuiApplication::allWindows())
            if (candidate->handle() && candidate->winId() == target) pressed = candidate;
        bool taken = false;
        // Runs over a copy, since a callback may call add() or remove() and change the table
        // during the loop.
        for (const auto& entry : QHash(watched)) {
            // A press on a native child of the window counts as one on the window.
            bool inside = false;
            for (QWindow* w = pressed; w && !inside; w = w->parent())
                inside = w == entry.window;
            if (!entry.window || !inside) continue;
            entry.onPress();
            taken = true;
        }
        if (taken) swallowedPress = {target, button};
        return taken;
    }

private:
    static int queryInputOpcode() {
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
        if (!connection) return -1;
        static const char name[] = "XInputExtension";
        // The server assigns the opcode at run time, so it has to be asked for. The length passed
        // leaves out the terminating zero: 16 - 1 = 15.
        const auto cookie = xcb_query_extension(connection, sizeof name - 1, name);
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        const int opcode = reply && reply->present ? reply->major_opcode : -1;
        std::free(reply);
        return opcode;
    }

    struct Entry {
        QPointer<QWindow> window;
        std::function<void()> onPress;
    };
    QHash<int, Entry> watched;
    int next = 1;
    bool installed = false;
    int inputOpcode = -1;
    std::pair<xcb_window_t, uint32_t> swallowedPress{};
};

WindowClickMonitor* sharedOverride = nullptr;

} // namespace

WindowClickMonitor& WindowClickMonitor::shared() {
    if (sharedOverride) return *sharedOverride;
    static X11WindowClickMonitor monitor;
    return monitor;
}

void WindowClickMonitor::setSharedForTesting(WindowClickMonitor* override) {
    sharedOverride = override;
}

} // namespace tessik
