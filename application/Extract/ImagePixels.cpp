#include "Extract/ImagePixels.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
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

namespace {

quint32 bigEndian32(const char* bytes) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes);
    return (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
}

} // namespace

bool pngTaggedWithSRGBGamma(QIODevice* device) {
    if (!device || device->isSequential()) return false;
    const qint64 start = device->pos();
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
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
        if (data.size() != qsizetype(length) || !device->seek(device->pos() + 4)) break;
        if (type == "gAMA" && length == 4) {
            // 1/2.2 in the chunk's units of 1/100000.
            const quint32 value = bigEndian32(data.constData());
            gamma = value >= 45000 && value <= 45500;
        } else if (type == "cHRM" && length == 32) {
            static const quint32 sRGB[8] = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
            for (int i = 0; i < 8; ++i)
                if (std::abs(qint64(bigEndian32(data.constData() + 4 * i)) - qint64(sRGB[i])) > 100)
                    chromaticities = false;
        }
    }
    device->seek(start);
    return gamma && chromaticities && !managed;
}

namespace {

// The device a decoder reads through: it reads on from where `source`
// stands, and each read fails once the work is cancelled. Qt's decoders
// take no cancel flag, but each ends at the first read that fails; a PNG
// of 32,000 x 32,000 pixels in 4 MB, read scaled, reads a few kilobytes
// every few tens of milliseconds through many seconds of inflating and
// scaling.
class CancellableDevice final : public QIODevice {
public:
    CancellableDevice(QIODevice* source, std::function<bool()> cancelled)
        : m_source(source), m_start(source->isSequential() ? 0 : source->pos()),
          m_cancelled(std::move(cancelled)) {
        // Unbuffered where it can seek: every read of the decoder asks here,
        // and a seek moves the source to where a read goes on.
        open(source->isSequential() ? QIODevice::ReadOnly : QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return m_source->isSequential(); }
    qint64 size() const override { return isSequential() ? 0 : m_source->size() - m_start; }
    bool seek(qint64 pos) override {
        if (isSequential() || !QIODevice::seek(pos)) return false;
        return m_source->seek(m_start + pos);
    }
    qint64 bytesAvailable() const override {
        return isSequential() ? m_source->bytesAvailable() : QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 size) override {
        if (m_cancelled()) {
            setErrorString(QStringLiteral("Cancelled"));
            return -1;
        }
        return m_source->read(data, size);
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QIODevice* m_source;
    qint64 m_start;
    std::function<bool()> m_cancelled;
};

QImage decode(QIODevice* device, int maxSide, bool sRGBByGamma) {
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
    if (sRGBByGamma) image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return image;
}

} // namespace

QImage readImage(QIODevice* device, int maxSide, const std::function<bool()>& cancelled) {
    // Many tools write sRGB pictures as a 1/2.2 gamma with sRGB's primaries
    // instead of the sRGB chunk. Browsers and image viewers show those as
    // sRGB; converting them through a pure 2.2 curve shifts every colour a
    // little from what the user sees (and picks with the loupe).
    const bool sRGBByGamma = pngTaggedWithSRGBGamma(device);
    QImage image;
    if (cancelled) {
        CancellableDevice cancellable(device, cancelled);
        image = decode(&cancellable, maxSide, sRGBByGamma);
        if (cancelled()) return {};
    } else {
        image = decode(device, maxSide, sRGBByGamma);
    }
    return image.isNull() ? QImage() : toSRGB(std::move(image));
}

QImage readImage(const QString& path, int maxSide, const std::function<bool()>& cancelled) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return readImage(&file, maxSide, cancelled);
}

} // namespace tessik
