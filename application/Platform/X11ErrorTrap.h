#pragma once

// Xlib reports protocol errors asynchronously through one process-wide
// handler that ends the process by default. While a trap lives, errors of
// its own connection are caught here instead (BadAccess: another client holds
// a key; BadMatch: a rectangle off the root window); errors of other
// connections go to the handler that was there before. Main thread only;
// traps do not nest.

#include <X11/Xlib.h>

namespace tessik {

struct X11ErrorTrap {
    explicit X11ErrorTrap(Display* display) {
        trapped = display;
        failed = false;
        previous = XSetErrorHandler(&X11ErrorTrap::handle);
    }
    ~X11ErrorTrap() {
        XSetErrorHandler(previous);
        trapped = nullptr;
    }
    X11ErrorTrap(const X11ErrorTrap&) = delete;
    X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

    // Waits for the server to answer every request so far; true when one of
    // them failed.
    bool sync() const {
        XSync(trapped, False);
        return failed;
    }

    static int handle(Display* display, XErrorEvent* event) {
        if (display == trapped) {
            failed = true;
            return 0;
        }
        return previous ? previous(display, event) : 0;
    }

    static inline Display* trapped = nullptr;
    static inline bool failed = false;
    static inline int (*previous)(Display*, XErrorEvent*) = nullptr;
};

} // namespace tessik
