#include "Extract/PictureDecoder.h"

#include "Extract/ImagePixels.h"
#include "Palettes/DataFile.h"

#include <QColorSpace>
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

// The samples per pixel a JPEG's decoder holds for the whole picture, as
// coefficients of two bytes, before it gives a row: progressive pictures and
// those whose first scan leaves a component out keep all of them (1.5 a
// pixel at 4:2:0, 4 for CMYK at full resolution) however small they are
// scaled, and their last pass, which reads nothing, goes over all of them.
// Zero for a picture decoded a band at a time, or when the headers cannot
// be walked (the decoder then refuses it itself).
double jpegWholeSamplesPerPixel(const QByteArray& bytes) {
    const auto byte = [&](qsizetype at) { return at < bytes.size() ? quint8(bytes[at]) : 0; };
    bool progressive = false;
    int components = 0;
    double samplesPerPixel = 0;
    for (qsizetype at = 2; at + 4 <= bytes.size();) {
        if (byte(at) != 0xff) return 0;
        const int marker = byte(at + 1);
        if (marker == 0xff) { // fill bytes before a marker
            ++at;
            continue;
        }
        const qsizetype length = (byte(at + 2) << 8) | byte(at + 3);
        const qsizetype body = at + 4;
        const bool frame =
            marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && body + 6 <= bytes.size()) {
            progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            components = byte(body + 5);
            int most = 1;
            int sum = 0;
            for (int c = 0; c < components; ++c) {
                const int sampling = byte(body + 6 + 3 * c + 1);
                most = std::max(most, (sampling >> 4) * (sampling & 15));
                sum += (sampling >> 4) * (sampling & 15);
            }
            samplesPerPixel = double(sum) / most;
        } else if (marker == 0xda) { // the first scan
            const bool whole = progressive || byte(body) < components;
            return whole ? samplesPerPixel : 0;
        }
        at += 2 + length;
    }
    return 0;
}

} // namespace

const std::vector<PictureKind>& kinds() {
    // What a decoder does after its last read cannot be stopped: the bounds
    // keep it under a second on a machine with four times more work than
    // processors (PictureDecoderTest, bench_app_picture_bounds). PNG and
    // JPEG are decoded scaled down as they are read (libjpeg at 1/8 at most),
    // so a larger picture costs reading time, which a cancel cuts short. A
    // JPEG whose decoder keeps the whole picture's coefficients goes over all
    // of them after its last read, and GIF and BMP are decoded whole and then
    // scaled.
    static const std::vector<PictureKind> list = {
        {QStringLiteral("PNG"), "png", qint64(32768) * 32768},
        {QStringLiteral("JPEG"), "jpeg", qint64(16384) * 16384},
        {QStringLiteral("GIF"), "gif", qint64(2896) * 2896},
        {QStringLiteral("BMP"), "bmp", qint64(4096) * 4096},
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
    const qint64 pixels = qint64(size.width()) * size.height();
    const double wholeSamples = kind->format == "jpeg" ? pixels * jpegWholeSamplesPerPixel(bytes) : 0;
    if (pixels > kind->maxPixels || wholeSamples > double(maxWholeJPEGSamples))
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
    // A path dropped or chosen may name a FIFO, a device, a socket or a
    // folder: opening a FIFO blocks until a writer comes, and a read of one
    // or of a device waits for bytes, both past any cancel, holding a worker
    // of the pool for good. Only a regular file is read, checked on the
    // descriptor opened without blocking.
    const DataFile::ReadResult file = DataFile::read(path, maxFileBytes, cancelled);
    if (file.tooLarge) return {{}, fileTooLarge()};
    if (!file.bytes) return {};
    return decode(*file.bytes, maxSide, cancelled);
}

} // namespace tessik::PictureDecoder
