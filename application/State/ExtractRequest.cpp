#include "State/ExtractRequest.h"

#include <QImageReader>
#include <QMimeData>

namespace tessik {

namespace {

// The picture formats on offer that Qt can read, the common lossless ones
// first: the clipboard often offers the same picture in several.
QStringList readableFormats(const QMimeData& data) {
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    static const char* const preferred[] = {"image/png", "image/tiff", "image/bmp", "image/jpeg"};
    QStringList formats;
    for (const char* type : preferred)
        if (data.hasFormat(QLatin1String(type))) formats.append(QLatin1String(type));
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("image/")) && !formats.contains(format)) formats.append(format);
    formats.removeIf([&](const QString& format) { return !readable.contains(format.toLatin1()); });
    return formats;
}

} // namespace

std::optional<QByteArray> encodedImage(const QMimeData& data) {
    for (const QString& format : readableFormats(data)) {
        const QByteArray bytes = data.data(format);
        if (!bytes.isEmpty()) return bytes;
    }
    return std::nullopt;
}

std::optional<QString> encodedImageFormat(const QMimeData& data) {
    const QStringList formats = readableFormats(data);
    if (formats.isEmpty()) return std::nullopt;
    return formats.first();
}

} // namespace tessik
