/*
 * Tells whether a compositing manager is present by asking the X server who owns the default
 * screen's selection, such as _NET_WM_CM_S0 for screen 0.
 */
#include "Compositor.h"

#include <QByteArray>
#include <QGuiApplication>

#include <X11/Xlib.h>

namespace tessik {

bool compositorRunning() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) return false;
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom selection = XInternAtom(display, name.constData(), False);
    return selection != None && XGetSelectionOwner(display, selection) != None;
}

} // namespace tessik
