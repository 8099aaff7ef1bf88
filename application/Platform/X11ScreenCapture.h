#pragma once

#include "ScreenCapture.h"

typedef struct _XDisplay Display;

namespace tessik {

// Snapshots of the X screens' root window, one per Qt screen, in device
// pixels. Unavailable under Wayland (XWayland's root window does not show
// Wayland windows) and without an X display.
class X11ScreenCapture final : public ScreenCapture {
public:
    X11ScreenCapture();
    ~X11ScreenCapture() override;
    X11ScreenCapture(const X11ScreenCapture&) = delete;
    X11ScreenCapture& operator=(const X11ScreenCapture&) = delete;

    ContentResult content(const QSet<quint32>& excluded, const ShareableContent* previous) override;

    // The device-pixel rectangle of the root window that a screen shows.
    static QRect nativeRect(const QRect& frame, double scale);

private:
    std::optional<QImage> grab(const QRect& native, QString* error);

    Display* m_display = nullptr;
    QString m_unavailable; // why capture cannot work here; empty when it can
};

} // namespace tessik
