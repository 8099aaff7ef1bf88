#pragma once

// Tells the user when the data folder leaves its place while the program
// runs (a user moving it into a synced folder, say), and when it is back.
// The program keeps the library at the path it was started with: until the
// folder is back there, its changes cannot be saved, and the next launch
// would start an empty library at that path. Later launches still reach
// this program (SingleInstance), so their commands land here, in the
// library the user sees.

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

private:
    QString folder;
    Notices& notices;
};

} // namespace tessik
