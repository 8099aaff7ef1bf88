/*
 * Takes one still image per Qt screen from the X root window, over an Xlib connection of its own
 * opened in the constructor. If that connection can't be had, the reason is stored and content()
 * returns it instead of images. Otherwise content() records the application's own window numbers,
 * then for each screen keeps a matching earlier snapshot or has a new one grabbed and converted to
 * opaque RGB32. A single failed grab fails the whole result.
 */
#include "X11ScreenCapture.h"

#include "ColorBridging.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <X11/Xlib.h>

#include "X11ErrorTrap.h"
#include <X11/Xutil.h>

#include <cmath>
#include <cstring>

namespace tessik {
namespace {

bool onWayland() {
    return qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Counts the zero bits below the mask: 0xff00 gives 8. Testing the mask itself ends the loop for
// zero, which has no set bit to find.
int shiftOf(unsigned long mask) {
    int shift = 0;
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// One channel of a pixel scaled to 0…255 whatever the mask's width.
int channel(unsigned long pixel, unsigned long mask) {
    if (!mask) return 0;
    const int shift = shiftOf(mask);
    const unsigned long max = mask >> shift;
    // For the mask 0xf800 the shift is 11 and max is 31, so a field of 16 becomes 16 * 255 / 31 =
    // 131 and a full 31 becomes 255.
    return int(((pixel & mask) >> shift) * 255 / max);
}

QImage toQImage(XImage* x) {
    QImage image(x->width, x->height, QImage::Format_RGB32);
    const bool hostLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    // Pixels can be read straight as 32-bit words only if masks and byte order both match QRgb in
    // host memory; otherwise XGetPixel sorts out the layout.
    const bool plain = x->bits_per_pixel == 32 && x->red_mask == 0xff0000 && x->green_mask == 0xff00 &&
                       x->blue_mask == 0xff && (x->byte_order == LSBFirst) == hostLittle;
    for (int row = 0; row < x->height; ++row) {
        auto* out = reinterpret_cast<QRgb*>(image.scanLine(row));
        if (plain) {
            // 24-bit depth leaves the top byte undefined, 32-bit visuals put
            // alpha there: the screen is opaque either way.
            const auto* in = reinterpret_cast<const quint32*>(x->data + qsizetype(row) * x->bytes_per_line);
            for (int col = 0; col < x->width; ++col)
                out[col] = in[col] | 0xff000000u;
        } else {
            for (int col = 0; col < x->width; ++col) {
                const unsigned long p = XGetPixel(x, col, row);
                out[col] = qRgb(channel(p, x->red_mask), channel(p, x->green_mask), channel(p, x->blue_mask));
            }
        }
    }
    return image;
}

} // namespace

X11ScreenCapture::X11ScreenCapture() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        m_unavailable = QStringLiteral("screen capture needs an X11 session (platform %1)")
                            .arg(QGuiApplication::platformName());
        return;
    }
    // The xcb platform also runs under XWayland, so the platform name alone doesn't settle it.
    if (onWayland()) {
        m_unavailable = QStringLiteral("screen capture is not available in a Wayland session");
        return;
    }
    m_display = XOpenDisplay(nullptr);
    if (!m_display) m_unavailable = QStringLiteral("cannot connect to the X display");
}

X11ScreenCapture::~X11ScreenCapture() {
    if (m_display) XCloseDisplay(m_display);
}

// A 1280x720 frame at (1920, 0) with scale 1.5 gives 1920x1080 at (1920, 0); fractions of a pixel
// are cut off.
QRect X11ScreenCapture::nativeRect(const QRect& frame, double scale) {
    // Qt keeps a screen's top-left corner in device pixels and scales its size.
    return QRect(frame.x(), frame.y(), int(scale * frame.width()), int(scale * frame.height()));
}

std::optional<QImage> X11ScreenCapture::grab(const QRect& native, QString* error) {
    // Must be in place before the request: Xlib's default handler ends the process on an error,
    // such as a rectangle reaching outside the root window.
    X11ErrorTrap trap(m_display);
    XImage* x = XGetImage(m_display, DefaultRootWindow(m_display), native.x(), native.y(),
                          unsigned(native.width()), unsigned(native.height()), AllPlanes, ZPixmap);
    XSync(m_display, False);
    if (!x || X11ErrorTrap::failed) {
        if (x) XDestroyImage(x);
        *error = QStringLiteral("XGetImage failed for %1x%2+%3+%4")
                     .arg(native.width())
                     .arg(native.height())
                     .arg(native.x())
                     .arg(native.y());
        return std::nullopt;
    }
    // The pixels are copied, so the XImage can be freed right after.
    QImage image = toQImage(x);
    XDestroyImage(x);
    return image;
}

ScreenCapture::ContentResult X11ScreenCapture::content(const QSet<quint32>& excluded,
                                                       const ShareableContent* previous) {
    if (!m_display) return {std::nullopt, m_unavailable};

    ShareableContent content;
    bool excludedOnScreen = false;
    for (QWindow* window : QGuiApplication::allWindows()) {
        // winId() would create a native window for one that has none yet.
        if (!window->handle()) continue;
        const auto number = quint32(window->winId());
        content.ourWindows.insert(number);
        if (excluded.contains(number) && window->isVisible()) excludedOnScreen = true;
    }

    for (QScreen* screen : QGuiApplication::screens()) {
        CaptureDisplay display;
        display.id = screenID(screen);
        display.frame = screen->geometry();
        display.scale = screen->devicePixelRatio();
        // A new grab would show the excluded window, so the earlier snapshot stays while id, frame
        // and scale are all unchanged.
        if (excludedOnScreen && previous) {
            for (const CaptureDisplay& old : previous->displays)
                if (old.id == display.id && old.frame == display.frame && old.scale == display.scale)
                    display.snapshot = old.snapshot;
        }
        if (!display.snapshot) {
            QString error;
            std::optional<QImage> image = grab(nativeRect(display.frame, display.scale), &error);
            if (!image) return {std::nullopt, error};
            display.snapshot = std::make_shared<const QImage>(std::move(*image));
        }
        content.displays.push_back(std::move(display));
    }
    return {std::move(content), {}};
}

} // namespace tessik
