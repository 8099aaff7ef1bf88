/*
 * Words what the user is told when the library folder leaves its place, returns to it, or turns
 * out at launch not to hold the expected library. The first two follow signals of the
 * FolderMoveWatch, while libraryNotHere() is called directly with what was found at launch. All
 * three notices go out under the same noticeKey and are logged before they are shown.
 */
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

// The path is read from the watch once, here, so the messages go on naming the folder's proper
// place after it has moved. Both connections have this object as receiver, so Qt drops them when
// either side is destroyed.
LibraryFolderNotice::LibraryFolderNotice(FolderMoveWatch& watch, Notices& notices, QObject* parent)
    : QObject(parent), folder(watch.path()), notices(notices) {
    connect(&watch, &FolderMoveWatch::moved, this, &LibraryFolderNotice::folderMoved);
    connect(&watch, &FolderMoveWatch::back, this, &LibraryFolderNotice::folderBack);
}

void LibraryFolderNotice::folderMoved(const QString& now) {
    Alert alert;
    alert.critical = true;
    // An empty path means that the folder was removed; otherwise it is the place the folder went
    // to. The advice differs because only a folder that still exists somewhere can be reached by
    // setting TESSIK_DATA_DIR.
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
    // The log repeats the whole explanation, both paths included, so what the user was told can be
    // read again after the notice is closed.
    Log::error(QStringLiteral("told the user that the library folder left its place: ") +
               alert.informativeText);
    notices.show(noticeKey, alert);
}

void LibraryFolderNotice::libraryNotHere(const LibraryAtLaunch& found, const QString& keptIn) {
    using Stranger = LibraryAtLaunch::Stranger;
    // The message is put together from three parts chosen separately: why the folder is not the
    // library, where the library went, and the ways to go on. Each part must fit the fixed text
    // around it: why follows a colon and gets its full stop there, while where and ways are whole
    // sentences ending in a space.
    QString why;
    switch (found.stranger) {
    case Stranger::noFolder:
        why = QStringLiteral("there is no folder there");
        break;
    case Stranger::anotherLibrary:
        why = QStringLiteral("it holds another library");
        break;
    case Stranger::noID:
    case Stranger::unreadableID:
        // Both cases share the ending about palettes. Only an id that does not read has a detail
        // to show, so a folder without an id leaves it out.
        why = (found.stranger == Stranger::noID
                   ? QStringLiteral("it has no library id")
                   : QStringLiteral("its library id does not read (") + found.detail + u')') +
              QStringLiteral(" and holds none of that library’s palettes");
        break;
    case Stranger::none:
        break;
    }
    QString where;
    QString ways;
    // The empty place is tested first because the other two branches quote it. An unknown place
    // and one that no longer holds the library lead to the same advice, to put the folder back.
    // Only a place that still holds it adds the second way, starting with TESSIK_DATA_DIR set to
    // it. With the library now at /b and expected at /a, the user may move it back to /a or start
    // Tessik on /b.
    if (found.lastPlace.isEmpty()) {
        where = QStringLiteral("Where that library’s folder went is not known. ");
        ways = QStringLiteral("To go on with that library, put its folder back in ") + quoted(folder) +
               QStringLiteral("; Tessik then saves the changes there. ");
    } else if (found.lastPlaceHoldsIt) {
        where = QStringLiteral("That library’s folder is now at ") + quoted(found.lastPlace) +
                QStringLiteral(". ");
        ways = QStringLiteral("To go on with it, put it back in ") + quoted(folder) +
               QStringLiteral(", or quit Tessik and start it with TESSIK_DATA_DIR set to ") +
               quoted(found.lastPlace) + QStringLiteral(": the changes come back there. ");
    } else {
        where = QStringLiteral("That library’s folder was moved to ") + quoted(found.lastPlace) +
                QStringLiteral(", and is not there any more. ");
        ways = QStringLiteral("To go on with that library, put its folder back in ") + quoted(folder) +
               QStringLiteral("; Tessik then saves the changes there. ");
    }
    Alert alert;
    alert.critical = true;
    alert.message = QStringLiteral("Tessik’s library is not in its folder");
    // The notice names two places that must not be mixed up: folder, into which nothing is
    // written, and keptIn, the file holding the unsaved changes. The closing advice has the user
    // move keptIn away before the next start and import it afterwards, so the order of those steps
    // in the text matters.
    alert.informativeText =
        QStringLiteral(
            "When Tessik last ran, it could not save some changes to its library, and the folder ") +
        quoted(folder) + QStringLiteral(" is not that library: ") + why + QStringLiteral(". ") + where +
        QStringLiteral("Tessik shows only those changes of it, writes nothing into ") + quoted(folder) +
        QStringLiteral(" and keeps the changes in ") + quoted(keptIn) + QStringLiteral(". ") + ways +
        QStringLiteral("If that library is gone for good, quit Tessik, move ") + quoted(keptIn) +
        QStringLiteral(
            " out of its folder and start Tessik again: it opens the folder as a library of its own, and "
            "importing the moved file as a backup in Settings › Library brings the changes into it.");
    Log::error(QStringLiteral("told the user that the library is not in ") + folder + QStringLiteral(": ") +
               alert.informativeText);
    notices.show(noticeKey, alert);
}

void LibraryFolderNotice::folderBack() {
    // Logged as information, and the alert is not marked critical, unlike the other two: this one
    // reports that saving works again.
    Log::info(QStringLiteral("told the user that the library folder is back in ") + folder);
    Alert alert;
    alert.message = QStringLiteral("Tessik’s library folder is back");
    alert.informativeText = QStringLiteral("The folder ") + quoted(folder) +
                            QStringLiteral(" is in its place again; Tessik saves your library there.");
    // Uses the key of the earlier notices, since it is news about the same folder.
    notices.show(noticeKey, alert);
}

} // namespace tessik
