/*
 * Builds displays from one-colour images, reports scripted content and paints scripted windows
 * into captures. Both calls are recorded before their scripted error is checked, so failed ones
 * count too. The capture itself is left to the base class, which gets the painted display.
 */
#include "Platform/ScreenCaptureDouble.h"

#include <QPainter>

namespace tessik {

CaptureDisplay ScreenCaptureDouble::display(const QString& id, const QRect& frame, double scale,
                                            const QColor& fill) {
    // The pixel size is the frame times the scale, cut to whole pixels: a width of 101 at scale
    // 1.5 gives 151.
    QImage image(int(scale * frame.width()), int(scale * frame.height()), QImage::Format_RGB32);
    image.fill(fill);
    return CaptureDisplay{id, frame, scale, std::make_shared<const QImage>(std::move(image))};
}

ScreenCapture::ContentResult ScreenCaptureDouble::content(const QSet<quint32>& excluded,
                                                          const ShareableContent*) {
    ++contentCalls;
    if (!contentError.isEmpty()) return {std::nullopt, contentError};
    return {ShareableContent{displays, knowsExcludedWindows ? knownWindows + excluded : knownWindows}, {}};
}

ScreenCapture::ImageResult ScreenCaptureDouble::capture(const CaptureDisplay& display, const QRect& source,
                                                        CaptureColorSpace space,
                                                        const QSet<quint32>& excluded) {
    captures.push_back(Call{display.id, source, space, excluded});
    if (!captureError.isEmpty()) return {std::nullopt, captureError};
    CaptureDisplay painted = display;
    if (display.snapshot) {
        // The snapshot is shared and const; painting on this copy detaches it, so the scripted
        // display keeps its own pixels.
        QImage image = *display.snapshot;
        QPainter painter(&image);
        for (const Window& window : windows)
            if (window.displayID == display.id && !excluded.contains(window.number))
                painter.fillRect(window.rect, window.color);
        // The painter has to end before the image it draws on is moved.
        painter.end();
        painted.snapshot = std::make_shared<const QImage>(std::move(image));
    }
    return ScreenCapture::capture(painted, source, space, excluded);
}

} // namespace tessik
