#pragma once

// The library controller: the user's palettes, the pick history and the
// custom copy formats while the application runs, and the only way the rest
// of the application changes them. Every user edit is one named undo step of
// the library's own undo manager; changed files are written 0.4 s after the
// last change (2 s after the first at the latest), per top-level palette, by
// one writer thread, so the interface never waits on the disk while the user
// edits. A file whose earlier write still waits is written once, from the
// newest snapshot. The writing, and taking in what was found changed on
// disk, is LibraryDisk's. Main thread only.

#include "Formats/ColorFormat.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/UndoManager.h"
#include "Palettes/FileStore.h"
#include "Palettes/History.h"
#include "Palettes/Palette.h"
#include "State/LibraryDisk.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace tessik {

class Library final : public QObject {
    Q_OBJECT
public:
    // The failure of a palette import; what() is the text shown to the user.
    class ImportError : public std::exception {
    public:
        // notTokensOrPalette: JSON that holds no colour token and is no
        // palette tree; damagedPalette: a palette tree with a value that does
        // not read; notUTF8: text in no encoding it declares, nor UTF-8;
        // writtenNotRead: a kind of file the exports write; incompleteJSON:
        // JSON that ends before it is whole; invalidJSON: other broken JSON.
        enum class Kind {
            unreadable,
            noColors,
            tooLarge,
            notTokensOrPalette,
            damagedPalette,
            notUTF8,
            writtenNotRead,
            incompleteJSON,
            invalidJSON
        };
        // `note`, when given, follows the description (what the reader left
        // out); `detail` goes inside it (where the file goes wrong, its kind).
        ImportError(Kind kind, QString fileName, QString note = {}, QString detail = {});
        const QString& fileName() const { return name; }
        QString errorDescription() const;
        const char* what() const noexcept override { return text.constData(); }
        Kind kindForTesting() const { return which; }

    private:
        Kind which;
        QString name;
        QString extra;
        QString detail;
        QByteArray text;
    };

    // The once-per-user mark that the built-in palette was offered (the user
    // default "seededSevrantaPalette"). Start-up points both at the
    // preferences; left unset, the palette counts as offered already.
    struct StarterFlag {
        std::function<bool()> isSet;
        std::function<void()> set;
    };

    // What the library takes from its surroundings. Unset members get the
    // system clock and a timer on the event loop.
    struct Services {
        Clock* clock = nullptr;
        std::unique_ptr<DebounceTimer> flushTimer;
        StarterFlag starterFlag;
        // The store's contents when they were already read (at launch, on
        // another thread); read from the store when absent.
        std::optional<FileStore::Contents> contents;
        // Set when the contents are still being read elsewhere: the library
        // starts empty and takes them later through an adoption.
        bool contentsFollow = false;
        // Runs one slice of a gradual adoption later (adoptInSlices); unset:
        // on a later turn of the event loop. Tests hold the slices with it.
        std::function<void(std::function<void()>)> nextSlice;
    };

    static constexpr int flushDelayMilliseconds = 400;
    // However long a stream of edits goes on, what changed first is handed
    // to the writer this long after it: a quiet period alone would starve
    // under a plug-in or script that edits every tenth of a second. It is on
    // disk once the write of that file already under way (if any) and its
    // own have run, behind the waiting writes of other files.
    static constexpr int flushDeadlineMilliseconds = 2000;
    static constexpr qint64 coalesceWindowMilliseconds = 1000;
    // A write that failed is tried again after this long, then after twice
    // as long each time it fails again, up to the maximum, as well as with
    // the next change and at quitting: what waited lands once the cause is
    // gone (a link's target back, room on the disk) without another edit.
    static constexpr int retryDelayMilliseconds = 5000;
    static constexpr int maximumRetryDelayMilliseconds = 60000;

    // A record kept beside another version of itself (KeptCopy.h).
    using KeptCopy = tessik::KeptCopy;

    // Loads the palettes, the history (with the given limit) and the custom
    // formats, offers the built-in palette once and turns legacy token sets
    // into linked palettes. Never fails. The store must outlive the library.
    Library(FileStore& store, int historyLimit, Services services, QObject* parent = nullptr);
    Library(FileStore& store, int historyLimit, QObject* parent = nullptr);
    // Writes what is still pending and waits until it is on disk.
    ~Library() override;

    FileStore& store() const { return fileStore; }
    const QList<Palette>& palettes() const { return palettesList; }
    const History& history() const { return pickHistory; }
    const std::vector<ColorFormat>& customFormats() const { return formats; }
    // Names of the custom formats that reading the library left out for the
    // size of their template; they stay in the file as they are.
    const QStringList& customFormatsLeftOut() const { return formatsLeftOut; }
    // The files read at launch whose names or notes were cut to the length
    // they may have (NameBound).
    const QList<FileStore::CutIn>& cutAtLaunch() const { return cutAtLoad; }
    // Why "formats.json" could not be read at launch; empty when it was.
    const QString& customFormatsUnreadable() const { return formatsUnreadable; }
    // The palette files the launch could not read: they are not in the library.
    const QList<FileStore::LeftOut>& paletteFilesLeftOut() const { return palettesLeftOut; }
    UndoManager& undoManager() { return undo; }
    // Some palette, the history or the custom formats still wait to be written.
    bool hasPendingSaves() const;
    // Writes handed to the writer thread are not all on disk yet.
    bool isWriting() const;
    // Everything the library shows is on disk: nothing waits to be written,
    // failed, or is being written. After flush() false means some file
    // could not be written.
    bool everyEditIsOnDisk() const { return !hasPendingSaves() && !isWriting(); }
    // What the library shows that is not on disk, as a backup: the palettes
    // whose save is pending or under way, the history when it is (else no
    // entries and a limit of 0) and the custom formats when they are (else
    // none). Merged back with restoreUnsaved().
    FileStore::Backup unsavedEdits() const;
    // Runs after every write that was refused or landed, before
    // fileWriteFailed and fileWritten are sent: what keeps unsavedEdits()
    // for a crash follows the disk there.
    void setUnsavedKeeper(std::function<void(bool refused)> keep);

    // --- Contents that arrive after the launch

    // False from a construction whose contents follow until an adoption has
    // taken them and performed everything that waited for them.
    bool isLoaded() const { return contentsLoaded; }
    // Whether adoptInSlices() has begun and not yet finished.
    bool isAdopting() const { return adopting; }
    // Takes the contents read elsewhere and does what loading does (the
    // built-in palette, legacy token sets), then performs, in order, every
    // edit made and every action queued meanwhile. Only the first call counts.
    void adoptForTesting(FileStore::Contents contents);
    // The same, spread over turns of the event loop so that none of them
    // stalls the interface: the contents go in at once, the change signals
    // (which the views rebuild on) follow one a turn, then the queued edits
    // and actions one a turn, in order. Edits and actions that come meanwhile
    // wait behind them; isLoaded() turns true and loaded() is emitted when
    // the last has run.
    void adoptInSlices(FileStore::Contents contents);
    // Performs what is left of an adoption in slices now (quitting).
    void finishAdoption();
    // Runs `action` at once when the contents are loaded, else right after
    // an adoption has taken them, in the order of the calls.
    void whenLoaded(std::function<void()> action);

    // --- Loading and saving

    // Writes what is pending, then replaces the lists by what the store holds
    // now and forgets every undo step. What could not be written stays as the
    // library has it (and stays pending): the disk does not hold it.
    // Call once the contents are loaded.
    void reloadFromStoreForTesting();
    // The whole library as a backup: the files on disk, with the library's
    // own version of whatever could not be written, so the backup holds what
    // the library shows. Flushes first.
    FileStore::Backup backup();
    // Merges a backup into the library (not into the files behind it) and
    // writes what changed: the backup's palettes replace those of their ids
    // or are added, its formats likewise, its picks join the history, its
    // token sets become linked palettes; nothing is deleted. What cannot be
    // written stays in the library, pending, like any edit. Forgets every
    // undo step. Raises when a token set cannot be written, before anything
    // changes. Call once the contents are loaded.
    FileStore::ImportNotes importBackup(const FileStore::Backup& backup);
    // Merges what an earlier run could not write (unsavedEdits()) back in as
    // an import does, and writes it; then sends unsavedRestored().
    void restoreUnsaved(const FileStore::Backup& unsaved);
    // Writes every pending palette, a changed history and unsaved formats now
    // and waits until they, and every earlier write, are on disk: for quitting
    // and for whatever reads the files next. Whatever fails to be written is
    // logged and stays pending for the next try.
    void flush();
    // Waits until every write already handed to the writer thread is on
    // disk, and takes back what failed; starts no new write.
    void waitForWritesForTesting();

    bool hasStarterPalette() const;
    void restoreStarterPalette(const Palette& palette);
    void setHistoryLimit(int limit);
    void saveCustomFormat(const ColorFormat& format);
    void deleteCustomFormat(const QString& id);
    // Removes the first format equal to this one: of two entries that share
    // an id (made by hand) the other stays. Saves the list.
    void deleteCustomFormat(const ColorFormat& format);

    // --- Lookups

    std::optional<Palette> palette(const QUuid& id) const;
    std::optional<Palette> rootPalette(const QUuid& containing) const;
    ColorFormat format(const QString& id) const;

    // --- Transactions

    // Runs the body as part of one undo step named after the outermost
    // transaction; nested names and keys are ignored. Successive steps with
    // the same key less than 1.0 s apart fold into the first. A body that
    // throws still closes its transaction (what it changed stays, as a step)
    // and the exception goes on to the caller.
    template <class Body>
    std::invoke_result_t<Body&> transaction(const QString& name, const std::optional<QString>& coalesce,
                                            Body&& body) {
        openTransaction(name, coalesce);
        const TransactionCloser closer{*this};
        return body();
    }
    template <class Body> std::invoke_result_t<Body&> transaction(const QString& name, Body&& body) {
        return transaction(name, std::nullopt, std::forward<Body>(body));
    }

    // Whether two versions of a palette are equal; cheap for one an edit
    // did not touch.
    static bool samePalette(const Palette& a, const Palette& b);

    // "Move Color" for one, "Move 3 Colors" otherwise (zero included).
    static QString stepName(const QString& verb, qsizetype count, const QString& singular,
                            const QString& plural);

    // --- History

    void recordPick(const ColorValue& color);
    void nameLatestHistoryEntry(const ColorValue& color, const QString& name);
    void removeFromHistory(const QUuid& id);
    void clearHistory();

    // --- Swatches

    Swatch addSwatch(const ColorValue& color, const QString& name, const QUuid& to);
    void updateSwatch(const QUuid& swatch, const QUuid& in, const QString& undoName,
                      const std::function<void(Swatch&)>& change);
    void removeSwatch(const QUuid& swatch, const QUuid& from);
    void moveSwatches(const QList<QUuid>& ids, const QUuid& in, const std::optional<QUuid>& before);

    // --- Palettes

    // A new empty palette at the end of the library, or of the parent's
    // sub-palettes. A parent already maximumPaletteDepth levels down gets no
    // sub-palette (it could be written but never read back): nothing changes
    // and the returned palette has a null id.
    Palette addPalette(const QString& name, const std::optional<QUuid>& parent = std::nullopt);
    // Whether addPalette would make a sub-palette of that palette.
    bool canAddSubPalette(const QUuid& parent) const;
    // Why a sub-palette cannot be made, for a disabled menu item or an alert.
    static QString subPaletteDepthMessage();
    // Appends a top-level palette. Like every edit of a tree, it is refused
    // (logged, nothing changes) when the result would be deeper than the
    // readers take.
    void insert(const Palette& palette, const QString& undoName);
    void updatePalette(const QUuid& id, const QString& undoName, const std::optional<QString>& coalesce,
                       const std::function<void(Palette&)>& change);
    void deletePalette(const QUuid& id);
    // The same; `done` runs on the main thread once the delete is done with:
    // for a top-level palette when its file's removal has been taken back
    // from the writer (behind any write already under way), with the
    // system's reason when the disk refused it (the palette is then back in
    // the library), else empty; for a sub-palette, or an id of no palette,
    // at once. Nothing waits meanwhile.
    void deletePalette(const QUuid& id, std::function<void(const QString& refused)> done);
    // Offsets outside the list are ignored; a destination outside 0...count
    // makes the move a no-op.
    void movePalettes(const QList<qsizetype>& fromOffsets, qsizetype toOffset);
    void moveChildren(const QUuid& of, const QList<qsizetype>& fromOffsets, qsizetype toOffset);

    QString uniquePaletteName(const QString& name) const;
    static QString uniqueName(const QString& name, const QStringList& among);

    // --- Import and linked palettes

    // What reading a file for an import gave, before the library takes it
    // in: the file is read, decoded and parsed and its names bounded here,
    // which for a large file takes seconds, while what needs the library
    // (its names, its links, the undo step) is left to adoptImport().
    struct ImportReading {
        QString path;     // absolute and clean, as linked palettes keep it
        QString fileName; // as the user is told of it
        // A palette written by the "Tessik JSON" export (under fresh ids,
        // linked to nothing); otherwise design tokens linked to the file.
        bool ownPalette = false;
        // Named after the file (design tokens) or as it was exported.
        std::optional<Palette> palette;
        // The palette as the store would write it, and of that its own
        // fields without swatches and sub-palettes: what its name and dates
        // add, which change as it comes in. None: it cannot be written.
        std::optional<qint64> encodedSize;
        qint64 ownFieldsSize = 0;
        QString leftOut;      // what the reader left out, in sentences for the user
        NameBound::Cuts cuts; // names and notes cut to the length they may have
        std::optional<ImportError> error;
        bool stopped = false; // `stop` said so before the reading was done
    };
    // As an import reads the file (designTokens: as a linked palette's
    // reload reads it, design tokens only). Touches nothing of the library,
    // so it runs on any thread; `stop`, when given, is asked between the
    // steps (reading, decoding, parsing, bounding, measuring). Never throws.
    enum class ReadAs { import, designTokens };
    static ImportReading readImport(const QString& path, ReadAs as = ReadAs::import,
                                    const std::function<bool()>& stop = {});
    // Takes in what readImport() read: a new palette, or the colours of the
    // palette already linked to the file (a reload; a linked file that now
    // holds our own JSON gives none). Throws ImportError.
    Palette adoptImport(ImportReading reading, QString* leftOut = nullptr, NameBound::Cuts* cuts = nullptr);

    // Imports a CSS or design-token file as a new linked palette, or reloads
    // the palette already linked to that path. A palette written by the
    // "Tessik JSON" export comes back whole as a new palette under fresh ids,
    // linked to nothing. Throws ImportError. `leftOut`, when given, receives
    // what the reader had to leave out of an import that went ahead, in
    // sentences for the user (empty when nothing was); `cuts` what of its
    // names and notes was too long and was cut (NameBound). Reads the file
    // on the calling thread: readImport() and adoptImport() in one (the
    // program reads off the main thread, AppState::importPalettes).
    Palette importPaletteForTesting(const QString& path, QString* leftOut = nullptr,
                                    NameBound::Cuts* cuts = nullptr);
    // Reads the linked palette's file again, on the calling thread, and
    // takes its colours. False, with nothing changed, for a palette that is
    // not linked and a file that gives no colours.
    bool reloadLinkedPaletteForTesting(const QUuid& id);
    // The same with the file already read (readImport() as designTokens or
    // as an import of design tokens).
    bool adoptReload(const QUuid& id, const ImportReading& reading);
    // The file a linked palette reads from; none for a palette that is not
    // linked (or no top-level palette).
    std::optional<QString> linkedSource(const QUuid& id) const;

signals:
    // Once, when an adoption has taken contents that followed the construction.
    void loaded();
    // What an earlier run could not write was merged back in (its picks
    // among them).
    void unsavedRestored();
    void palettesChanged();
    void historyChanged();
    void customFormatsChanged();
    // A library file (a palette's, the history or the custom formats) could
    // not be written; `reason` is the system's, e.g. "No space left on
    // device". What failed stays pending and is tried again with the next
    // flush. Sent from the main thread once the writer reports it.
    void fileWriteFailed(const QString& file, const QString& reason);
    // A library file was written, or a palette's file deleted.
    void fileWritten(const QString& file);
    // Palettes whose files were changed on disk (by another computer through
    // a synced folder, by another program) while the program had unsaved
    // changes to them: each now holds the version on disk, and the program's
    // own version became a new palette. Once for all the writes taken back
    // together.
    void keptBothVersions(const QList<tessik::Library::KeptCopy>& copies);
    // A version found on disk and taken in (a palette, the history, the formats)
    // held names or notes longer than they may be: they were cut; the file
    // keeps them whole until it is next written.
    void textCutInTakenInFile(const tessik::FileStore::CutIn& cut);
    // A palette's file could not be deleted (its folder read-only or gone):
    // the palette is back in the library. `reason` is the system's.
    void paletteDeleteFailed(const QUuid& id, const QString& name, const QString& reason);

private:
    // Writes the lists and takes in what it finds on disk in their place.
    friend class LibraryDisk;

    struct Snapshot {
        QList<Palette> palettes;
        QList<Swatch> history;
    };
    struct Step {
        std::optional<QList<Palette>> palettes;
        // The step of an insert on its own: the palette put back at the end,
        // or taken off again by its id; neither copies the palette list.
        std::optional<Palette> append;
        std::optional<QUuid> takeAppended;
        // The step of an edit of one top-level palette on its own: that
        // palette put back as it was, found by its id (or at `rootAt` when
        // it is gone); nor does it copy the palette list.
        std::optional<Palette> root;
        qsizetype rootAt = 0;
        struct Put {
            // The pick that followed it among those that stayed, where it
            // goes back; none: after all of them.
            QUuid before;
            Swatch entry;
        };
        QList<Put> put;
        QSet<QUuid> take;
    };
    struct LastEdit {
        QString key;
        QDateTime at;
        // The step the run's edits fold into, which takes in what a later
        // edit changed beside what it puts back already.
        std::weak_ptr<Step> step;
    };
    struct TransactionCloser {
        Library& library;
        ~TransactionCloser() { library.closeTransaction(); }
    };

    // Until the contents are in, an edit is kept for then: made on the empty
    // lists it would be lost, or write over the files still being read.
    // True when `edit` was kept (the caller returns).
    bool deferredUntilLoaded(std::function<void()> edit);
    // One step of an adoption in slices; false when none was left.
    bool runAdoptionSlice();
    void scheduleAdoptionSlice();
    void takeContents(FileStore::Contents contents, int historyLimit);
    // samePalette() for each of two lists, in order.
    static bool samePalettes(const QList<Palette>& a, const QList<Palette>& b);
    void insertSwatch(const Swatch& swatch, const QUuid& to);
    // insert() for a palette whose names and notes are already held to
    // NameBound's rule (an import bounds them while it is read, off the main
    // thread): a look at each of 200,000 notes would hold the main thread.
    void insertHeld(Palette palette, const QString& undoName);
    Palette addPalette(const QString& name, const std::optional<QUuid>& parent, const QUuid& id,
                       const QDateTime& at);

    void openTransaction(const QString& name, const std::optional<QString>& coalesce);
    void closeTransaction();
    void commit(const Snapshot& before, const QString& name, const std::optional<QString>& coalesce);
    // Registers the step of an edit, or folds it into the one before it.
    void registerEdit(const Step& step, const QString& name, const std::optional<QString>& coalesce);
    std::shared_ptr<Step> registerStep(const Step& step, const QString& name);
    // Makes `earlier` undo what `later` would have undone too.
    void fold(Step& earlier, const Step& later) const;
    static QList<Step::Put> takenPicks(const QList<Swatch>& entries,
                                       const std::function<bool(const QUuid&)>& taken);
    Step apply(const Step& step);

    // Reads and sets the once-per-user mark; true when the built-in palette
    // is still to be offered.
    bool shouldSeedStarterPalette();
    void migrateTokenSets();
    void markDirty(const QUuid& id);
    void markHistoryDirty();
    void writeCustomFormats();
    void removePaletteFile(const Palette& palette);
    // The palette with its place among those made within the same second.
    static Palette inCreationOrder(Palette palette);

    std::optional<qsizetype> rootIndex(const QUuid& containing) const;
    // Applies `change` to the palette `target` within the top-level palette
    // at `index`; false when the edit was refused.
    bool changeRoot(qsizetype index, const QUuid& target, const std::function<void(Palette&)>& change);
    // changeRoot() as one undo step; on its own (outside a transaction) the
    // step holds only the palette edited.
    void editRoot(const QString& undoName, const std::optional<QString>& coalesce, qsizetype index,
                  const QUuid& target, const std::function<void(Palette&)>& change);
    void setPalettes(QList<Palette> palettes);
    void setHistory(History history);
    QDateTime now() const { return clock->now(); }

    FileStore& fileStore;
    bool contentsLoaded = true;
    std::deque<std::function<void()>> afterLoad;
    // An adoption in slices: the contents are in, the rest follows.
    bool adopting = false;
    int adoptionStep = 0;
    bool adoptionSlicePending = false;
    // Inside a slice: what it calls on the library is done at once.
    int adoptionWork = 0;
    std::function<void(std::function<void()>)> nextSlice;
    Clock* clock;
    StarterFlag starterFlag;

    QList<Palette> palettesList;
    History pickHistory;
    std::vector<ColorFormat> formats;
    QStringList formatsLeftOut;
    QList<FileStore::CutIn> cutAtLoad;
    QString formatsUnreadable;
    QList<FileStore::LeftOut> palettesLeftOut;

    UndoManager undo;
    int transactionDepth = 0;
    std::optional<Snapshot> transactionBefore;
    QString transactionName;
    std::optional<QString> transactionCoalesce;
    std::optional<LastEdit> lastEdit;

    // Last, so that it goes first: its writer thread ends before anything it
    // reports to.
    std::unique_ptr<LibraryDisk> disk;
};

} // namespace tessik
