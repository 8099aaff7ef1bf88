/*
 * Turns dropped or pasted data into extract requests on the model, with a callback for dropped
 * files that are not readable images. Both drop and paste begin with localFiles and try each path
 * through imageFileRequest. Drop queues that work for later, while paste does it at once and can
 * also take picture data that has no file behind it.
 */
#include "WindowImport.h"

#include "MainWindow/MainWindowModel.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPointer>
#include <QTimer>

namespace tessik::WindowImport {

bool isImageFile(const QString& path) {
    // An unknown extension still gives a valid type, application/octet-stream, so it is the name
    // prefix that turns it away.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    return type.isValid() && type.name().startsWith(QLatin1String("image/"));
}

std::optional<ExtractRequest> imageFileRequest(const QString& path) {
    if (!isImageFile(path)) return std::nullopt;
    // Only the header is read here; the sheet decodes the picture off the
    // main thread.
    QImageReader reader(path);
    // A text file named photo.png passes the extension test but stops here, so drop hands it to
    // the import instead.
    if (!reader.canRead()) return std::nullopt;
    ExtractRequest request;
    request.source = ExtractRequest::Source::image;
    request.imageFile = path;
    request.imageName = QFileInfo(path).fileName();
    return request;
}

QStringList localFiles(const QMimeData& data) {
    QStringList files;
    if (!data.hasUrls()) return files;
    for (const QUrl& url : data.urls())
        if (url.isLocalFile() && !url.toLocalFile().isEmpty()) files.append(url.toLocalFile());
    return files;
}

bool acceptsDrop(const QMimeData& data) {
    return !localFiles(data).isEmpty();
}

bool drop(const QMimeData& data, MainWindowModel& model, std::function<void(const QStringList&)> import) {
    const QStringList files = localFiles(data);
    if (files.isEmpty()) return false;
    QPointer<MainWindowModel> target(&model);
    for (const QString& file : files) {
        // The lambda runs after drop has returned, so it holds its own copies of the path and the
        // callback and never touches the dropped data.
        QTimer::singleShot(0, &model, [target, file, import] {
            if (!target) return;
            if (auto request = imageFileRequest(file))
                target->setExtractRequest(request);
            else if (import)
                import({file});
        });
    }
    return true;
}

void paste(const QMimeData& data, MainWindowModel& model) {
    if (model.extractRequest()) return;
    const QStringList files = localFiles(data);
    // Local files take precedence: once there is one, picture data in the same paste is ignored,
    // even if no file is an image.
    if (!files.isEmpty()) {
        for (const QString& file : files)
            if (auto request = imageFileRequest(file)) model.setExtractRequest(request);
        return;
    }
    ExtractRequest request;
    request.source = ExtractRequest::Source::image;
    request.imageName = pastedImageName;
    if (auto bytes = encodedImage(data)) {
        request.imageBytes = std::move(*bytes);
    } else {
        if (!data.hasImage()) return;
        // The conversion can fail although hasImage said yes; it then gives a null image, which
        // must not become a request.
        QImage image = qvariant_cast<QImage>(data.imageData());
        if (image.isNull()) return;
        request.image = std::move(image);
    }
    model.setExtractRequest(request);
}

} // namespace tessik::WindowImport
