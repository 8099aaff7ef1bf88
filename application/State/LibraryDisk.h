#pragma once

// The library's life on disk: every write and every removal of a library file
// (palettes, the pick history, the custom formats) passes here. Edits mark
// what changed; the files are handed to one writer thread 0.4 s after the
// last change (2 s after the first at the latest), tried again after a
// failure, and a file found changed elsewhere is taken in here. The lists
// themselves stay the library's; this class reads them at write time and,
// when taking in, changes them as the library would. Main thread only,
// except where a member says otherwise.

#include "Formats/ColorFormat.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Palettes/FileStore.h"
#include "Palettes/History.h"
#include "Palettes/KeptCopy.h"
#include "Palettes/Palette.h"
#include "Palettes/SaveQueue.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace tessik {

class Library;

class LibraryDisk final {
public:
    // `library` owns this and outlives it; its lists are what gets written.
    LibraryDisk(Library& library, FileStore& store, Clock& clock, std::unique_ptr<DebounceTimer> flushTimer);
    ~LibraryDisk();
    LibraryDisk(const LibraryDisk&) = delete;
    LibraryDisk& operator=(const LibraryDisk&) = delete;

    // --- What waits to be written

    // The palette (top-level) changed: its file is written soon.
    void markDirty(const QUuid& id);
    void markHistoryDirty();
    // The custom formats are handed to the writer now.
    void writeCustomFormats();
    // The palette's file goes, after any write of it under way; a save still
    // waiting is dropped. When the file cannot go, the user is told, and
    // with `restore` `palette` (as it was taken out of the list, at `index`)
    // comes back. `done` hears the outcome once it is taken back: the
    // system's reason when the file could not go, else empty (also when a
    // later write of the file took the delete's place).
    void removePaletteFile(const QUuid& id, const std::optional<Palette>& palette = std::nullopt,
                           qsizetype index = -1, bool restore = true,
                           std::function<void(const QString& refused)> done = {});
    bool areFormatsDirty() const { return formatsDirty; }
    bool hasPendingSaves() const;
    // Writes handed to the writer thread are not all on disk yet.
    bool isWriting() const;

    // --- Writing

    // Hands every pending palette, a changed history and unsaved formats to
    // the writer thread, without waiting.
    void startWrites();
    // Writes what is pending and waits until it, and every earlier write, is
    // on disk, taking in what was found changed on disk meanwhile.
    void flush();
    // Waits until every write already handed to the writer thread is on
    // disk, and takes back what failed; starts no new write.
    void waitForWrites();
    // The last flush before the library goes: no retry stays set, and the
    // writer thread has ended when this returns.
    void close();

    // --- What the library shows that is not on disk

    // Lays what could not be written over lists read from the disk: the
    // library's own version of every palette whose save is pending (in place
    // of the one read, or put where the load order puts it) and its history
    // when that is unsaved.
    void layUnsavedOver(QList<Palette>& palettes, History& history) const;
    FileStore::Backup unsavedEdits() const;
    // The custom formats as a file written now would hold them.
    std::vector<ColorFormat> customFormatsAsSaved() const;

    // Runs after every write that was refused or landed, before the
    // library's listeners hear of it: what keeps the edits not on disk for
    // a crash (the recovery file) follows the disk there.
    void setKeeper(std::function<void(bool refused)> keep) { keeper = std::move(keep); }

    // --- Reading

    // The custom formats were read from the file: they are its entries the
    // program answers for.
    void readCustomFormats(const std::vector<ColorFormat>& formats);
    // A token set's file that goes once the given palette file is written
    // (or deleted), so a launch cut short converts the set again.
    void awaitPaletteOfTokenSet(const QString& paletteFile, const QUuid& tokenSet);

private:
    // What a write found instead of writing (set on the writer thread, read
    // on the main thread once its outcome is taken back).
    struct FoundOnDisk {
        std::optional<FileStore::ChangedOnDisk> changed;
        bool outdated = false;
    };
    // Runs a store write on the writer thread; a write error goes on as the
    // system's reason alone, and what it found on disk into `found`.
    static void saving(const std::function<void()>& write, FoundOnDisk* found = nullptr);
    void deliverOutcomes();
    void scheduleFlush();
    // After a failed write: the next flush comes within the retry delay.
    void retryLater();
    void wroteFile(const QString& file);
    void refused(const QString& file, const QString& why);
    // A write of the file goes to the writer: counted in flight until its
    // outcome (or that of a later write of the file) comes back.
    quint64 handedOver(const QString& file);
    void landed(const QString& file, quint64 write);
    // Tells whoever waits for a removal of `file` handed over as write
    // `upTo` or before how a write of it from then on ended: `refused` is the
    // system's reason, or empty.
    void answerDeleteWaiters(const QString& file, quint64 upTo, const QString& refused);
    // Hands a checked save of `file` to the writer; `what` names it in the
    // log. A version found on disk goes to `takeIn`; a refusal calls
    // `keepPending`, so the next flush tries again.
    void postCheckedSave(const QString& file, const QString& what, std::function<void()> save,
                         std::function<void(const FileStore::ChangedOnDisk&)> takeIn,
                         std::function<void()> keepPending);
    // What a palette's save that found another version on disk made of its
    // own version, on the writer thread: whether the two are the same, and
    // if not, the copy (fresh ids) that keeps the program's version.
    struct KeptBeside {
        bool same = false;
        Palette copy;
    };
    // A file changed on disk while the program had unsaved changes to it:
    // the palette takes in the version on disk and the program's own (what
    // `saved` holds, as `beside` copied it) becomes a copy (NameBound::copyName);
    // the history takes in the picks on disk.
    void takeInPalette(const QUuid& id, const FileStore::ChangedOnDisk& changed, const Palette& saved,
                       const KeptBeside& beside);
    void takeInHistory(const FileStore::ChangedOnDisk& changed);
    // The custom formats: each format as one side changed it; where both
    // changed one, the version on disk keeps its place and the program's
    // becomes a copy (joinFormats).
    void takeInFormats(const FileStore::ChangedOnDisk& changed);
    // A delete found the palette's file changed on disk: the file stayed,
    // and the palette comes back as that version.
    void keepUndeletedPalette(const QUuid& id, const std::optional<Palette>& palette, qsizetype index,
                              bool restore, const QString& why);
    void keepDeletedPalette(const QUuid& id, const FileStore::ChangedOnDisk& changed);
    // Whether that version was taken in already; otherwise the store is told
    // that it is now.
    bool alreadyTakenIn(const FileStore::ChangedOnDisk& changed);
    // Tells of what reading the version taken in cut, if anything.
    void tellCut(const FileStore::ChangedOnDisk& changed, FileStore::CutIn::Kind kind,
                 const QString& name = {});
    // Whether that version was taken in already, without telling the store.
    bool wasTakenIn(const FileStore::ChangedOnDisk& changed) const;

    Library& library;
    FileStore& fileStore;
    Clock& clock;
    std::unique_ptr<DebounceTimer> flushTimer;

    QSet<QUuid> pendingPaletteSaves;
    bool historyDirty = false;
    bool formatsDirty = false; // a formats write failed and waits for the next flush
    // The custom formats as the program last read or wrote them: the
    // entries of the file that are its own (each save replaces them by the
    // list; every other entry is the user's and stays). Formats writes read
    // and set it on the writer thread.
    std::vector<ColorFormat> formatsOwn;
    mutable std::mutex formatsOwnMutex;
    // Token-set files whose linked palette is not on disk yet, by the
    // palette's file.
    QHash<QString, QUuid> tokenSetsAwaitingPalette;
    int retryDelay;
    // The version of each file last taken in from disk.
    QHash<QString, FileStore::Seen> versionsTakenIn;
    bool tookInFromDisk = false;                 // during a flush round
    QList<KeptCopy> keptCopies;                  // for the next keptBothVersions
    std::optional<QDateTime> firstUnsavedChange; // since the last flush
    std::function<void(bool refused)> keeper;
    // The files whose newest write is with the writer, and that write.
    QHash<QString, quint64> inFlight;
    // Who waits for the removal of a file to be taken back, by the file,
    // with the number of the removal's write.
    struct DeleteWaiter {
        quint64 write = 0;
        std::function<void(const QString& refused)> tell;
    };
    QHash<QString, QList<DeleteWaiter>> deleteWaiters;
    quint64 lastWrite = 0;

    // Last, so that it goes first: its thread ends before anything it reports to.
    std::unique_ptr<SaveQueue> writer;
};

} // namespace tessik
