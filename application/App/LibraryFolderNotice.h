#pragma once

// Tells the user when the data folder leaves its place while the program
// runs (a user moving it into a synced folder, say), when the folder at the
// path at launch is not the library changes were kept for, and when the
// library is back.
// The program keeps the library at the path it was started with: until the
// folder is back there, its changes cannot be saved, and the next launch
// would start an empty library at that path. Later launches still reach
// this program (SingleInstance), so their commands land here, in the
// library the user sees.

#include "State/KeptEditsOwner.h"

#include <QObject>
#include <QString>

namespace tessik {

class FolderMoveWatch;
class Notices;

class LibraryFolderNotice final : public QObject {
    Q_OBJECT
public:
    LibraryFolderNotice(FolderMoveWatch& watch, Notices& notices, QObject* parent = nullptr);

    static inline const QString noticeKey = QStringLiteral("library-folder");

    // `now` empty: removed, or where it went cannot be told.
    void folderMoved(const QString& now);
    void folderBack();
    // At launch: the folder at the path is not the library an earlier run
    // kept changes for (LibraryAtLaunch, away); `keptIn`: the file that
    // keeps them now. Says why, where that library's folder went and
    // whether it is there, and the ways on from there.
    void libraryNotHere(const LibraryAtLaunch& found, const QString& keptIn);

private:
    QString folder;
    Notices& notices;
};

} // namespace tessik
