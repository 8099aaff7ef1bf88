/*
 * Brings pictures to sRGB and a bounded size, then exposes their bytes to the palette extractor.
 * Work passes both ways between here and PictureDecoder: readImage hands it the source, and its
 * decode calls pngTaggedWithSRGBGamma before the reader touches the device and toSRGB on the
 * decoded result. ImagePixels::make runs toSRGB again, which leaves a picture already in sRGB as
 * it is.
 */
#include "Extract/ImagePixels.h"

#include "Extract/PictureDecoder.h"

#include <QColorSpace>
#include <QIODevice>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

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
    // Capped at 1, so small pictures are never enlarged. With maxSide 512, 4096 × 4 gives a scale
    // of 0.125; the height floors from 0.5 to 0 and is raised to 1, since an empty size would
    // yield a null image.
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
    // Only labels the raster and changes no pixel; an untagged picture passes through toSRGB still
    // without a colour space.
    raster.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return ImagePixels(std::move(raster));
}

// The address is that of m_raster's own buffer, and constBits() avoids the deep copy that bits()
// could trigger.
PaletteExtractor::Pixels ImagePixels::pixels() const {
    return {m_raster.width(),
            m_raster.height(),
            m_raster.bytesPerLine(),
            {m_raster.constBits(), std::size_t(m_raster.sizeInBytes())}};
}

namespace {

// Needs four readable bytes. Going through unsigned char keeps bytes above 127 from being
// sign-extended: 00 00 B1 8F gives 45455.
quint32 bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

} // namespace

bool pngTaggedWithSRGBGamma(QIODevice* device) {
    if (!device || device->isSequential()) return false;
    const qint64 start = device->pos();
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    // peek() leaves the position alone, so this early return needs no seek back.
    if (device->peek(8) != signature) return false;
    bool gamma = false;
    bool chromaticities = true; // absent primaries are taken as sRGB's
    bool managed = false;       // an ICC profile or the sRGB chunk decides instead
    device->seek(start + 8);
    // Walks the chunks before the image data; they are small, so this reads little.
    for (int chunk = 0; chunk < 64; ++chunk) {
        const QByteArray header = device->read(8);
        if (header.size() != 8) break;
        const quint32 length = bigEndian32(header.constData());
        const QByteArray type = header.mid(4, 4);
        if (type == "IDAT" || type == "IEND" || length > (1u << 20)) break;
        if (type == "iCCP" || type == "sRGB") {
            managed = true;
            break;
        }
        const QByteArray data = device->read(length);
        // The extra 4 bytes are the chunk's checksum, which is skipped unverified.
        if (data.size() != qsizetype(length) || !device->seek(device->pos() + 4)) break;
        if (type == "gAMA" && length == 4) {
            // 1/2.2 in the chunk's units of 1/100000.
            const quint32 value = bigEndian32(data.constData());
            gamma = value >= 45000 && value <= 45500;
        } else if (type == "cHRM" && length == 32) {
            static const quint32 sRGB[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
            // The difference is taken in signed 64 bits so that it cannot wrap; 100 units allow
            // 0.001 of rounding, so a white x of 31300 still matches 31270.
            for (int i = 0; i < 8; ++i)
                if (std::abs(qint64(bigEndian32(data.constData() + 4 * i)) - qint64(sRGB[i])) > 100)
                    chromaticities = false;
        }
    }
    // Every way out of the loop passes here, because the decoder reads the same device next.
    device->seek(start);
    return gamma && chromaticities && !managed;
}

QImage readImage(QIODevice* device, int maxSide, const std::function<bool()>& cancelled) {
    return PictureDecoder::read(device, maxSide, cancelled).image;
}

QImage readImage(const QString& path, int maxSide, const std::function<bool()>& cancelled) {
    return PictureDecoder::read(path, maxSide, cancelled).image;
}

} // namespace tessik
