#include "Library.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteJSONImport.h"
#include "Palettes/SevrantaPalette.h"
#include "Tokens/TokenImporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QStringDecoder>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tessik {

namespace {

QString starterName() {
    return QString::fromUtf8(SevrantaPalette::name.data(), qsizetype(SevrantaPalette::name.size()));
}

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Whether the palette's file would be small enough for the store to read it back.
bool fitsInAFile(const FileStore& store, const Palette& palette) {
    try {
        return store.fitsInAFile(JSONCoding::encode(palette.toJSON()));
    } catch (const JSONEncodingError&) {
        return false;
    }
}

// The whole file as UTF-8 text, or nothing. Only regular files are opened: a
// path taken from a backup or a stored palette could name a FIFO or a device,
// and reading one would hang or never end. The check runs on the open
// descriptor, so the path cannot be swapped for something else in between.
std::optional<QString> readRegularUTF8File(const QString& path) {
    const auto bytes = DataFile::read(path).bytes;
    if (!bytes) return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError()) return std::nullopt;
    return text;
}

// Palette's defaulted equality compares its children as a QList<Palette>;
// comparing two lists before Palette's own operator has been instantiated in
// a translation unit makes the compiler find it recursive and delete it. So
// lists are compared here, element by element. The date check first rejects
// the palette an edit touched without walking its swatches; lists still
// shared with a snapshot compare by pointer, and swatch lists skip the chunks
// they still share, so a comparison costs what an edit changed.
bool samePalettes(const QList<Palette>& a, const QList<Palette>& b) {
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!Library::samePalette(a[i], b[i])) return false;
    return true;
}

// The list after moving the elements at the given offsets before the element
// that stood at the destination; invalid offsets were filtered by the caller.
template <class T>
QList<T> moved(const QList<T>& list, const QList<qsizetype>& offsets, qsizetype destination) {
    QList<bool> moving(list.size(), false);
    for (qsizetype offset : offsets)
        moving[offset] = true;
    QList<T> result;
    result.reserve(list.size());
    for (qsizetype i = 0; i < destination; ++i)
        if (!moving[i]) result.append(list[i]);
    for (qsizetype i = 0; i < list.size(); ++i)
        if (moving[i]) result.append(list[i]);
    for (qsizetype i = destination; i < list.size(); ++i)
        if (!moving[i]) result.append(list[i]);
    return result;
}

// Offsets that name an element of a list of the given length; nothing when
// the destination lies outside 0...count.
std::optional<QList<qsizetype>> validOffsets(const QList<qsizetype>& offsets, qsizetype destination,
                                             qsizetype count) {
    if (destination < 0 || destination > count) return std::nullopt;
    QList<qsizetype> valid;
    for (qsizetype offset : offsets)
        if (offset >= 0 && offset < count) valid.append(offset);
    return valid;
}

} // namespace

bool Library::samePalette(const Palette& a, const Palette& b) {
    return a.id == b.id && a.updatedAt == b.updatedAt && a == b;
}

// --- ImportError

Library::ImportError::ImportError(Kind kind, QString fileName, QString note)
    : which(kind), name(std::move(fileName)), extra(std::move(note)) {
    text = errorDescription().toUtf8();
}

QString Library::ImportError::errorDescription() const {
    const QString note = extra.isEmpty() ? QString() : QLatin1Char(' ') + extra;
    switch (which) {
    case Kind::unreadable:
        return QStringLiteral("Could not read ") + name + QStringLiteral(".") + note;
    case Kind::noColors:
        break;
    case Kind::notTokensOrPalette:
        return QStringLiteral("No colors found in ") + name +
               QStringLiteral(
                   ". Its JSON is neither Design Tokens (Figma, Tokens Studio, variables2json) nor a "
                   "palette exported as Tessik JSON, so nothing was imported.") +
               note;
    case Kind::damagedPalette:
        return name +
               QStringLiteral(" is a palette exported as Tessik JSON, but part of it could not be read, so "
                              "nothing was imported.") +
               note;
    case Kind::tooLarge:
        return name +
               QStringLiteral(" holds too many colors: as a palette it would be larger than a palette file "
                              "can hold (%1 MB), so nothing was imported.")
                   .arg(DataFile::maximumSize / (1024 * 1024)) +
               note;
    }
    return QStringLiteral("No colors found in ") + name +
           QStringLiteral(
               ". Tessik reads CSS custom properties and Design Tokens JSON (Figma, Tokens Studio, "
               "variables2json).") +
           note;
}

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
    if (!palette.createdOrder) palette.createdOrder = Palette::nextCreatedOrder(palette.createdAt);
    return palette;
}

void Library::takeContents(FileStore::Contents contents, int historyLimit) {
    palettesList = std::move(contents.palettes);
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
    cutAtLoad = std::move(contents.cutIn);
    // Whether to offer the starter palette is decided on the library as
    // loaded, but it goes in after the token-set conversion: its undo step
    // restores the whole palette list from before it, and undoing it must not
    // drop (and delete the files of) palettes whose token sets are gone.
    const bool seed = shouldSeedStarterPalette();
    migrateTokenSets();
    if (seed) restoreStarterPalette(SevrantaPalette::make());
}

void Library::adopt(FileStore::Contents contents) {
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

void Library::waitForWrites() {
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

void Library::reloadFromStore() {
    if (deferredUntilLoaded([this] { reloadFromStore(); })) return;
    // The files must hold every edit before they are read; what cannot be
    // written is laid over what they hold.
    flush();
    QList<Palette> palettes = fileStore.loadPalettes();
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

void Library::setHistoryLimit(int limit) {
    if (deferredUntilLoaded([this, limit] { setHistoryLimit(limit); })) return;
    if (pickHistory.limit != limit) {
        pickHistory.limit = limit;
        emit historyChanged();
    }
    markHistoryDirty();
}

void Library::saveCustomFormat(const ColorFormat& given) {
    if (deferredUntilLoaded([this, given] { saveCustomFormat(given); })) return;
    ColorFormat format = given;
    NameBound::bound(format);
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [&](const ColorFormat& existing) { return existing.id == format.id; });
    if (it != formats.end()) {
        if (!(*it == format)) {
            *it = format;
            emit customFormatsChanged();
        }
    } else {
        formats.push_back(format);
        emit customFormatsChanged();
    }
    writeCustomFormats();
}

void Library::deleteCustomFormat(const QString& id) {
    if (deferredUntilLoaded([this, id] { deleteCustomFormat(id); })) return;
    if (std::erase_if(formats, [&](const ColorFormat& format) { return format.id == id; }) > 0)
        emit customFormatsChanged();
    writeCustomFormats();
}

void Library::deleteCustomFormat(const ColorFormat& format) {
    if (deferredUntilLoaded([this, format] { deleteCustomFormat(format); })) return;
    const auto it = std::find(formats.begin(), formats.end(), format);
    if (it == formats.end()) {
        deleteCustomFormat(format.id);
        return;
    }
    formats.erase(it);
    emit customFormatsChanged();
    writeCustomFormats();
}

// --- Lookups

std::optional<Palette> Library::palette(const QUuid& id) const {
    for (const Palette& root : palettesList)
        if (auto hit = root.find(id)) return hit;
    return std::nullopt;
}

std::optional<Palette> Library::rootPalette(const QUuid& containing) const {
    if (const auto index = rootIndex(containing)) return palettesList[*index];
    return std::nullopt;
}

std::optional<qsizetype> Library::rootIndex(const QUuid& containing) const {
    for (qsizetype i = 0; i < palettesList.size(); ++i)
        if (palettesList[i].find(containing)) return i;
    return std::nullopt;
}

ColorFormat Library::format(const QString& id) const {
    for (const ColorFormat& format : ColorFormat::builtIn())
        if (format.id == id) return format;
    for (const ColorFormat& format : formats)
        if (format.id == id) return format;
    return ColorFormat::hex();
}

// --- Transactions

void Library::openTransaction(const QString& name, const std::optional<QString>& coalesce) {
    if (transactionDepth == 0) {
        // Implicitly shared lists: taking the snapshot copies no palette.
        transactionBefore = Snapshot{palettesList, pickHistory.entries};
        transactionName = name;
        transactionCoalesce = coalesce;
    }
    ++transactionDepth;
}

void Library::closeTransaction() {
    --transactionDepth;
    if (transactionDepth == 0 && transactionBefore) {
        const Snapshot before = std::move(*transactionBefore);
        transactionBefore.reset();
        commit(before, transactionName, transactionCoalesce);
    }
}

// The picks of `entries` that `taken` takes, each with the pick that
// followed it among those that stay.
QList<Library::Step::Put> Library::takenPicks(const QList<Swatch>& entries,
                                              const std::function<bool(const QUuid&)>& taken) {
    QList<Step::Put> put;
    QUuid following;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        if (taken(entries[i].id))
            put.prepend({following, entries[i]});
        else
            following = entries[i].id;
    }
    return put;
}

void Library::commit(const Snapshot& before, const QString& name, const std::optional<QString>& coalesce) {
    QSet<QUuid> currentIDs;
    for (const Swatch& entry : pickHistory.entries)
        currentIDs.insert(entry.id);
    QSet<QUuid> earlierIDs;
    for (const Swatch& entry : before.history)
        earlierIDs.insert(entry.id);

    Step step;
    if (!samePalettes(before.palettes, palettesList)) step.palettes = before.palettes;
    step.put = takenPicks(before.history, [&](const QUuid& id) { return !currentIDs.contains(id); });
    for (const QUuid& id : std::as_const(currentIDs))
        if (!earlierIDs.contains(id)) step.take.insert(id);
    if (!step.palettes && step.put.isEmpty() && step.take.isEmpty()) return;

    const QDateTime at = now();
    if (coalesce) {
        const bool folds = !undo.isUndoing() && !undo.isRedoing() && lastEdit && lastEdit->key == *coalesce &&
                           lastEdit->at.msecsTo(at) < coalesceWindowMilliseconds;
        lastEdit = LastEdit{*coalesce, at};
        if (folds) return;
    } else {
        lastEdit.reset();
    }
    registerStep(step, name);
}

void Library::registerStep(const Step& step, const QString& name) {
    undo.registerUndo([this, step, name] { registerStep(apply(step), name); });
    undo.setActionName(name);
}

Library::Step Library::apply(const Step& step) {
    lastEdit.reset();
    Step inverse;
    if (step.palettes) {
        const QList<Palette>& target = *step.palettes;
        inverse.palettes = palettesList;
        const QList<Palette>& current = *inverse.palettes;

        QHash<QUuid, qsizetype> targetIndex;
        for (qsizetype i = 0; i < target.size(); ++i)
            targetIndex.insert(target[i].id, i);
        QHash<QUuid, qsizetype> currentIndex;
        for (qsizetype i = 0; i < current.size(); ++i)
            currentIndex.insert(current[i].id, i);

        for (const Palette& palette : current) {
            if (!targetIndex.contains(palette.id)) removePaletteFile(palette);
        }
        palettesList = target;
        emit palettesChanged();
        for (const Palette& palette : target) {
            const auto it = currentIndex.constFind(palette.id);
            if (it == currentIndex.cend() || !samePalette(current[*it], palette)) markDirty(palette.id);
        }
    }
    if (step.append) {
        palettesList.append(*step.append);
        emit palettesChanged();
        markDirty(step.append->id);
        inverse.takeAppended = step.append->id;
    }
    if (step.takeAppended) {
        // The last palette, unless something without an undo step came after it.
        for (qsizetype i = palettesList.size() - 1; i >= 0; --i) {
            if (palettesList[i].id != *step.takeAppended) continue;
            inverse.append = palettesList.takeAt(i);
            emit palettesChanged();
            removePaletteFile(*inverse.append);
            break;
        }
    }
    if (!step.put.isEmpty() || !step.take.isEmpty()) {
        const QList<Swatch>& entries = pickHistory.entries;
        inverse.put = takenPicks(entries, [&](const QUuid& id) { return step.take.contains(id); });
        QList<Swatch> kept;
        QSet<QUuid> keptIDs;
        for (const Swatch& entry : entries) {
            if (!step.take.contains(entry.id)) {
                kept.append(entry);
                keptIDs.insert(entry.id);
            }
        }
        // Each pick goes back before the pick that followed it, so picks of
        // one second (the stored dates' precision) keep their order, and
        // picks made since stay in front; the sort then only moves what the
        // dates put elsewhere.
        for (const auto& [following, entry] : step.put) {
            inverse.take.insert(entry.id);
            if (keptIDs.contains(entry.id)) continue;
            qsizetype at = kept.size();
            if (!following.isNull())
                for (qsizetype i = 0; i < kept.size(); ++i)
                    if (kept[i].id == following) {
                        at = i;
                        break;
                    }
            kept.insert(at, entry);
        }
        std::stable_sort(kept.begin(), kept.end(),
                         [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });
        pickHistory.entries = std::move(kept);
        emit historyChanged();
        markHistoryDirty();
    }
    return inverse;
}

QString Library::stepName(const QString& verb, qsizetype count, const QString& singular,
                          const QString& plural) {
    if (count == 1) return verb + QLatin1Char(' ') + singular;
    return verb + QLatin1Char(' ') + QString::number(count) + QLatin1Char(' ') + plural;
}

// --- History

void Library::recordPick(const ColorValue& color) {
    if (deferredUntilLoaded([this, color] { recordPick(color); })) return;
    pickHistory.add(color);
    emit historyChanged();
    markHistoryDirty();
}

void Library::nameLatestHistoryEntry(const ColorValue& color, const QString& name) {
    if (deferredUntilLoaded([this, color, name] { nameLatestHistoryEntry(color, name); })) return;
    const QString hex = color.hex();
    for (Swatch& entry : pickHistory.entries) {
        if (entry.color.hex() == hex) {
            entry.name = NameBound::cut(name);
            emit historyChanged();
            markHistoryDirty();
            return;
        }
    }
}

void Library::removeFromHistory(const QUuid& id) {
    if (deferredUntilLoaded([this, id] { removeFromHistory(id); })) return;
    transaction(QStringLiteral("Remove Pick"), [&] {
        const qsizetype before = pickHistory.entries.size();
        pickHistory.remove(id);
        if (pickHistory.entries.size() != before) emit historyChanged();
        markHistoryDirty();
    });
}

void Library::clearHistory() {
    if (deferredUntilLoaded([this] { clearHistory(); })) return;
    transaction(QStringLiteral("Clear Recent Picks"), [&] {
        if (!pickHistory.entries.isEmpty()) {
            pickHistory.clear();
            emit historyChanged();
        }
        markHistoryDirty();
    });
}

// --- Swatches and palettes

void Library::changeRoot(qsizetype index, const QUuid& target, const std::function<void(Palette&)>& change) {
    Palette changed = palettesList[index];
    changed.update(target, change);
    // A rename, a pasted or imported swatch: whatever an edit brought in is
    // held to the length every name may have.
    NameBound::bound(changed);
    // A tree deeper than the readers take would vanish at the next launch.
    if (changed.levels() > maximumPaletteDepth) {
        Log::error(QStringLiteral("Refused an edit of palette ") + idText(changed.id) + QStringLiteral(": ") +
                   subPaletteDepthMessage());
        return;
    }
    palettesList[index] = std::move(changed);
    emit palettesChanged();
    markDirty(palettesList[index].id);
}

Swatch Library::addSwatch(const ColorValue& color, const QString& name, const QUuid& to) {
    const Swatch swatch(QUuid::createUuid(), color, NameBound::cut(name), QString(), now());
    // Kept whole, so the swatch added later is the one returned now.
    if (!deferredUntilLoaded([this, swatch, to] { insertSwatch(swatch, to); })) insertSwatch(swatch, to);
    return swatch;
}

void Library::insertSwatch(const Swatch& swatch, const QUuid& to) {
    const auto root = rootIndex(to);
    if (!root) return;
    transaction(QStringLiteral("Add Color"),
                [&] { changeRoot(*root, to, [&](Palette& palette) { palette.swatches.append(swatch); }); });
}

void Library::updateSwatch(const QUuid& swatch, const QUuid& in, const QString& undoName,
                           const std::function<void(Swatch&)>& change) {
    if (deferredUntilLoaded([=, this] { updateSwatch(swatch, in, undoName, change); })) return;
    const QString key = QStringLiteral("swatch:") + idText(swatch);
    const auto root = rootIndex(in);
    if (!root) return;
    transaction(undoName, key, [&] {
        changeRoot(*root, in, [&](Palette& palette) {
            // Found by reading, so only the chunk that holds it is copied.
            const qsizetype index = palette.swatches.indexOf(swatch);
            if (index >= 0) change(palette.swatches.mutableAt(index));
        });
    });
}

void Library::removeSwatch(const QUuid& swatch, const QUuid& from) {
    if (deferredUntilLoaded([=, this] { removeSwatch(swatch, from); })) return;
    const auto root = rootIndex(from);
    if (!root) return;
    transaction(QStringLiteral("Delete Color"), [&] {
        changeRoot(*root, from, [&](Palette& palette) {
            palette.swatches.removeIf([&](const Swatch& candidate) { return candidate.id == swatch; });
        });
    });
}

void Library::moveSwatches(const QList<QUuid>& ids, const QUuid& in, const std::optional<QUuid>& before) {
    if (deferredUntilLoaded([=, this] { moveSwatches(ids, in, before); })) return;
    const QString name =
        stepName(QStringLiteral("Move"), ids.size(), QStringLiteral("Color"), QStringLiteral("Colors"));
    const auto root = rootIndex(in);
    if (!root) return;
    const QSet<QUuid> idSet(ids.cbegin(), ids.cend());
    transaction(name, [&] {
        changeRoot(*root, in, [&](Palette& palette) {
            QList<Swatch> moving;
            QList<Swatch> staying;
            for (const Swatch& swatch : std::as_const(palette.swatches))
                (idSet.contains(swatch.id) ? moving : staying).append(swatch);
            if (moving.isEmpty()) return;
            qsizetype at = staying.size();
            if (before) {
                for (qsizetype i = 0; i < staying.size(); ++i) {
                    if (staying[i].id == *before) {
                        at = i;
                        break;
                    }
                }
            }
            for (qsizetype i = 0; i < moving.size(); ++i)
                staying.insert(at + i, moving[i]);
            palette.swatches = std::move(staying);
        });
    });
}

Palette Library::addPalette(const QString& name, const std::optional<QUuid>& parent) {
    const QDateTime at = now();
    const QUuid id = QUuid::createUuid();
    // Made later with the same id, so what the caller adds to it lands there;
    // its name is made unique among the loaded palettes then.
    if (deferredUntilLoaded([=, this] { addPalette(name, parent, id, at); }))
        return Palette(id, NameBound::cut(name), QString(), {}, {}, at, at);
    return addPalette(name, parent, id, at);
}

Palette Library::addPalette(const QString& name, const std::optional<QUuid>& parent, const QUuid& id,
                            const QDateTime& at) {
    const auto root = parent ? rootIndex(*parent) : std::nullopt;
    if (root) {
        if (!canAddSubPalette(*parent)) {
            Log::error(QStringLiteral("No sub-palette made: ") + subPaletteDepthMessage());
            return {};
        }
        const auto parentPalette = palettesList[*root].find(*parent);
        QStringList siblings;
        for (const Palette& child : parentPalette->children)
            siblings.append(child.name);
        const Palette made(id, uniqueName(name, siblings), QString(), {}, {}, at, at);
        transaction(QStringLiteral("New Palette"), [&] {
            changeRoot(*root, *parent, [&](Palette& palette) { palette.children.append(made); });
        });
        return made;
    }
    const Palette made = inCreationOrder(Palette(id, uniquePaletteName(name), QString(), {}, {}, at, at));
    transaction(QStringLiteral("New Palette"), [&] {
        palettesList.append(made);
        emit palettesChanged();
        markDirty(made.id);
    });
    return made;
}

bool Library::canAddSubPalette(const QUuid& parent) const {
    for (const Palette& top : palettesList)
        if (const auto level = top.levelOf(parent)) return *level < maximumPaletteDepth;
    return false;
}

QString Library::subPaletteDepthMessage() {
    return QStringLiteral("Palettes can be nested at most %1 levels deep.").arg(maximumPaletteDepth);
}

void Library::insert(const Palette& given, const QString& undoName) {
    if (deferredUntilLoaded([=, this] { insert(given, undoName); })) return;
    // Every import, the bridge, extraction and a paste arrive here.
    Palette palette = inCreationOrder(given);
    NameBound::bound(palette);
    if (palette.levels() > maximumPaletteDepth) {
        Log::error(QStringLiteral("Refused to add palette ") + idText(palette.id) + QStringLiteral(": ") +
                   subPaletteDepthMessage());
        return;
    }
    if (transactionDepth > 0) {
        // Part of a larger step, which restores the list as it was before it.
        palettesList.append(palette);
        emit palettesChanged();
        markDirty(palette.id);
        return;
    }
    // On its own an insert is undone by taking the palette off again. A
    // transaction's snapshot would share the list, and the append would then
    // copy every palette of the library, each time a palette arrives.
    palettesList.append(palette);
    emit palettesChanged();
    markDirty(palette.id);
    lastEdit.reset();
    Step step;
    step.takeAppended = palette.id;
    registerStep(step, undoName);
}

void Library::updatePalette(const QUuid& id, const QString& undoName, const std::optional<QString>& coalesce,
                            const std::function<void(Palette&)>& change) {
    if (deferredUntilLoaded([=, this] { updatePalette(id, undoName, coalesce, change); })) return;
    const auto root = rootIndex(id);
    if (!root) return;
    transaction(undoName, coalesce, [&] { changeRoot(*root, id, change); });
}

void Library::deletePalette(const QUuid& id) {
    if (deferredUntilLoaded([this, id] { deletePalette(id); })) return;
    const auto top = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                  [&](const Palette& palette) { return palette.id == id; });
    if (top != palettesList.cend()) {
        const qsizetype index = top - palettesList.cbegin();
        transaction(QStringLiteral("Delete Palette"), [&] {
            const Palette gone = palettesList.takeAt(index);
            emit palettesChanged();
            disk->removePaletteFile(id, gone, index);
        });
        return;
    }
    const auto root = rootIndex(id);
    if (!root) return;
    transaction(QStringLiteral("Delete Palette"), [&] {
        palettesList[*root].remove(id);
        emit palettesChanged();
        markDirty(palettesList[*root].id);
    });
}

void Library::movePalettes(const QList<qsizetype>& fromOffsets, qsizetype toOffset) {
    if (deferredUntilLoaded([=, this] { movePalettes(fromOffsets, toOffset); })) return;
    const auto offsets = validOffsets(fromOffsets, toOffset, palettesList.size());
    if (!offsets) return;
    transaction(QStringLiteral("Move Palette"), [&] {
        QList<Palette> reordered = moved(palettesList, *offsets, toOffset);
        QList<QUuid> dirty;
        for (qsizetype i = 0; i < reordered.size(); ++i) {
            if (reordered[i].sortIndex != std::optional<qint64>(i)) {
                reordered[i].sortIndex = i;
                dirty.append(reordered[i].id);
            }
        }
        setPalettes(std::move(reordered));
        for (const QUuid& id : dirty)
            markDirty(id);
    });
}

void Library::moveChildren(const QUuid& of, const QList<qsizetype>& fromOffsets, qsizetype toOffset) {
    if (deferredUntilLoaded([=, this] { moveChildren(of, fromOffsets, toOffset); })) return;
    const auto root = rootIndex(of);
    if (!root) return;
    const auto offsets = validOffsets(fromOffsets, toOffset, palettesList[*root].find(of)->children.size());
    if (!offsets) return;
    transaction(QStringLiteral("Move Palette"), [&] {
        changeRoot(*root, of,
                   [&](Palette& palette) { palette.children = moved(palette.children, *offsets, toOffset); });
    });
}

QString Library::uniqueName(const QString& given, const QStringList& among) {
    QSet<QString> taken;
    // Compared as they are held: at the length any name may have.
    for (const QString& existing : among)
        taken.insert(NameBound::cut(existing).toLower());
    const QString name = NameBound::cut(given);
    if (!taken.contains(name.toLower())) return name;
    for (qsizetype n = 2;; ++n) {
        const QString number = QLatin1Char(' ') + QString::number(n);
        // The number is what tells the copies apart: the name gives way to it.
        const QString candidate = NameBound::cut(name, NameBound::maximumLength - number.size()) + number;
        if (!taken.contains(candidate.toLower())) return candidate;
    }
}

QString Library::uniquePaletteName(const QString& name) const {
    QStringList names;
    for (const Palette& palette : palettesList)
        names.append(palette.name);
    return uniqueName(name, names);
}

// --- Import and linked palettes

Palette Library::importPalette(const QString& path, QString* leftOut, NameBound::Cuts* cuts) {
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const QString absolute = info.filePath();
    const QString fileName = info.fileName();

    const auto linked = std::find_if(palettesList.cbegin(), palettesList.cend(), [&](const Palette& palette) {
        return palette.sourcePath && *palette.sourcePath == absolute;
    });
    if (linked != palettesList.cend()) {
        const QUuid id = linked->id;
        if (!reloadLinkedPalette(id)) throw ImportError(ImportError::Kind::noColors, fileName);
        for (const Palette& palette : palettesList)
            if (palette.id == id) return palette;
        throw ImportError(ImportError::Kind::noColors, fileName);
    }

    const auto text = readRegularUTF8File(absolute);
    if (!text) throw ImportError(ImportError::Kind::unreadable, fileName);
    // Names and notes are cut as the file is read, or as the palette comes in.
    // Our own palette JSON first: the token reader would take its names and
    // dates for tokens and its colours for nothing.
    PaletteJSONImport::Reading own = PaletteJSONImport::read(*text, now());
    if (own.shape == PaletteJSONImport::Shape::damaged)
        throw ImportError(ImportError::Kind::damagedPalette, fileName);
    if (own.palette) {
        Palette& palette = *own.palette;
        palette = inCreationOrder(std::move(palette));
        palette.name = uniquePaletteName(palette.name);
        if (!fitsInAFile(fileStore, palette)) throw ImportError(ImportError::Kind::tooLarge, fileName);
        insert(palette, QStringLiteral("Import Palette"));
        if (cuts) *cuts = own.cuts;
        return palette;
    }

    QString base = info.completeBaseName();
    if (base.isEmpty()) base = fileName; // ".css": a dot file has no extension to drop
    TokenImporter::Notes notes;
    auto imported =
        TokenImporter::palette(*text, uniquePaletteName(base), absolute, TokenImporter::Kind::auto_, &notes);
    const QString cut = TokenImporter::describe(notes);
    if (!cut.isEmpty()) Log::info(fileName + QStringLiteral(": ") + cut);
    if (!imported) {
        // Colour tokens the reader recognised but does not read make the file
        // design tokens after all, whatever else it holds.
        const bool json = text->trimmed().startsWith(u'{') || text->trimmed().startsWith(u'[');
        const bool tokens = notes.colourSpaceObjects > 0;
        throw ImportError(json && !tokens ? ImportError::Kind::notTokensOrPalette
                                          : ImportError::Kind::noColors,
                          fileName, cut);
    }
    const NameBound::Cuts tokensCut = NameBound::bound(*imported);
    if (!fitsInAFile(fileStore, *imported)) throw ImportError(ImportError::Kind::tooLarge, fileName);
    *imported = inCreationOrder(std::move(*imported));
    insert(*imported, QStringLiteral("Import Palette"));
    if (leftOut) *leftOut = cut;
    if (cuts) *cuts = tokensCut;
    return *imported;
}

bool Library::reloadLinkedPalette(const QUuid& id) {
    const auto it = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                 [&](const Palette& palette) { return palette.id == id; });
    if (it == palettesList.cend() || !it->sourcePath) return false;
    const qsizetype index = it - palettesList.cbegin();
    const QString sourcePath = *it->sourcePath;
    const auto text = readRegularUTF8File(sourcePath);
    if (!text) return false;
    auto imported = TokenImporter::palette(*text, it->name, sourcePath, TokenImporter::Kind::auto_);
    if (!imported) return false;
    NameBound::bound(*imported);
    if (!fitsInAFile(fileStore, *imported)) {
        Log::error(sourcePath + QStringLiteral(" was not reloaded: its palette would be too large to store"));
        return false;
    }
    transaction(QStringLiteral("Reload Palette"), [&] {
        Palette& palette = palettesList[index];
        palette.swatches = imported->swatches;
        palette.children = imported->children;
        palette.updatedAt = now();
        emit palettesChanged();
        markDirty(id);
    });
    return true;
}

} // namespace tessik
