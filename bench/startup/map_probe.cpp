// Prints "<CLOCK_REALTIME ns> <pid>" the moment any window is mapped, with the
// _NET_WM_PID of the window (0 when it has none): the start-up benchmark reads
// these instead of polling the window tree, which only sees a window some
// milliseconds late and loads the X server while the measured program starts.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <ctime>

namespace {

long long now() {
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    return t.tv_sec * 1000000000LL + t.tv_nsec;
}

// Map events of every window: the root's children and, as they appear, theirs
// (a tray host reparents icons into its own windows).
void watch(Display* display, Window window) {
    XSelectInput(display, window, SubstructureNotifyMask);
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) watch(display, children[i]);
    if (children) XFree(children);
}

long pidOf(Display* display, Window window) {
    static const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                           &data) == Success &&
        data && items && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

void reportMapped(Display* display, Window window, long long at) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state != IsUnmapped)
            std::printf("%lld %ld\n", at, pidOf(display, children[i]));
        reportMapped(display, children[i], at);
    }
    if (children) XFree(children);
    std::fflush(stdout);
}

// Windows vanish between an event and the look at them.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

} // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return 1;
    XSetErrorHandler(ignoreErrors);
    watch(display, DefaultRootWindow(display));
    XSync(display, False);
    std::puts("ready");
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        const long long at = now();
        if (event.type == CreateNotify) {
            // A window made and filled before we asked for its events: what
            // is already mapped inside it is reported now.
            watch(display, event.xcreatewindow.window);
            reportMapped(display, event.xcreatewindow.window, at);
        } else if (event.type == MapNotify) {
            std::printf("%lld %ld\n", at, pidOf(display, event.xmap.window));
            std::fflush(stdout);
        }
    }
}
