#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

class QMimeData;

namespace tessik {

// A request to open the extraction sheet on an image, the camera or a website.
struct ExtractRequest {
    enum class Source { image, camera, website };
    QUuid id = QUuid::createUuid();
    Source source = Source::image;
    std::optional<QImage> image;
    // A picture still to be decoded: a file or the encoded bytes of a paste.
    // The sheet decodes it off the main thread, so a huge picture never
    // freezes the window.
    std::optional<QString> imageFile;
    std::optional<QByteArray> imageBytes;
    std::optional<QString> imageName;
    std::optional<QUrl> url;
};

// The encoded picture a paste or drop carries (PNG, JPEG, TIFF, … as the
// source put it), without decoding it; none when it carries no such format.
std::optional<QByteArray> encodedImage(const QMimeData& data);
// The format encodedImage would try first, without reading the picture.
std::optional<QString> encodedImageFormat(const QMimeData& data);

} // namespace tessik
