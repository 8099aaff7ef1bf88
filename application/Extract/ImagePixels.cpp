#include "Extract/ImagePixels.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <cmath>

namespace tessik {

QImage toSRGB(QImage image) {
    const QColorSpace space = image.colorSpace();
    if (space.isValid() && space != QColorSpace(QColorSpace::SRgb)) {
        // Indexed and other formats the conversion cannot take go through ARGB first.
        if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
            image.format() == QImage::Format_MonoLSB)
            image = image.convertToFormat(QImage::Format_ARGB32);
        image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
    }
    return image;
}

std::optional<ImagePixels> ImagePixels::make(const QImage& image, int maxSide) {
    if (image.isNull() || image.width() < 1 || image.height() < 1 || maxSide < 1) return std::nullopt;
    const double scale = std::min(double(maxSide) / double(std::max(image.width(), image.height())), 1.0);
    const int width = std::max(1, int(std::floor(scale * image.width())));
    const int height = std::max(1, int(std::floor(scale * image.height())));
    // Colour-manage first so the clusters are sRGB-correct for wide-gamut photos.
    QImage managed = toSRGB(image);
    if (managed.isNull()) return std::nullopt;
    QImage scaled = (width == managed.width() && height == managed.height())
                        ? managed
                        : managed.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage raster = scaled.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (raster.isNull()) return std::nullopt;
    raster.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return ImagePixels(std::move(raster));
}

PaletteExtractor::Pixels ImagePixels::pixels() const {
    return {m_raster.width(),
            m_raster.height(),
            m_raster.bytesPerLine(),
            {m_raster.constBits(), std::size_t(m_raster.sizeInBytes())}};
}

QImage readImage(QIODevice* device, int maxSide) {
    QImageReader reader(device);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (size.isValid() && maxSide > 0 && std::max(size.width(), size.height()) > maxSide) {
        // The size as it will be shown after the orientation tag turns it is
        // the same area; only the longest side matters here.
        const double scale = double(maxSide) / double(std::max(size.width(), size.height()));
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull()) return {};
    return toSRGB(std::move(image));
}

QImage readImage(const QString& path, int maxSide) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return readImage(&file, maxSide);
}

} // namespace tessik
