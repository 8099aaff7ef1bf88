#include "State/ExtractRequest.h"

#include <QImageReader>
#include <QMimeData>

namespace tessik {

std::optional<QByteArray> encodedImage(const QMimeData& data) {
    const QList<QByteArray> readable = QImageReader::supportedMimeTypes();
    // The common lossless formats first: the clipboard often offers the same
    // picture in several.
    static const char* const preferred[] = {"image/png", "image/tiff", "image/bmp", "image/jpeg"};
    QStringList formats;
    for (const char* type : preferred)
        if (data.hasFormat(QLatin1String(type))) formats.append(QLatin1String(type));
    for (const QString& format : data.formats())
        if (format.startsWith(QLatin1String("image/")) && !formats.contains(format)) formats.append(format);
    for (const QString& format : formats) {
        if (!readable.contains(format.toLatin1())) continue;
        const QByteArray bytes = data.data(format);
        if (!bytes.isEmpty()) return bytes;
    }
    return std::nullopt;
}

} // namespace tessik
