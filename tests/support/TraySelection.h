#pragma once

// The XEmbed tray selection as a panel's tray takes it: owned by one of its
// windows and announced on the root window with a MANAGER message, which is
// what a tray icon waits for. Include it after the Qt headers: Xlib's macros
// clash with theirs.

#include <X11/Xlib.h>

#include <string>

namespace tessik::testing {

// The tray selection of the display's default screen.
inline Atom traySelection(Display* display) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display));
    return XInternAtom(display, name.c_str(), False);
}

// Makes `window` the owner of the tray selection and announces it.
inline void takeTraySelection(Display* display, Window window) {
    const Window root = DefaultRootWindow(display);
    const Atom selection = traySelection(display);
    XSetSelectionOwner(display, selection, window, CurrentTime);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = root;
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[0] = CurrentTime;
    manager.xclient.data.l[1] = long(selection);
    manager.xclient.data.l[2] = long(window);
    XSendEvent(display, root, False, StructureNotifyMask, &manager);
    XSync(display, False);
}

} // namespace tessik::testing
