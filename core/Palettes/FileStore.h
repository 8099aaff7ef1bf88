#pragma once

// Keeps the library on disk as JSON files in one data directory:
//   palettes/<UUID>.json   one top-level palette with its whole tree
//   history.json           the pick history
//   formats.json           the custom copy formats, as one array
//   tokens/<UUID>.json     token sets of the earlier layout, read for migration
// Nothing is cached: every load reads the disk and every save writes a whole
// file atomically. Writes are serialised; callers wait for their own write.
//
// The core does not log. Skipped files, failed saves and deletes and files
// moved aside are reported through the optional diagnostics callback, which
// the application connects to its log.

#include "Formats/ColorFormat.h"
#include "Palettes/DataFile.h"
#include "Palettes/History.h"
#include "Palettes/KeptCopy.h"
#include "Palettes/LibraryIdentity.h"
#include "Palettes/NameBound.h"
#include "Palettes/Palette.h"
#include "Tokens/DesignTokens.h"

#include <QByteArray>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

namespace tessik {

class FileStore {
public:
    using Diagnostics = std::function<void(const QString& message)>;

    // Raised when a file cannot be written; the previous file stays intact.
    // Encoding failures raise JSONEncodingError (JSONCoding.h) before anything
    // is written.
    // what() is the whole message with the path; reason() the cause alone
    // (the system's words, e.g. "No space left on device").
    class WriteError : public std::runtime_error {
    public:
        WriteError(const QString& message, QString reason)
            : std::runtime_error(message.toStdString()), why(std::move(reason)) {}
        const QString& reason() const { return why; }

    private:
        QString why;
    };

    // A file whose names or notes were cut as it was read (NameBound): the
    // files keep them whole until those records are next saved.
    struct CutIn {
        enum class Kind { palette, history, formats };
        QString file;
        size_t hash = 0; // of the bytes read (Seen::hash): the version told of
        Kind kind = Kind::palette;
        QString name; // the palette's, as the library holds it
        NameBound::Cuts cuts;
        bool operator==(const CutIn&) const = default;
    };

    // A palette file a load left out, and why (the log line's reason).
    struct LeftOut {
        QString file;
        QString problem; // empty: whole JSON, but not a palette
        bool operator==(const LeftOut&) const = default;
    };

    // The whole library in one file. Read strictly: any missing key or
    // unreadable element rejects the whole backup ("tokenSets" is optional).
    struct Backup {
        qint64 version = 1; // any integer reads; only 1 is written
        QDateTime exportedAt = QDateTime::currentDateTimeUtc();
        QList<Palette> palettes;
        History history;
        std::vector<ColorFormat> customFormats;
        std::optional<QList<TokenSet>> tokenSets;

        // What of its names and notes was cut (NameBound) is counted in `cuts`, when given.
        static std::optional<Backup> fromJSON(const QJsonValue& value, NameBound::Cuts* cuts = nullptr);
        QJsonObject toJSON() const;
        bool operator==(const Backup&) const = default;
    };

    // Creates the directory and its "palettes" and "tokens" folders; a
    // failure is reported and ignored (later saves into them fail).
    // `library`, when given, is the library the store is for (LibraryIdentity):
    // a folder at the path that does not hold it gets nothing made in it and
    // counts as replaced (folderReplaced()) until that library is there.
    explicit FileStore(QString baseURL, Diagnostics diagnostics = {},
                       std::optional<QUuid> library = std::nullopt);
    FileStore(const FileStore&) = delete;
    FileStore& operator=(const FileStore&) = delete;

    // The user's data folder joined with the bundle identifier; creates nothing.
    static QString defaultBaseURL(const QString& bundleID);

    const QString& baseURL() const { return m_baseURL; }
    // The largest data file the store reads, and so the largest it writes:
    // DataFile::maximumSize unless lowered (tests do, to stay small).
    qint64 maximumFileSize() const { return m_maximumFileSize; }
    void setMaximumFileSizeForTesting(qint64 bytes) { m_maximumFileSize = bytes; }
    QString palettesFolder() const;
    QString tokensFolder() const;
    QString historyPath() const;
    QString formatsPath() const;
    QString palettePath(const QUuid& id) const;
    QString tokenSetPath(const QUuid& id) const;

    // Every readable palette file, by (sortIndex, createdAt), a missing index
    // last. The files are decoded in parallel on the shared thread pool; the
    // result and the problems reported are those of a read one by one. Of two files holding one palette id
    // only one loads: the file named by the id, else the first by file name; the other is reported and left
    // alone.
    // `cut`, when given, hears the files whose names or notes were cut;
    // `leftOut` the files that could not be read as palettes.
    QList<Palette> loadPalettes(QList<CutIn>* cut = nullptr, QList<LeftOut>* leftOut = nullptr) const;
    void save(const Palette& palette) const;
    // Removes the palette's file, and any other file the palette was loaded
    // from (only those are read), when it holds what the store last read or
    // wrote there: the file
    // is renamed to a hidden name beside it, compared, and then removed, or
    // put back when it is another version. A file put back that holds the
    // palette raises ChangedOnDisk (nothing of it removed) for the program to
    // take in again. Files the store never read or wrote as this palette (a
    // sync client's conflict copy of it, a duplicate left out at loading)
    // stay. A palette file that is a link loses the link only. Raises
    // WriteError, with nothing removed, when the palette's file cannot be
    // moved aside (a read-only folder, a folder gone) or changed since and
    // does not read (another program may be writing it: it stays).
    void deletePalette(const QUuid& id) const;

    // The stored history, or an empty one with the default limit.
    History loadHistory(QList<CutIn>* cut = nullptr) const;
    // What is no history file is never written over: whole JSON of another
    // kind, a FIFO or a device is moved aside first; a file that does not
    // read as JSON (another program may still be writing it) stays as it is
    // and the save raises WriteError.
    void save(const History& history) const;

    // --- Files someone else changed

    // What the store last read from or wrote to a file: its stamp and a hash
    // of its bytes (a file put back unchanged under a new stamp, by a sync
    // client, is still the same).
    struct Seen {
        DataFile::Stamp stamp;
        size_t hash = 0;
        bool operator==(const Seen&) const = default;
    };
    using SeenFiles = QHash<QString, Seen>;

    // A save of the library found its file changed since the store last read
    // or wrote it (another computer through a synced folder, another
    // program), or holding this record although the store never read it.
    // Nothing was written; the version found is here, for the program to
    // take in (tookIn) before it saves that file again.
    class ChangedOnDisk : public std::runtime_error {
    public:
        ChangedOnDisk(QString path, Seen seen, std::optional<Palette> palette, std::optional<History> history,
                      std::optional<std::vector<ColorFormat>> formats = std::nullopt)
            : std::runtime_error(("Changed on disk: " + path).toStdString()), file(std::move(path)),
              found(seen), foundPalette(std::move(palette)), foundHistory(std::move(history)),
              foundFormats(std::move(formats)) {}
        const QString& path() const { return file; }
        const Seen& seen() const { return found; }
        const std::optional<Palette>& palette() const { return foundPalette; }
        const std::optional<History>& history() const { return foundHistory; }
        // Every format of the file, those over the template limit included.
        const std::optional<std::vector<ColorFormat>>& formats() const { return foundFormats; }
        // What of the version's names and notes was cut in reading it
        // (NameBound): the user is told when it is taken in.
        const NameBound::Cuts& cuts() const { return cut; }
        void setCuts(const NameBound::Cuts& cuts) { cut = cuts; }

    private:
        QString file;
        Seen found;
        std::optional<Palette> foundPalette;
        std::optional<History> foundHistory;
        std::optional<std::vector<ColorFormat>> foundFormats;
        NameBound::Cuts cut;
    };
    // A save made before the program took in a version found on disk: its
    // record holds what the program has kept aside since. Nothing was written.
    class OutdatedSave : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // How many versions found on disk the program has taken in at the path;
    // a save passes the count it was made at.
    quint64 takenIn(const QString& path) const;
    // The program now holds the version found on disk (or its own merged
    // with it): later saves of the path compare with that version, and saves
    // made before it are outdated.
    void tookIn(const QString& path, const Seen& seen) const;
    // Saves of the library's own files that write over nothing they have not
    // seen. When the file holds what the store last read or wrote there (or
    // nothing), it is saved as save() saves it; when it was changed since
    // and holds this record, ChangedOnDisk is raised; when it holds anything
    // else, a link's target is refused (WriteError) and a plain file moved
    // aside. A palette's file that was a link when its palette was deleted
    // is linked again first. `takenInCount` is takenIn() when the save was
    // made; another count raises OutdatedSave.
    void saveUnlessChanged(const Palette& palette, quint64 takenInCount) const;
    void saveUnlessChanged(const History& history, quint64 takenInCount) const;
    // The custom formats, after the same check of "formats.json"; which
    // entries on disk stay is said at saveCustomFormatsForTesting.
    void saveCustomFormatsUnlessChanged(const std::vector<ColorFormat>& formats,
                                        const std::optional<std::vector<ColorFormat>>& own,
                                        quint64 takenInCount) const;
    // Adds what another store read (at launch, on another thread) to what
    // this one has seen, and the palette files it read under other names.
    void rememberSeen(const SeenFiles& seen, const QHash<QString, QUuid>& otherNames = {}) const;
    // What the store last read from or wrote to the path; nothing when it
    // has done neither.
    std::optional<Seen> seenAt(const QString& path) const;

    // The stored custom formats, or an empty list. A format whose template
    // is over ColorFormat::maximumTemplateBytes is left out (and named in
    // `leftOut`, when given); it stays in the file, which saves keep. Why a
    // file that is there could not be read goes to `unreadable`, when given;
    // a file whose names were cut, to `cut`.
    std::vector<ColorFormat> loadCustomFormats(QStringList* leftOut = nullptr, QString* unreadable = nullptr,
                                               QList<CutIn>* cut = nullptr) const;
    // What the user is told about formats left out for their template's
    // size: "Left out 2 custom formats (A, B) because …".
    static QString customFormatsTooLargeMessage(const QStringList& names);

    // What the library reads at launch: the palettes, the history and the
    // custom formats, each as its own load gives it.
    struct Contents {
        QList<Palette> palettes;
        History history{{}, History::defaultLimit};
        std::vector<ColorFormat> formats;
        // Names of the custom formats left out for their template's size.
        QStringList formatsLeftOut;
        // Why "formats.json" could not be read (it is moved aside at the next
        // formats save); empty when it was read or is missing.
        QString formatsUnreadable;
        // The palette files that could not be read, for the user to be told.
        QList<LeftOut> palettesLeftOut;
        // The files whose names or notes were cut as they were read.
        QList<CutIn> cutIn;
        // What the files read held, for the store that saves them.
        SeenFiles seen;
        // The palette files read under another name than their id's, with
        // that id: a delete of the palette removes them too.
        QHash<QString, QUuid> otherNames;
        // What the start-up sweep kept as records of their own: given by
        // takeInLeftoversOfStoppedSaves(), for the library to tell.
        QList<KeptCopy> keptCopies;
    };
    Contents loadContents() const;
    // Palettes in the order loadPalettes() gives them: by sortIndex, a
    // missing index last, then by their making (CreationOrder::key(), a
    // file without a creation order first among equals); a stable sort.
    static void sortAsLoaded(QList<Palette>& palettes);
    // The formats file written without the check (tests set up a library
    // with it). What is no formats file is never written over, as
    // save(History) says.
    // The entries of the file that the program did not load are written back
    // as they are now, in their places: those left out for their size, and
    // those the user trimmed or added by hand since the load, whatever their
    // size now. Which entries are the program's: with `own` (the entries as
    // the program last read or wrote them), an entry equal to one of them
    // by value, so a hand copy under a loaded id, a format put back by hand
    // after its delete was saved and the twin of a deleted format stay;
    // without it, an entry whose id `formats` has, except an over-size
    // entry beside a loadable one of its id, which stays as read.
    void saveCustomFormatsForTesting(const std::vector<ColorFormat>& formats,
                                     const std::optional<std::vector<ColorFormat>>& own = std::nullopt) const;
    // The list saveCustomFormatsUnlessChanged would write now, read back as formats
    // (those over the template limit included).
    std::vector<ColorFormat> customFormatsAsSaved(const std::vector<ColorFormat>& formats,
                                                  const std::vector<ColorFormat>& own) const;

    // Every readable token-set file, oldest import first.
    QList<TokenSet> loadTokenSets() const;
    void save(const TokenSet& set) const;
    void deleteTokenSet(const QUuid& id) const;

    // Backup operations; defined with the backup, not in FileStore.cpp.
    Backup exportBackup() const;
    QByteArray encode(const Backup& backup) const;
    Backup decodeBackup(const QByteArray& bytes, NameBound::Cuts* cuts = nullptr) const;
    // What a backup import left out so that every file it wrote reads back.
    struct ImportNotes {
        QStringList palettesLeftOut;         // names of palettes too large or too deep to store
        qsizetype historyEntriesLeftOut = 0; // the oldest picks, beyond what a history file holds
        bool customFormatsLeftOut = false;
        bool tokenSetsLeftOut = false;
        // Names of custom formats whose template is over ColorFormat::maximumTemplateBytes.
        QStringList customFormatsTooLarge;
        bool isEmpty() const;
        // What was left out, for the user; empty when nothing was.
        QString message() const;

    private:
        QString unreadableMessage() const;
    };
    // An import is the library's (Library::importBackup), which merges into
    // what it shows and saves as any edit; the store gives it the parts.
    // The parts of a backup an import stores, each part as the import takes
    // it: twin palette ids told apart, and palettes, token sets and formats
    // that would not read back left out (said in `notes`). The history as it is.
    Backup storableParts(const Backup& backup, ImportNotes& notes) const;
    // `stored` with `incoming` merged in as an import merges formats: a
    // format of a stored id takes the first such place, the others follow.
    // Nothing when the list would be too large for its file (said in `notes`).
    std::optional<std::vector<ColorFormat>> mergedFormats(std::vector<ColorFormat> stored,
                                                          const std::vector<ColorFormat>& incoming,
                                                          ImportNotes& notes) const;
    // `stored` with the entries of `incoming` whose ids it lacks, newest
    // first, under a limit that drops none; cut to the newest entries one
    // file holds (the rest counted in `notes`).
    History mergedHistory(const History& stored, const History& incoming, ImportNotes& notes) const;
    // Whether the record, encoded as the store writes it, is small enough for
    // the store's reader (maximumFileSize()).
    bool fitsInAFile(const QByteArray& encoded) const { return fitsInAFile(encoded.size()); }
    bool fitsInAFile(qint64 encodedSize) const { return encodedSize <= m_maximumFileSize; }

    // The store's one writer, for the other files it owns (the backup): the
    // value through JSONCoding::encode, written atomically under the write
    // lock. Raises JSONEncodingError or WriteError.
    void write(const QJsonObject& record, const QString& path) const;
    void write(const QJsonArray& records, const QString& path) const;
    // A file of the program's own beside the library's in the data folder
    // (the recovery file), or elsewhere: written whole and atomically, or
    // removed, through the folder the store holds open (for a path outside
    // it, a handle on the path's folder taken as the act begins), never into
    // another folder put at the path. Without the write lock, so the main
    // thread never waits for a library save. Nothing, or why it failed; a
    // removal of a missing file is no failure.
    std::optional<QString> writeOwnFile(const QString& path, const QByteArray& bytes) const;
    bool removeOwnFile(const QString& path) const;
    // The same file looked for (anything there, a dangling link included),
    // read (within the store's file size limit), and moved aside
    // (DataFile::moveAside) where it cannot be read, the same way.
    bool ownFileThere(const QString& path) const;
    DataFile::ReadResult readOwnFile(const QString& path) const;
    std::optional<QString> moveOwnFileAside(const QString& path) const;
    // Reads a whole JSON file; nothing when it is missing, unreadable or not
    // JSON. Only a regular file within DataFile::maximumSize is read.
    std::optional<QJsonValue> readJSONFile(const QString& path) const;

    // Takes in, and reports, what saves and deletes stopped by a crash or a
    // kill left in the data folder and beside the files its links name.
    // Only the one instance that owns the folder calls it, before it loads.
    // A temporary file of a save that never went in place goes, and so does
    // one holding the bytes of the file beside it, or (in the data folder)
    // no record at all, and one that a save's name (DataFile::NameMark) says
    // it wrote. One that a save's exchange swapped out is the version that
    // save expected to replace when the save's name (or for what earlier
    // versions left, the attribute mark of the file beside) names its hash:
    // the program's own older version, which goes without a word. Any other
    // that reads as another version of the record beside it (another
    // computer's, swapped out when a kill came) is kept as a record of its
    // own: a palette as a copy (NameBound::copyName), picks merged into the
    // history, formats joining the list (a changed one as a copy); it goes
    // once that is on disk. A palette a stopped delete moved aside goes back
    // to its name when that is free, is dropped when the file there now
    // holds the same, and is kept as a copy when it holds another version;
    // a file of that hidden name that is no palette of that id is the
    // user's and stays. Returns the copies kept, for the user to be told
    // (Contents::keptCopies).
    QList<KeptCopy> takeInLeftoversOfStoppedSaves() const;

    // The id of the library the store is for (LibraryIdentity): the one
    // its folder held when the store opened it, the one asked for, or the
    // one claimLibrary() gave it; nothing for a folder without one.
    std::optional<QUuid> libraryID() const;
    // Makes the data folder the library of this run: gives it an id when it
    // has none yet (a new library, or one from before ids). Only the one
    // instance that holds the folder calls it. Nothing when the folder
    // could not take one (reported); it is then known by its place alone.
    std::optional<QUuid> claimLibrary();

    // The data folder as the store holds it open. Every write, exchange,
    // rename and removal of a file in it is made relative to this handle (the
    // folders inside opened from it at each act), so one act happens in one
    // folder whatever is put at its path meanwhile; a palette linked out of
    // the folder is written relative to a handle on the folder of the file
    // the link names, the same way. Opened by the constructor (or by the
    // first act after, when the folder was not there yet), and only on a
    // folder that holds the library the store is for.
    DataFile::Folder folder() const;
    // Why the folder at the data folder's path is not the library the store
    // is for (its folder moved away, and perhaps another put at its path by
    // a sync client); nothing while it is. The library is known by its id
    // (LibraryIdentity), not by its folder: another folder holding the same
    // id (a copy put back, a backup restored, a mount) is the library, and
    // the store reopens its handle on it (reopen()), so each save compares
    // what it finds there as with any file changed elsewhere. Every write
    // and delete of the store refuses while the folder is not the library
    // (WriteError with this reason), before it starts and once its file is
    // in place, and nothing is read from such a folder (loadContents,
    // loadTokenSets and the start-up sweep give nothing): the edit stays
    // pending, so the library gets it once it is back, and a folder put in
    // its place gets none.
    std::optional<QString> folderReplaced() const;
    // Opens the store's handle on the folder now at the data folder's path:
    // from then on every act goes there. For the program once it has found
    // that folder to be its library (a copy of it put in its place); what
    // the store has seen of each file stays as it was, for the next save's
    // look to compare with what that folder holds. Acts under way finish in
    // the folder they began in. False, with nothing changed, when no folder
    // can be opened there.
    bool reopen() const;

    // Sends a message to the diagnostics callback, when there is one.
    void report(const QString& message) const;

    // What a test changes about how a checked save puts its file in place:
    // `withoutExchange` takes the way of a file system that cannot exchange
    // two files (look again, then a plain rename); `beforePlacing` runs once
    // the new version is written and flushed, before it goes in place, with
    // the file it is to replace (what a link names); `afterExchange` once an
    // exchange has put it in place, before what came out is looked at.
    struct PlacingSeams {
        bool withoutExchange = false;
        std::function<void(const QString& target)> beforePlacing;
        std::function<void()> afterExchange;
    };
    void setPlacingSeams(PlacingSeams seams) { m_seams = std::move(seams); }

private:
    // Makes `opened` the store's handle (the folder at the path, judged to be
    // the library through that handle). False, with nothing changed, when it
    // is not open.
    bool hold(DataFile::Folder opened) const;
    // Every format of a readable "formats.json", in the file's order, those
    // over the template limit included; nothing when there is no readable file.
    // `cuts`, when given, hears what of their names was cut as they were
    // read, and `seen` what the file held.
    std::optional<std::vector<ColorFormat>> readCustomFormatFile(QString* problem = nullptr,
                                                                 NameBound::Cuts* cuts = nullptr,
                                                                 Seen* seen = nullptr) const;
    QStringList jsonFiles(const QString& folder) const;
    // `seen`, when given, receives what the bytes read were.
    std::optional<QJsonValue> readJSON(const QString& path, QString* problem, Seen* seen = nullptr) const;
    // Hands each JSON file in the folder, in file-name order, to `take`, which
    // keeps what it can decode and says whether it could; every other file is
    // reported as an unreadable `kind` file.
    void readEach(const QString& folder, const QString& kind,
                  const std::function<bool(const QJsonValue&, const QString& fileName)>& take) const;
    void reportUnreadable(const QString& kind, const QString& path, const QString& problem) const;
    void writeBytes(const QByteArray& bytes, const QString& path,
                    const std::function<bool(const QJsonValue&)>& keepsReadable = {}) const;
    // writeBytes with the write lock held by the caller.
    void writeBytesLocked(const QByteArray& bytes, const QString& path,
                          const std::function<bool(const QJsonValue&)>& keepsReadable) const;
    // The one place where a file of the library goes in place. Unchecked, it
    // replaces whatever is there. Checked, it replaces only what the store
    // last read or wrote at the path (or nothing): false, with nothing
    // written, when another version is there by the time it would go in.
    bool place(const QByteArray& bytes, const QString& path, bool checked) const;
    // Whether the file `name` in `folder` is what the store last read or wrote at `path`.
    bool holdsSeen(const QString& path, const DataFile::Folder& folder, const QString& name) const;
    // The one place where a file of the library is removed (see
    // deletePalette): another version of the palette found there instead
    // comes back, when it holds the palette. A file that cannot be moved
    // aside raises WriteError and stays.
    std::optional<ChangedOnDisk> removeChecked(const QString& path, const QUuid& id) const;
    // What one run of the start-up sweep keeps, and the palette names its
    // copies must not take (read when the first copy is made).
    struct Sweep {
        QList<KeptCopy> kept;
        std::optional<QStringList> paletteNames;
    };
    // The start-up sweep's look at a leftover beside the file `beside` of
    // `folder` (see takeInLeftoversOfStoppedSaves): true when it may go.
    bool settleLeftover(const DataFile::Folder& folder, const QString& leftover,
                        const std::optional<DataFile::NameMark>& mark, const QString& beside,
                        const QString& savedName, bool palettes, bool ourFolder, Sweep& sweep) const;
    void settleInterruptedDelete(const DataFile::Folder& folder, const QString& hidden, const QString& beside,
                                 const QString& savedName, Sweep& sweep) const;
    // Writes the version found as a palette of its own; false when it could not be written.
    bool keepAsCopy(const Palette& theirs, const QByteArray& bytes, const QString& leftover,
                    Sweep& sweep) const;
    bool mergeHistoryLeftover(const History& theirs, const QString& leftover) const;
    bool mergeFormatsLeftover(const QJsonArray& theirs, const QString& leftover, Sweep& sweep) const;
    // The records saveCustomFormatsUnlessChanged writes; read with the write lock held.
    QJsonArray customFormatRecords(const std::vector<ColorFormat>& formats,
                                   const std::optional<std::vector<ColorFormat>>& own) const;
    // What stands at the path where a history or formats save would go:
    // something that is no file to write over (a FIFO, a device, a link
    // loop) or whole JSON that is no record of the kind is moved aside; a
    // regular file that does not read as JSON is left as it is and the save
    // refused (refuseUnreadable).
    void moveAsideIfUnreadable(const QString& path,
                               const std::function<bool(const QJsonValue&)>& isReadable) const;
    void moveAsideUnread(const QString& path) const;
    // A file at the path that does not read (`problem` says why) may be
    // another program's, written in pieces and not whole yet: it is never
    // renamed away (that program's remaining bytes would follow it) nor
    // written over. Raises WriteError; the save is tried again later, when
    // the file is read again.
    [[noreturn]] void refuseUnreadable(const QString& path, const QString& problem) const;
    void noteSeen(const QString& path, const DataFile::Stamp& stamp, const QByteArray& bytes) const;
    void noteSeen(const QString& path, const Seen& seen) const;
    struct Found {
        std::optional<QByteArray> bytes; // nothing when the file could not be read
        Seen seen;
        QString problem; // why it could not be read
    };
    // What is at the path, when it is not what the store last read or wrote
    // there; nothing when that is unchanged or no regular file is there.
    std::optional<Found> changedSinceSeen(const QString& path) const;
    // Checks the count and what is at the path before a save. `asThisRecord`
    // gives the changed file's JSON as another version of the record being
    // saved, which is then raised, or nothing when it is something else.
    using OtherVersion =
        std::function<std::optional<ChangedOnDisk>(const QJsonValue& json, const Seen& seen)>;
    void checkBeforeSaving(const QString& path, quint64 takenInCount, const QString& what,
                           const OtherVersion& asThisRecord) const;
    // A checked save: the check before writing, the record's bytes, the
    // checked placing, again while another version lands as it goes in.
    void saveChecked(const QString& path, quint64 takenInCount, const QString& what,
                     const OtherVersion& asThisRecord, const std::function<QByteArray()>& bytes,
                     const std::function<bool(const QJsonValue&)>& keepsReadable) const;

    // A file's place for an act: the folder held open and its name there
    // (FileStoreFolder.cpp). In the data folder, relative to the store's
    // handle; elsewhere (a backup), a handle on the path's folder as it is now.
    struct At {
        DataFile::Folder folder;
        QString name;
    };
    At at(const QString& path) const;
    bool isInDataFolder(const QString& path) const;
    // Raises WriteError when folderReplaced() says why.
    void refuseIfFolderReplaced(const QString& path) const;

    QString m_baseURL;
    // The data folder held open (folder()); guarded by m_folderMutex, which
    // is held only to copy or replace it, never across an act.
    mutable std::mutex m_folderMutex;
    mutable DataFile::Folder m_folder;
    // The library's id (libraryID()); guarded by m_folderMutex.
    mutable std::optional<QUuid> m_libraryID;
    Diagnostics m_diagnostics;
    PlacingSeams m_seams;
    qint64 m_maximumFileSize;
    mutable std::mutex m_writeMutex;
    // Guards the three below; taken after m_writeMutex when both are held.
    mutable std::mutex m_seenMutex;
    mutable SeenFiles m_seen;
    mutable QHash<QString, quint64> m_takenIn;
    // What the link at a deleted palette's path named, so that the palette
    // comes back (an undo) through the link rather than as a plain file.
    mutable QHash<QUuid, QByteArray> m_deletedLinks;
    // Palette files loaded under another name than their id's (guarded by m_seenMutex).
    mutable QHash<QString, QUuid> m_otherNames;
};

} // namespace tessik
