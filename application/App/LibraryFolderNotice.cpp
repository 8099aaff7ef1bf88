#include "App/LibraryFolderNotice.h"

#include "Foundation/Log.h"
#include "Platform/FolderMoveWatch.h"
#include "Platform/Notices.h"

namespace tessik {

namespace {
QString quoted(const QString& path) {
    return QStringLiteral("“") + path + QStringLiteral("”");
}
} // namespace

LibraryFolderNotice::LibraryFolderNotice(FolderMoveWatch& watch, Notices& notices, QObject* parent)
    : QObject(parent), folder(watch.path()), notices(notices) {
    connect(&watch, &FolderMoveWatch::moved, this, &LibraryFolderNotice::folderMoved);
    connect(&watch, &FolderMoveWatch::back, this, &LibraryFolderNotice::folderBack);
}

void LibraryFolderNotice::folderMoved(const QString& now) {
    Alert alert;
    alert.critical = true;
    const QString keep =
        QStringLiteral(" Tessik keeps your library in that folder and goes on showing it, but cannot save "
                       "your changes until the "
                       "folder is back in its place. Put it back; to keep the library somewhere else, quit "
                       "Tessik first, then move "
                       "the folder and start Tessik with TESSIK_DATA_DIR set to its new place.");
    if (now.isEmpty()) {
        alert.message = QStringLiteral("Tessik’s library folder is gone");
        alert.informativeText = QStringLiteral("The folder ") + quoted(folder) +
                                QStringLiteral(" was removed while Tessik was running.") + keep;
    } else {
        alert.message = QStringLiteral("Tessik’s library folder was moved");
        alert.informativeText = QStringLiteral("The folder ") + quoted(folder) +
                                QStringLiteral(" was moved to ") + quoted(now) +
                                QStringLiteral(" while Tessik was running.") + keep;
    }
    Log::error(QStringLiteral("told the user that the library folder left its place: ") +
               alert.informativeText);
    notices.show(noticeKey, alert);
}

void LibraryFolderNotice::folderBack() {
    Log::info(QStringLiteral("told the user that the library folder is back in ") + folder);
    Alert alert;
    alert.message = QStringLiteral("Tessik’s library folder is back");
    alert.informativeText = QStringLiteral("The folder ") + quoted(folder) +
                            QStringLiteral(" is in its place again; Tessik saves your library there.");
    notices.show(noticeKey, alert);
}

} // namespace tessik
