#pragma once

// Files dropped on the library window and images pasted into it. An image
// becomes a request for the extraction sheet; any other dropped file goes to
// the palette import. Paste never imports palette files. Only local files
// are taken. No widgets here: the window hands over the dropped or pasted data.

#include "State/ExtractRequest.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

class QMimeData;

namespace tessik {

class MainWindowModel;

namespace WindowImport {

inline const QString pastedImageName = QStringLiteral("Pasted image");

// Judged by the file name's extension alone.
bool isImageFile(const QString& path);
// A request for an image file that loads, named by the file's name with extension.
std::optional<ExtractRequest> imageFileRequest(const QString& path);

// The local files among dropped or copied data, in order.
QStringList localFiles(const QMimeData& data);
bool acceptsDrop(const QMimeData& data);

// Each file is handled by itself on a later turn of the event loop, so an
// import's alert never opens inside the drop: an image that loads sets the
// model's extract request, anything else is handed to `import` alone.
// False (the drop refused) when the data holds no local file.
bool drop(const QMimeData& data, MainWindowModel& model, std::function<void(const QStringList&)> import);

// Image files and image data; nothing while an extract request is pending.
void paste(const QMimeData& data, MainWindowModel& model);

} // namespace WindowImport
} // namespace tessik
