#include "PickDesktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <X11/Xlib.h>

#include <cmath>

namespace tessik {
namespace {

// Device-pixel position of a screen's corner: Qt keeps it unscaled.
QRect nativeGeometry(const QScreen* screen) {
    const QRect g = screen->geometry();
    const double s = screen->devicePixelRatio();
    return QRect(g.x(), g.y(), int(s * g.width()), int(s * g.height()));
}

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

private:
    Display* display = nullptr;
};

PickDesktop* sharedOverride = nullptr;

} // namespace

PickDesktop& PickDesktop::shared() {
    if (sharedOverride) return *sharedOverride;
    static X11PickDesktop system;
    return system;
}

void PickDesktop::setShared(PickDesktop* override) { sharedOverride = override; }

} // namespace tessik
