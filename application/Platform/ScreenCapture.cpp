/*
 * Crops captures out of the snapshot a display carries, without reading the screen again, and
 * recolours them when Display P3 is asked for. The excluded set is ignored here, so the snapshot
 * must already be without those windows. The shared X11 instance is built on first use, unless an
 * override is set.
 */
#include "ScreenCapture.h"

#include "X11ScreenCapture.h"

#include "Color/ColorValue.h"

#include <QHash>

#include <algorithm>

#include <cmath>

namespace tessik {
namespace {

ScreenCapture* sharedOverride = nullptr;

int toByte(double component) {
    // Clamped first, so the result stays within 0 to 255; 0.5 gives 127.5, which rounds to 128.
    return int(std::lround(std::clamp(component, 0.0, 1.0) * 255.0));
}

} // namespace

ScreenCapture::ImageResult ScreenCapture::capture(const CaptureDisplay& display, const QRect& source,
                                                  CaptureColorSpace space, const QSet<quint32>&) {
    if (!display.snapshot || display.snapshot->isNull())
        return {std::nullopt, QStringLiteral("no snapshot of screen ") + display.id};
    const QRect bounds = display.snapshot->rect();
    // Must lie wholly inside: QImage::copy fills pixels beyond the edge instead of failing.
    if (source.isEmpty() || !bounds.contains(source))
        return {std::nullopt, QStringLiteral("capture rectangle outside screen ") + display.id};
    QImage image = display.snapshot->copy(source).convertToFormat(QImage::Format_RGB32);
    if (space == CaptureColorSpace::displayP3) image = convertSRGBToDisplayP3(image);
    return {std::move(image), {}};
}

QImage convertSRGBToDisplayP3(const QImage& input) {
    QImage image = input.convertToFormat(QImage::Format_RGB32);
    // Screens repeat a few colours many times: convert each one once.
    QHash<QRgb, QRgb> converted;
    for (int y = 0; y < image.height(); ++y) {
        // scanLine detaches, so an RGB32 input, whose data this image still shares, stays
        // unchanged.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // The top byte of RGB32 is set, so equal colours share one key.
            const QRgb in = line[x] | 0xff000000u;
            auto it = converted.constFind(in);
            if (it == converted.constEnd()) {
                const RGB p3 =
                    ColorValue::sRGB(qRed(in) / 255.0, qGreen(in) / 255.0, qBlue(in) / 255.0).displayP3();
                it = converted.insert(in, qRgb(toByte(p3.r), toByte(p3.g), toByte(p3.b)));
            }
            line[x] = *it;
        }
    }
    return image;
}

ScreenCapture& ScreenCapture::shared() {
    if (sharedOverride) return *sharedOverride;
    static X11ScreenCapture system;
    return system;
}

void ScreenCapture::setSharedForTesting(ScreenCapture* override) {
    sharedOverride = override;
}

} // namespace tessik
