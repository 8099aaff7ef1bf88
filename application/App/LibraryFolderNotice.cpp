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
    if (now.isEmpty()) {
        alert.message = QStringLiteral("Tessik’s library folder is gone");
        alert.informativeText =
            QStringLiteral("The folder ") + quoted(folder) +
            QStringLiteral(
                " was removed while Tessik was running. Tessik goes on showing your library but cannot "
                "save your changes until the folder is back in its place. Put it back; if it is gone for "
                "good, quit Tessik: it keeps the changes it could not save, and its next start says how "
                "to bring them into a new library.");
    } else {
        alert.message = QStringLiteral("Tessik’s library folder was moved");
        alert.informativeText =
            QStringLiteral("The folder ") + quoted(folder) + QStringLiteral(" was moved to ") + quoted(now) +
            QStringLiteral(
                " while Tessik was running. Tessik keeps your library in that folder and goes on showing "
                "it, but cannot save your changes until the folder is back in its place. Put it back, or "
                "quit Tessik and start it with TESSIK_DATA_DIR set to the folder’s new place: the changes "
                "it could not save come back there.");
    }
    Log::error(QStringLiteral("told the user that the library folder left its place: ") +
               alert.informativeText);
    notices.show(noticeKey, alert);
}

void LibraryFolderNotice::libraryNotHere(const QString& lastPlace, const QString& keptIn) {
    Alert alert;
    alert.critical = true;
    alert.message = QStringLiteral("Tessik’s library is not in its folder");
    alert.informativeText =
        QStringLiteral("The folder ") + quoted(folder) +
        QStringLiteral(" does not hold the library whose changes Tessik could not save when it last ran") +
        (lastPlace.isEmpty() ? QString()
                             : QStringLiteral("; that library’s folder was moved to ") + quoted(lastPlace)) +
        QStringLiteral(". Tessik writes nothing into ") + quoted(folder) +
        QStringLiteral(" and keeps those changes in ") + quoted(keptIn) +
        QStringLiteral(
            ". To go on with that library, put its folder back in its place, or quit Tessik and start it "
            "with TESSIK_DATA_DIR set to the folder’s new place. If that library is gone for good, quit "
            "Tessik, move ") +
        quoted(keptIn) +
        QStringLiteral(
            " out of its folder and start Tessik again: it starts a new library here, and importing the "
            "moved file as a backup in Settings › Library brings the changes into it.");
    Log::error(QStringLiteral("told the user that the library is not in ") + folder + QStringLiteral(": ") +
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
