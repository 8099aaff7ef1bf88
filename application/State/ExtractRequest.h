#pragma once

#include <QImage>
#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace tessik {

// A request to open the extraction sheet on an image, the camera or a website.
struct ExtractRequest {
    enum class Source { image, camera, website };
    QUuid id = QUuid::createUuid();
    Source source = Source::image;
    std::optional<QImage> image;
    std::optional<QString> imageName;
    std::optional<QUrl> url;
};

} // namespace tessik
