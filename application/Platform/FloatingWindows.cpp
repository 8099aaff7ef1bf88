#include "FloatingWindows.h"

#include <QGuiApplication>
#include <QRegion>
#include <QWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/shape.h>
#include <vector>

namespace tessik {
namespace {

Display* x11Display() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

} // namespace

void showOnAllDesktops(QWidget* window) {
    Display* display = x11Display();
    if (!display || !window) return;
    const Window id = Window(window->winId());
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    const unsigned long all = 0xFFFFFFFFul;
    // Read by the window manager when the window is mapped...
    XChangeProperty(display, id, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&all), 1);
    // ...and asked of it for a window already on screen.
    if (window->isVisible()) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = desktop;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(all);
        event.xclient.data.l[1] = 1; // a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(display);
}

void keepOutOfTaskbar(QWidget* window) {
    Display* display = x11Display();
    if (!display || !window) return;
    const Window id = Window(window->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip[] = {XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
                         XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False)};
    if (!window->isVisible()) {
        // Before mapping: Qt keeps states it does not handle itself when it maps the window.
        XChangeProperty(display, id, state, XA_ATOM, 32, PropModeAppend,
                        reinterpret_cast<const unsigned char*>(skip), 2);
    } else {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = id;
        event.xclient.message_type = state;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 1; // add
        event.xclient.data.l[1] = long(skip[0]);
        event.xclient.data.l[2] = long(skip[1]);
        event.xclient.data.l[3] = 1; // a normal application
        XSendEvent(display, DefaultRootWindow(display), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &event);
    }
    XFlush(display);
}

void setInputRegion(QWidget* window, const QRegion& region) {
    Display* display = x11Display();
    if (!display || !window) return;
    int event = 0, error = 0;
    if (!XShapeQueryExtension(display, &event, &error)) return;
    // Qt works in device-independent pixels; the X window in device pixels.
    const qreal scale = window->devicePixelRatioF();
    std::vector<XRectangle> rects;
    for (const QRect& r : region) {
        const QRect d(QPoint(qRound(r.x() * scale), qRound(r.y() * scale)),
                      QPoint(qRound((r.right() + 1) * scale) - 1, qRound((r.bottom() + 1) * scale) - 1));
        rects.push_back(
            XRectangle{short(d.x()), short(d.y()), (unsigned short)d.width(), (unsigned short)d.height()});
    }
    XShapeCombineRectangles(display, Window(window->winId()), ShapeInput, 0, 0, rects.data(),
                            int(rects.size()), ShapeSet, Unsorted);
    XFlush(display);
}

} // namespace tessik
