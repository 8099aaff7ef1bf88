#pragma once

// Whose edits a recovery file keeps. A library's id travels with every copy
// of its folder (`cp -a`, a second synced copy, a backup kept beside), so two
// live folders may answer to one id; kept edits belong to the folder they
// were made for, not only to the id. A recovery file records that folder:
// its path, where it went when it left its place, and its device, inode and
// birth time; a run takes in, writes and removes only what names its own
// folder (LibraryRecovery).
//
// At launch the folder at the data folder's path is judged against the
// recovery files beside the preferences (LibraryAtLaunch::judge):
// - it holds the id of a recovery file made for it: it is that library;
// - it holds that id, but the file names another folder (a copy of the
//   library elsewhere is its original): it is a copy and takes an id of its
//   own, so neither ever takes the other's edits;
// - its id file is missing or does not read (deleted, emptied, half
//   written, a FIFO or a folder at its name, a restore from before ids) or
//   it holds another id: it is the library the file was made for when it is
//   that very folder, holds one of the palette files the library had, or
//   holds a sync client's conflict copy of the id file with that id; its id
//   is written back where there was none that reads;
// - otherwise, when the file was made for this path, it is not the library:
//   the program opens the library away from its folder and tells the user
//   where the library and the edits are.

#include "Palettes/DataFile.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

namespace tessik {

// A folder as a recovery file records it. A copy has another inode; a
// folder made where one was removed may get the same inode but not the same
// birth time, where the file system keeps one.
struct FolderMark {
    quint64 device = 0;
    quint64 inode = 0;
    qint64 bornNs = 0; // 0: not known
    // Birth times are compared only where both are known.
    bool sameAs(const FolderMark& other) const;
    QJsonObject toJSON() const;
    static std::optional<FolderMark> fromJSON(const QJsonValue& value);
    // The folder at the path (links followed); nothing when there is none.
    static std::optional<FolderMark> at(const QString& path);
    // The folder held open.
    static std::optional<FolderMark> of(const DataFile::Folder& folder);
};

// The "recovery" record of a recovery file: the library and the folder it
// was made for.
struct KeptEditsOwner {
    std::optional<QUuid> id;
    QString library; // the data folder's absolute path
    QString movedTo; // where that folder went, when it left its place
    QString machine; // QSysInfo::machineUniqueId()
    std::optional<FolderMark> folder;
    // Palette files the library had on disk ("palettes/<id>.json"), and the
    // files the edits were made on: a folder holding one of them holds the
    // library's files.
    QStringList files;
    bool recordsOwner = false; // written by a version that names its library

    static KeptEditsOwner from(const QJsonObject& recovery);
    static QString thisMachine();
    // Made for the folder at `path` (its absolute path), marked `mark`: by
    // its path, the place it moved to, or the folder itself wherever it is.
    bool names(const QString& path, const std::optional<FolderMark>& mark) const;
};

// What a start finds at the data folder's path.
struct LibraryAtLaunch {
    enum class Kind {
        library,    // the folder is the library: opened as it is (given an id if it has none)
        idBack,     // the library, whose id file is missing or does not read: `id` written back
        ownLibrary, // a copy whose id a recovery file of another folder names: a new id
        away,       // not the library an earlier run kept edits for: opened as `id`, nothing written there
    };
    Kind kind = Kind::library;
    std::optional<QUuid> id;
    // Recovery files beside the preferences found to be this folder's,
    // whatever id they name; and ids the folder answered to before (a
    // copy's, one beside a conflict copy), whose files in the folder are
    // its own too.
    QStringList keptHere;
    QList<QUuid> formerIDs;
    // Away: the newest recovery file of that library, where its folder went,
    // whether that place holds it now, and why the folder at the path is
    // not it.
    QString keptIn;
    QString lastPlace;
    bool lastPlaceHoldsIt = false;
    enum class Stranger { none, noFolder, noID, unreadableID, anotherLibrary };
    Stranger stranger = Stranger::none;
    // What was wrong with the id file (idBack), or the folder whose
    // recovery file holds the id (ownLibrary): for the log.
    QString detail;

    static LibraryAtLaunch judge(const QString& fallbackFolder, const QString& dataFolder);
};

} // namespace tessik
