// Prints "<CLOCK_REALTIME ns> <pid> <kind> <title>" the moment any window is
// mapped, with the _NET_WM_PID of the window (0 when it has none), its kind
// ("normal" for an ordinary top-level window, else "other", such as a tray
// icon) and its title (may be empty): the start-up benchmark reads
// these instead of polling the window tree, which only sees a window some
// milliseconds late and loads the X server while the measured program starts.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <cstdio>
#include <ctime>
#include <string>
#include <utility>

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
    for (unsigned i = 0; i < count; ++i)
        watch(display, children[i]);
    if (children) XFree(children);
}

long pidOf(Display* display, Window window) {
    static const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                           &after, &data) == Success &&
        data && items && format == 32)
        pid = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return pid;
}

// A window the program shows as an ordinary top-level window (the library
// window): _NET_WM_WINDOW_TYPE_NORMAL. Every Qt window carries _XEMBED_INFO,
// so that can't tell a tray icon from a window; the icon has no such type.
bool isNormal(Display* display, Window window) {
    static const Atom property = XInternAtom(display, "_NET_WM_WINDOW_TYPE", False);
    static const Atom normal = XInternAtom(display, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, property, 0, 16, False, XA_ATOM, &type, &format, &items, &after,
                           &data) == Success &&
        data && format == 32) {
        const Atom* atoms = reinterpret_cast<Atom*>(data);
        for (unsigned long i = 0; i < items; ++i)
            found = found || atoms[i] == normal;
    }
    if (data) XFree(data);
    return found;
}

// _NET_WM_NAME (UTF-8) when set, else WM_NAME; line breaks become spaces.
std::string titleOf(Display* display, Window window) {
    static const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    static const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    std::string title;
    for (const auto& [property, wanted] :
         {std::pair{netName, utf8}, std::pair{Atom(XA_WM_NAME), Atom(AnyPropertyType)}}) {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 256, False, wanted, &type, &format, &items,
                               &after, &data) == Success &&
            data && format == 8)
            title.assign(reinterpret_cast<char*>(data), items);
        if (data) XFree(data);
        if (!title.empty()) break;
    }
    for (char& c : title)
        if (c == '\n' || c == '\r') c = ' ';
    return title;
}

void print(Display* display, Window window, long long at) {
    std::printf("%lld %ld %s %s\n", at, pidOf(display, window),
                isNormal(display, window) ? "normal" : "other", titleOf(display, window).c_str());
}

void reportMapped(Display* display, Window window, long long at) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count)) return;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display, children[i], &attributes) && attributes.map_state != IsUnmapped)
            print(display, children[i], at);
        reportMapped(display, children[i], at);
    }
    if (children) XFree(children);
    std::fflush(stdout);
}

// Windows vanish between an event and the look at them.
int ignoreErrors(Display*, XErrorEvent*) {
    return 0;
}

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
            print(display, event.xmap.window, at);
            std::fflush(stdout);
        }
    }
}
