#include "Extract/PictureDecoder.h"

#include "Extract/ImagePixels.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessik::PictureDecoder {
namespace {

// The bytes a decoder reads, whole in memory: every read after `cancelled`
// says so fails, and a decoder never meets the end of a file still arriving
// or a device that fails for another reason.
class CancellableBytes final : public QIODevice {
public:
    CancellableBytes(const QByteArray& bytes, const std::function<bool()>& cancelled)
        : m_bytes(bytes), m_cancelled(cancelled) {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char* data, qint64 size) override {
        if (m_cancelled && m_cancelled()) {
            setErrorString(QStringLiteral("Cancelled"));
            return -1;
        }
        const qint64 count = std::clamp<qint64>(m_bytes.size() - pos(), 0, size);
        if (count > 0) std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    const QByteArray& m_bytes;
    const std::function<bool()>& m_cancelled;
};

bool isCancelled(const std::function<bool()>& cancelled) {
    return cancelled && cancelled();
}

} // namespace

const std::vector<PictureKind>& kinds() {
    // PNG and JPEG are decoded scaled down as they are read (libjpeg at 1/8
    // at most), so a larger picture costs reading time, which a cancel cuts
    // short; the largest JPEG still decodes in well under a second once its
    // data has run out. GIF and BMP are decoded whole and then scaled.
    static const std::vector<PictureKind> list = {
        {QStringLiteral("PNG"), "png", qint64(32768) * 32768},
        {QStringLiteral("JPEG"), "jpeg", qint64(16384) * 16384},
        {QStringLiteral("GIF"), "gif", (qint64(allocationLimitMB) << 20) / 4},
        {QStringLiteral("BMP"), "bmp", (qint64(allocationLimitMB) << 20) / 4},
    };
    return list;
}

const PictureKind* kindOf(QByteArrayView head) {
    const auto named = [](const char* format) {
        for (const PictureKind& kind : kinds())
            if (kind.format == format) return &kind;
        return static_cast<const PictureKind*>(nullptr);
    };
    if (head.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8))) return named("png");
    if (head.startsWith(QByteArrayView("\xff\xd8\xff", 3))) return named("jpeg");
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a")) return named("gif");
    if (head.startsWith("BM")) return named("bmp");
    return nullptr;
}

QString unknownKind() {
    QStringList names;
    for (const PictureKind& kind : kinds())
        names << kind.name;
    const QString last = names.takeLast();
    return QStringLiteral("Tessik can't read this kind of picture. It reads %1 and %2 pictures.")
        .arg(names.join(QStringLiteral(", ")), last);
}

QString tooManyPixels(qint64 width, qint64 height) {
    const QLocale locale(QLocale::English);
    return QStringLiteral("This picture is too large to read: it is %1 × %2 pixels.")
        .arg(locale.toString(width), locale.toString(height));
}

QString fileTooLarge() {
    return QStringLiteral("This picture is too large to read: its file is over %1 MB.")
        .arg(maxFileBytes >> 20);
}

DecodedPicture decode(const QByteArray& bytes, int maxSide, const std::function<bool()>& cancelled) {
    if (bytes.size() > maxFileBytes) return {{}, fileTooLarge()};
    const PictureKind* kind = kindOf(bytes);
    if (!kind) return {{}, unknownKind()};
    CancellableBytes device(bytes, cancelled);
    // Many tools write sRGB pictures as a 1/2.2 gamma with sRGB's primaries
    // instead of the sRGB chunk. Browsers and image viewers show those as
    // sRGB; converting them through a pure 2.2 curve shifts every colour a
    // little from what the user sees (and picks with the loupe).
    const bool sRGBByGamma = kind->format == "png" && pngTaggedWithSRGBGamma(&device);
    // The reader of this kind and no other, whatever else is installed.
    QImageReader reader(&device, kind->format);
    reader.setAutoDetectImageFormat(false);
    reader.setAllocationLimit(allocationLimitMB);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    if (isCancelled(cancelled) || !size.isValid() || size.isEmpty()) return {};
    if (qint64(size.width()) * size.height() > kind->maxPixels)
        return {{}, tooManyPixels(size.width(), size.height())};
    if (maxSide > 0 && std::max(size.width(), size.height()) > maxSide) {
        // The size as it will be shown after the orientation tag turns it is
        // the same area; only the longest side matters here.
        const double scale = double(maxSide) / double(std::max(size.width(), size.height()));
        reader.setScaledSize(QSize(std::max(1, int(std::lround(size.width() * scale))),
                                   std::max(1, int(std::lround(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull() || isCancelled(cancelled)) return {};
    if (sRGBByGamma) image.setColorSpace(QColorSpace(QColorSpace::SRgb));
    return {toSRGB(std::move(image)), {}};
}

DecodedPicture read(QIODevice* device, int maxSide, const std::function<bool()>& cancelled) {
    if (!device) return {};
    QByteArray bytes;
    // In pieces, so a cancel stops a long read of a slow file.
    constexpr qint64 piece = qint64(1) << 20;
    while (!device->atEnd()) {
        if (isCancelled(cancelled)) return {};
        const QByteArray more = device->read(piece);
        if (more.isEmpty()) break;
        bytes += more;
        if (bytes.size() > maxFileBytes) return {{}, fileTooLarge()};
    }
    return decode(bytes, maxSide, cancelled);
}

DecodedPicture read(const QString& path, int maxSide, const std::function<bool()>& cancelled) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    if (file.size() > maxFileBytes) return {{}, fileTooLarge()};
    return read(&file, maxSide, cancelled);
}

} // namespace tessik::PictureDecoder
