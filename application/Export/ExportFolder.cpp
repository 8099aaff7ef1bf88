#include "Export/ExportFolder.h"

#include <QDir>
#include <QFileInfo>

namespace tessik::ExportFolder {

QString startFolder(const QString& remembered, const QString& documents, const QString& home) {
    // A relative path would again depend on the working folder.
    for (const QString& folder : {remembered, documents})
        if (!folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir()) return folder;
    return home;
}

} // namespace tessik::ExportFolder
