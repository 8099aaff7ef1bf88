#pragma once

// Keeps what the library could not write where the next launch finds it, and
// brings it back then. A link whose target is away, a read-only synced folder
// or a full disk can hold a save back past a crash or quitting; the edits
// would otherwise end with the process.
//
// When a write of the library is refused, before anyone is told, the
// palettes, history and custom formats that are not on disk
// (Library::unsavedEdits(), writes still under way included) go, as a backup
// file, to "recovery.json" in the data folder, or, when that folder cannot
// take it, to "recovery-<the library's id>.json" in the fallback folder
// (beside the preferences), which a start on the library's folder finds
// wherever that folder is now. From then on every refused or landed
// write renews it, and it goes once everything is on disk; quitting writes
// it a last time. While nothing is refused no recovery file is written.
//
// The file stays a backup file anyone can import, with one more key,
// "recovery": the library it belongs to (its id, the data folder's absolute
// path, the machine's id, and where the folder went when it left its
// place) and, for each file its records came from, what that file held when
// the edits were made on it (FileStore::Seen: stamp and hash).
//
// At launch, once the library is in: a recovery file of this library is
// merged back (Library::restoreUnsaved(): its palettes replace those of
// their ids, its picks and formats join the others) and written as any edit
// is; the user is told what came back. A palette or format whose file holds
// another version than the one its edits were made on (changed by another
// computer between quit and relaunch) keeps the version on disk, and the
// recovered one joins as "<name> (unsaved copy)". A recovery file of another
// library (another id, or one of another machine through a synced folder) is
// left as it is and the user told where it is; this library's own then goes
// to the fallback folder. A start on a path where another folder (or none)
// stands in place of a library with kept changes is told (LibraryAtLaunch):
// that folder is not the library, and nothing is written into it.
//
// Kept changes belong to the folder they were made for, not only to the
// library's id, which every copy of the folder carries: beside the
// preferences the file is "recovery-<id>-<digest of the folder's path>.json"
// and records the folder (KeptEditsOwner), so two folders that answer to one
// id never write, take in or remove each other's.
//
// When neither folder takes the file: a quit the user asks for asks back
// first (mayQuit); a quit forced on the program (logging out, SIGTERM) logs
// what is lost and leaves a small note in the marker folder (the state
// folder): the logged text and a digest of each record that was not on disk.
// The next launch tells the user, in the one notice that says what came
// back, what of it did not: a recovery file from before the folders stopped
// taking one may hold all of it, or an older version.

#include "State/KeptEditsOwner.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <optional>

namespace tessik {

class Dialogs;
class Library;
class Notices;

class LibraryRecovery final : public QObject {
    Q_OBJECT
public:
    // `markerFolder` takes the note of what a forced quit lost; empty: none.
    LibraryRecovery(Library& library, QString fallbackFolder, QString markerFolder = {},
                    QObject* parent = nullptr);
    ~LibraryRecovery() override;

    static inline const QString noticeKey = QStringLiteral("library-recovered");

    QString path() const;
    QString fallbackPath() const;
    QString markerPath() const;

    // Where the folder the program opened is now (empty: unknown), kept in
    // the recovery file so that a later start on the old path can say it.
    void setFolderPlace(std::function<QString()> whereNow);

    // What the launch found of this folder (LibraryAtLaunch): recovery
    // files beside the preferences that are its own whatever id they name,
    // and ids it answered to before (a copy that took an id of its own).
    void foundAtLaunch(const QStringList& keptHere, const QList<QUuid>& formerIDs);

    // Writes what is not on disk now (or removes this library's recovery
    // files when all is). The file written, or nothing (all was on disk, or
    // no folder could take it: logged).
    std::optional<QString> keepUnsaved();
    // Something is not on disk and no recovery file holds it.
    bool isLosingEditsForTesting() const { return losing; }
    // At a quit the user asked for: writes what is pending and keeps what
    // is not on disk; when no folder takes it, asks whether to quit anyway.
    // True when the program may end.
    bool mayQuit(Dialogs& dialogs);
    // At a quit forced on the program: keeps what is not on disk; when no
    // folder takes it, logs what is lost and leaves the note for the next launch.
    void keepAtForcedQuit();
    // At launch. What the user is told, or nothing when there was no
    // recovery file and no note.
    std::optional<QString> restore();
    // restore(), told through `notices`.
    void restoreAndTell(Notices& notices);

private:
    enum class Owner { thisLibrary, another, unknown };
    // Beside the preferences: the library's own, then one named after the
    // data folder's path (a library without an id, or a file of before ids).
    QStringList fallbackPaths() const;
    QStringList markerPaths() const;
    // Every recovery file of this library's that a launch looks at.
    QStringList sources() const;
    // Whose recovery file is at the path; unknown when it does not read.
    Owner ownerOf(const QString& file) const;
    // Whose a file's "recovery" record says it is: one in the data folder
    // by the library's id, one beside the preferences by the folder too.
    Owner ownerOf(const QJsonObject& recovery, bool inDataFolder, const QString& file) const;
    // The folder the store holds, or the one the restored file named.
    std::optional<FolderMark> folderMark() const;
    void follow(bool refused);
    // What is not on disk and why nothing keeps it, for the user.
    QString lossText() const;

    Library& library;
    QString fallbackFolder;
    QString markerFolder;
    bool kept = false;             // a recovery file may be on disk
    bool losing = false;           // the last keepUnsaved found no folder to take it
    QString problem;               // why, then
    std::optional<QString> keptIn; // where this run last wrote it
    bool restoring = false;
    QString titleText; // of the last restore's notice
    // What the restored records' edits were made on, by file name within
    // the data folder, for files this run has not read.
    QJsonObject carriedSeen;
    // Where the library's folder went, as the restored recovery file said.
    QString carriedPlace;
    std::optional<FolderMark> carriedFolder;
    QStringList keptHere;
    QList<QUuid> formerIDs;
    std::function<QString()> folderPlace;
};

} // namespace tessik
