// The library's contents coming in and going out whole: the launch's load,
// an adoption of contents read elsewhere, a reload from the store, backups,
// the built-in palette and legacy token sets; and the hand-over to the disk.

#include "Library.h"

#include "Palettes/CreationOrder.h"

#include "Palettes/SevrantaPalette.h"
#include "Tokens/TokenImporter.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace tessik {

namespace {

QString starterName() {
    return QString::fromUtf8(SevrantaPalette::name.data(), qsizetype(SevrantaPalette::name.size()));
}

} // namespace

// --- Construction, loading and saving

Library::Library(FileStore& store, int historyLimit, QObject* parent)
    : Library(store, historyLimit, Services{}, parent) {}

Library::Library(FileStore& store, int historyLimit, Services services, QObject* parent)
    : QObject(parent), fileStore(store), nextSlice(std::move(services.nextSlice)),
      clock(services.clock ? services.clock : &SystemClock::shared()),
      starterFlag(std::move(services.starterFlag)),
      disk(std::make_unique<LibraryDisk>(*this, store, *clock,
                                         services.flushTimer ? std::move(services.flushTimer)
                                                             : std::make_unique<QtDebounceTimer>())) {
    if (services.contentsFollow && !services.contents) {
        contentsLoaded = false;
        pickHistory = History({}, historyLimit);
        return;
    }
    takeContents(services.contents ? std::move(*services.contents) : fileStore.loadContents(), historyLimit);
}

Palette Library::inCreationOrder(Palette palette) {
    // A palette's file keeps its creation time to the second: several made
    // at once would come back in file-name order without this.
    if (!CreationOrder::hasOrder(palette))
        palette.createdOrder = Palette::nextCreatedOrder(palette.createdAt);
    return palette;
}

void Library::takeContents(FileStore::Contents contents, int historyLimit) {
    palettesList = std::move(contents.palettes);
    // A palette made now orders after those, whatever the clock says now.
    CreationOrder::noteCreated(palettesList);
    pickHistory = History(contents.history.entries, historyLimit);
    fileStore.rememberSeen(contents.seen, contents.otherNames);
    if (!contents.keptCopies.isEmpty()) {
        // Told once the launch has wired its notices: a turn of the event loop later.
        QTimer::singleShot(0, this, [this, copies = contents.keptCopies] { emit keptBothVersions(copies); });
    }
    formats = std::move(contents.formats);
    disk->readCustomFormats(formats);
    formatsLeftOut = std::move(contents.formatsLeftOut);
    formatsUnreadable = std::move(contents.formatsUnreadable);
    palettesLeftOut = std::move(contents.palettesLeftOut);
    cutAtLoad = std::move(contents.cutIn);
    // Whether to offer the starter palette is decided on the library as
    // loaded, but it goes in after the token-set conversion: its undo step
    // restores the whole palette list from before it, and undoing it must not
    // drop (and delete the files of) palettes whose token sets are gone.
    const bool seed = shouldSeedStarterPalette();
    migrateTokenSets();
    if (seed) restoreStarterPalette(SevrantaPalette::make());
}

void Library::adoptForTesting(FileStore::Contents contents) {
    adoptInSlices(std::move(contents));
    finishAdoption();
}

namespace {
// The steps of an adoption in slices after the contents went in.
enum AdoptionStep { announcePalettes, announceHistory, announceFormats, performQueued };
} // namespace

void Library::adoptInSlices(FileStore::Contents contents) {
    if (contentsLoaded || adopting) return;
    adopting = true;
    adoptionStep = announcePalettes;
    ++adoptionWork;
    // The lists are taken over, not copied: this slice costs the same for any
    // size. The built-in palette and the token sets are edits made now.
    takeContents(std::move(contents), pickHistory.limit);
    --adoptionWork;
    scheduleAdoptionSlice();
}

void Library::scheduleAdoptionSlice() {
    if (adoptionSlicePending) return;
    adoptionSlicePending = true;
    auto slice = [self = QPointer<Library>(this)] {
        if (!self) return;
        self->adoptionSlicePending = false;
        if (self->runAdoptionSlice()) self->scheduleAdoptionSlice();
    };
    if (nextSlice)
        nextSlice(std::move(slice));
    else
        QTimer::singleShot(0, this, std::move(slice));
}

bool Library::runAdoptionSlice() {
    if (!adopting) return false;
    ++adoptionWork;
    const struct Done {
        int& work;
        ~Done() { --work; }
    } done{adoptionWork};
    switch (adoptionStep) {
    case announcePalettes:
        ++adoptionStep;
        emit palettesChanged();
        return true;
    case announceHistory:
        ++adoptionStep;
        emit historyChanged();
        return true;
    case announceFormats:
        ++adoptionStep;
        emit customFormatsChanged();
        return true;
    default:
        break;
    }
    if (!afterLoad.empty()) {
        const std::function<void()> action = std::move(afterLoad.front());
        afterLoad.pop_front();
        action();
        return true;
    }
    adopting = false;
    contentsLoaded = true;
    emit loaded();
    return false;
}

void Library::finishAdoption() {
    while (runAdoptionSlice()) {
    }
}

void Library::whenLoaded(std::function<void()> action) {
    if (contentsLoaded || adoptionWork > 0)
        action();
    else
        afterLoad.push_back(std::move(action));
}

bool Library::deferredUntilLoaded(std::function<void()> edit) {
    if (contentsLoaded || adoptionWork > 0) return false;
    afterLoad.push_back(std::move(edit));
    return true;
}

Library::~Library() {
    // While the library is whole: the last writes can still take in what
    // they find on disk and tell the library's listeners.
    disk->close();
}

bool Library::hasPendingSaves() const {
    return disk->hasPendingSaves();
}

bool Library::isWriting() const {
    return disk->isWriting();
}

void Library::flush() {
    disk->flush();
}

void Library::waitForWritesForTesting() {
    disk->waitForWrites();
}

void Library::markDirty(const QUuid& id) {
    disk->markDirty(id);
}

void Library::markHistoryDirty() {
    disk->markHistoryDirty();
}

void Library::writeCustomFormats() {
    disk->writeCustomFormats();
}

void Library::removePaletteFile(const Palette& palette) {
    // An undo's removal that the disk refuses is told but not undone: the
    // steps would no longer match the list.
    disk->removePaletteFile(palette.id, palette, -1, false);
}

void Library::reloadFromStoreForTesting() {
    // The files must hold every edit before they are read; what cannot be
    // written is laid over what they hold.
    flush();
    QList<Palette> palettes = fileStore.loadPalettes();
    CreationOrder::noteCreated(palettes);
    History history = fileStore.loadHistory();
    disk->layUnsavedOver(palettes, history);
    setPalettes(std::move(palettes));
    setHistory(std::move(history));
    if (!disk->areFormatsDirty()) {
        std::vector<ColorFormat> stored = fileStore.loadCustomFormats();
        disk->readCustomFormats(stored);
        if (stored != formats) {
            formats = std::move(stored);
            emit customFormatsChanged();
        }
    }
    migrateTokenSets();
    undo.removeAllActions();
    lastEdit.reset();
}

FileStore::Backup Library::unsavedEdits() const {
    return disk->unsavedEdits();
}

void Library::setUnsavedKeeper(std::function<void(bool refused)> keep) {
    disk->setKeeper(std::move(keep));
}

FileStore::Backup Library::backup() {
    flush();
    FileStore::Backup backup = fileStore.exportBackup();
    disk->layUnsavedOver(backup.palettes, backup.history);
    if (disk->areFormatsDirty()) backup.customFormats = disk->customFormatsAsSaved();
    return backup;
}

void Library::restoreUnsaved(const FileStore::Backup& unsaved) {
    importBackup(unsaved);
    emit unsavedRestored();
}

FileStore::ImportNotes Library::importBackup(const FileStore::Backup& backup) {
    // Into the library, not the files: a file that cannot be written now (a
    // link whose target is away, a full disk) keeps what the library shows
    // pending, where reading the files back would drop it.
    FileStore::ImportNotes notes;
    const FileStore::Backup parts = fileStore.storableParts(backup, notes);
    CreationOrder::noteCreated(parts.palettes);
    // Token sets become linked palettes through their files, as at launch;
    // written first, so that a failure leaves the library as it was.
    if (parts.tokenSets)
        for (const TokenSet& set : *parts.tokenSets)
            fileStore.save(set);
    if (!parts.palettes.isEmpty()) {
        QList<Palette> merged = palettesList;
        for (const Palette& palette : parts.palettes) {
            const auto same = std::find_if(merged.begin(), merged.end(),
                                           [&](const Palette& kept) { return kept.id == palette.id; });
            if (same != merged.end())
                *same = palette;
            else
                merged.append(palette);
        }
        // In the order the next launch reads them.
        FileStore::sortAsLoaded(merged);
        setPalettes(std::move(merged));
        for (const Palette& palette : parts.palettes)
            markDirty(palette.id);
    }
    if (auto merged = fileStore.mergedFormats(formats, parts.customFormats, notes)) {
        if (*merged != formats) {
            formats = std::move(*merged);
            emit customFormatsChanged();
        }
        writeCustomFormats();
    }
    setHistory(fileStore.mergedHistory(pickHistory, parts.history, notes));
    markHistoryDirty();
    migrateTokenSets();
    // No undo step reaches back across the merge: undoing one would put back
    // a palette list without what it brought.
    undo.removeAllActions();
    lastEdit.reset();
    flush();
    return notes;
}

void Library::setPalettes(QList<Palette> palettes) {
    if (samePalettes(palettes, palettesList)) return;
    palettesList = std::move(palettes);
    emit palettesChanged();
}

void Library::setHistory(History history) {
    if (history == pickHistory) return;
    pickHistory = std::move(history);
    emit historyChanged();
}

// --- Starter palette and legacy token sets

bool Library::hasStarterPalette() const {
    const QString name = starterName();
    return std::any_of(palettesList.cbegin(), palettesList.cend(),
                       [&](const Palette& palette) { return palette.name == name; });
}

bool Library::shouldSeedStarterPalette() {
    if (!starterFlag.isSet || starterFlag.isSet()) return false;
    if (starterFlag.set) starterFlag.set();
    return !hasStarterPalette();
}

void Library::restoreStarterPalette(const Palette& palette) {
    if (deferredUntilLoaded([this, palette] { restoreStarterPalette(palette); })) return;
    transaction(QStringLiteral("Restore ") + starterName(), [&] {
        palettesList.prepend(palette);
        emit palettesChanged();
        markDirty(palette.id);
    });
}

void Library::migrateTokenSets() {
    for (const TokenSet& set : fileStore.loadTokenSets()) {
        const Palette palette =
            inCreationOrder(TokenImporter::palette(set.tokens, set.name, set.sourcePath, set.id));
        const bool taken = std::any_of(palettesList.cbegin(), palettesList.cend(),
                                       [&](const Palette& existing) { return existing.id == palette.id; });
        if (taken) continue;
        palettesList.append(palette);
        emit palettesChanged();
        markDirty(palette.id);
        // Deleted once the palette is on disk: a launch cut short before
        // then finds the set again.
        disk->awaitPaletteOfTokenSet(fileStore.palettePath(palette.id), set.id);
    }
}

} // namespace tessik
