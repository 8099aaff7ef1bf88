#include "LibraryDisk.h"

#include "Library.h"

#include "Palettes/CreationOrder.h"

#include "Foundation/Log.h"
#include "Palettes/NameBound.h"
#include "Palettes/PaletteJSONImport.h"

#include <QMetaObject>

#include <algorithm>
#include <stdexcept>

namespace tessik {

namespace {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

} // namespace

LibraryDisk::LibraryDisk(Library& library, FileStore& store, Clock& clock,
                         std::unique_ptr<DebounceTimer> flushTimer)
    : library(library), fileStore(store), clock(clock), flushTimer(std::move(flushTimer)),
      retryDelay(Library::retryDelayMilliseconds),
      // The writer thread says when a write failed or all are done; failures
      // are taken back on the main thread. The library ends the thread
      // before it goes, so the call never reaches a library that is gone.
      writer(std::make_unique<SaveQueue>([this] {
          QMetaObject::invokeMethod(
              &this->library, [this] { deliverOutcomes(); }, Qt::QueuedConnection);
      })) {}

LibraryDisk::~LibraryDisk() {
    close();
}

void LibraryDisk::close() {
    if (!writer) return;
    flushTimer->cancel();
    flush();
    flushTimer->cancel(); // a retry that a failure of this last flush set
    writer.reset();
}

bool LibraryDisk::hasPendingSaves() const {
    return !pendingPaletteSaves.isEmpty() || historyDirty || formatsDirty;
}

bool LibraryDisk::isWriting() const {
    return writer && writer->isWriting();
}

// --- What the library shows that is not on disk

void LibraryDisk::layUnsavedOver(QList<Palette>& palettes, History& history) const {
    bool laid = false;
    for (const Palette& mine : library.palettesList) {
        if (!pendingPaletteSaves.contains(mine.id)) continue;
        const auto read = std::find_if(palettes.begin(), palettes.end(),
                                       [&](const Palette& palette) { return palette.id == mine.id; });
        if (read != palettes.end())
            *read = mine;
        else
            palettes.append(mine); // its file did not read: a link whose target is gone
        laid = true;
    }
    if (laid) FileStore::sortAsLoaded(palettes);
    if (historyDirty) history = library.pickHistory;
}

FileStore::Backup LibraryDisk::unsavedEdits() const {
    // A write under way may still be refused: until it has landed, what it
    // writes counts as not on disk.
    const auto unsaved = [&](bool pending, const QString& file) {
        return pending || inFlight.contains(file);
    };
    FileStore::Backup edits;
    for (const Palette& palette : library.palettesList)
        if (unsaved(pendingPaletteSaves.contains(palette.id), fileStore.palettePath(palette.id)))
            edits.palettes.append(palette);
    edits.history = unsaved(historyDirty, fileStore.historyPath()) ? library.pickHistory : History({}, 0);
    if (unsaved(formatsDirty, fileStore.formatsPath())) edits.customFormats = library.formats;
    return edits;
}

std::vector<ColorFormat> LibraryDisk::customFormatsAsSaved() const {
    const std::lock_guard lock(formatsOwnMutex);
    return fileStore.customFormatsAsSaved(library.formats, formatsOwn);
}

void LibraryDisk::readCustomFormats(const std::vector<ColorFormat>& formats) {
    const std::lock_guard lock(formatsOwnMutex);
    formatsOwn = formats;
}

void LibraryDisk::awaitPaletteOfTokenSet(const QString& paletteFile, const QUuid& tokenSet) {
    tokenSetsAwaitingPalette.insert(paletteFile, tokenSet);
}

// --- Writing

void LibraryDisk::flush() {
    // A file found changed on disk is taken in while the writes are waited
    // for; what that leaves to write (the copy of the program's version, a
    // merged history) goes in the same flush, so quitting loses none of it.
    for (int round = 0; round < 3; ++round) {
        tookInFromDisk = false;
        startWrites();
        waitForWrites();
        if (!tookInFromDisk) break;
    }
}

void LibraryDisk::waitForWrites() {
    writer->waitForWrites();
    // Failures are taken back now rather than at the writer's queued call, so
    // the caller sees them as pending when this returns.
    deliverOutcomes();
}

void LibraryDisk::deliverOutcomes() {
    writer->deliverOutcomes();
    // One notice for every palette of the writes taken back together.
    if (!keptCopies.isEmpty()) emit library.keptBothVersions(std::exchange(keptCopies, {}));
}

void LibraryDisk::startWrites() {
    firstUnsavedChange.reset();
    if (!pendingPaletteSaves.isEmpty()) {
        QHash<QUuid, qsizetype> indexOf;
        for (qsizetype i = 0; i < library.palettesList.size(); ++i)
            indexOf.insert(library.palettesList[i].id, i);
        const QSet<QUuid> pending = std::exchange(pendingPaletteSaves, {});
        for (const QUuid& id : pending) {
            const auto it = indexOf.constFind(id);
            if (it == indexOf.cend()) continue; // deleted meanwhile: its file went when it left
            // A snapshot: palettes are implicitly shared, and later edits detach from it.
            const Palette snapshot = library.palettesList[*it];
            const QString file = fileStore.palettePath(id);
            const quint64 takenIn = fileStore.takenIn(file);
            const auto beside = std::make_shared<KeptBeside>();
            const QDateTime at = clock.now();
            postCheckedSave(
                file, QStringLiteral("palette ") + idText(id),
                [this, snapshot, takenIn, beside, at] {
                    try {
                        fileStore.saveUnlessChanged(snapshot, takenIn);
                    } catch (const FileStore::ChangedOnDisk& changed) {
                        // Compared, and the program's version copied under
                        // fresh ids, here on the writer thread: for a large
                        // palette that takes as long as reading it did.
                        beside->same =
                            changed.palette() && Library::samePalette(snapshot, *changed.palette());
                        if (!beside->same)
                            beside->copy =
                                Library::inCreationOrder(PaletteJSONImport::withFreshIDs(snapshot, at));
                        throw;
                    }
                },
                [this, id, snapshot, beside](const FileStore::ChangedOnDisk& changed) {
                    takeInPalette(id, changed, snapshot, *beside);
                },
                [this, id] {
                    // Kept pending: the next flush (the next change, or quitting)
                    // tries again, unless the palette has gone since.
                    if (std::any_of(library.palettesList.cbegin(), library.palettesList.cend(),
                                    [&](const Palette& palette) { return palette.id == id; }))
                        pendingPaletteSaves.insert(id);
                });
        }
    }
    if (historyDirty) {
        historyDirty = false;
        const History snapshot = library.pickHistory;
        const QString file = fileStore.historyPath();
        const quint64 takenIn = fileStore.takenIn(file);
        postCheckedSave(
            file, QStringLiteral("the pick history"),
            [this, snapshot, takenIn] { fileStore.saveUnlessChanged(snapshot, takenIn); },
            [this](const FileStore::ChangedOnDisk& changed) { takeInHistory(changed); },
            [this] { historyDirty = true; });
    }
    if (formatsDirty) writeCustomFormats();
}

void LibraryDisk::saving(const std::function<void()>& write, FoundOnDisk* found) {
    try {
        write();
    } catch (const FileStore::ChangedOnDisk& changed) {
        if (found) found->changed = changed;
        throw;
    } catch (const FileStore::OutdatedSave&) {
        if (found) found->outdated = true;
        throw;
    } catch (const FileStore::WriteError& error) {
        // The store has logged the whole message with the path; the owner
        // gets the system's reason alone, which is what the user is shown.
        throw std::runtime_error(error.reason().toStdString());
    }
}

bool LibraryDisk::wasTakenIn(const FileStore::ChangedOnDisk& changed) const {
    const auto it = versionsTakenIn.constFind(changed.path());
    return it != versionsTakenIn.cend() && *it == changed.seen();
}

bool LibraryDisk::alreadyTakenIn(const FileStore::ChangedOnDisk& changed) {
    // Writes queued before the first of them was taken back found the same
    // version; the program's own version went into the copy then.
    if (wasTakenIn(changed)) return true;
    versionsTakenIn.insert(changed.path(), changed.seen());
    fileStore.tookIn(changed.path(), changed.seen());
    tookInFromDisk = true;
    return false;
}

void LibraryDisk::takeInPalette(const QUuid& id, const FileStore::ChangedOnDisk& changed,
                                const Palette& saved, const KeptBeside& beside) {
    if (wasTakenIn(changed)) return;
    const auto it = std::find_if(library.palettesList.cbegin(), library.palettesList.cend(),
                                 [&](const Palette& palette) { return palette.id == id; });
    // Edited since the save began: the copy made beside the look at the disk
    // is not the program's version any more. The edit waits, as any unsaved
    // one does, for the next save, whose look makes the copy anew, again
    // off this thread. (An unchanged palette still shares what the save
    // held: the comparison costs nothing.)
    if (it != library.palettesList.cend() && !Library::samePalette(*it, saved)) {
        markDirty(id);
        tookInFromDisk = true; // a flush goes another round for it
        return;
    }
    if (alreadyTakenIn(changed)) return;
    if (it == library.palettesList.cend())
        return; // deleted meanwhile: its file goes, the version on disk stays where the link led
    const qsizetype index = it - library.palettesList.cbegin();
    const Palette ours = library.palettesList[index];
    const Palette& theirs = *changed.palette();
    tellCut(changed, FileStore::CutIn::Kind::palette, theirs.name);
    CreationOrder::noteCreated({theirs});
    Log::info(QStringLiteral("palette ") + idText(id) +
              QStringLiteral(" changed on disk; took that version in"));
    // The version on disk stays where it is and is what the palette shows;
    // the program's own is kept beside it, as a palette of its own.
    pendingPaletteSaves.remove(id);
    library.palettesList[index] = theirs;
    if (!beside.same) {
        Palette copy = beside.copy;
        QStringList taken;
        for (const Palette& palette : std::as_const(library.palettesList))
            taken << palette.name;
        copy.name = NameBound::copyName(ours.name, taken);
        library.palettesList.append(copy);
        markDirty(copy.id);
        keptCopies.append(
            KeptCopy{changed.path(), theirs.name, copy.name, false, KeptCopy::Why::changedOnDisk});
    }
    emit library.palettesChanged();
    // Every undo step restores whole palette lists from before: applied now,
    // one would write the program's old version over the one taken in, and
    // drop the copy.
    library.undo.removeAllActions();
    library.lastEdit.reset();
}

void LibraryDisk::takeInHistory(const FileStore::ChangedOnDisk& changed) {
    if (alreadyTakenIn(changed)) return;
    tellCut(changed, FileStore::CutIn::Kind::history);
    // No pick of either side is lost: the picks on disk that the program
    // lacks join its own, by date, and the whole goes back through the file.
    QList<Swatch> merged = library.pickHistory.entries;
    QSet<QUuid> ids;
    for (const Swatch& entry : merged)
        ids.insert(entry.id);
    qsizetype added = 0;
    for (const Swatch& entry : changed.history()->entries) {
        if (ids.contains(entry.id)) continue;
        merged.append(entry);
        ++added;
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const Swatch& a, const Swatch& b) { return a.createdAt > b.createdAt; });
    Log::info(
        QStringLiteral("the pick history changed on disk; merged %1 of its picks into this one").arg(added));
    if (added > 0) {
        library.pickHistory.entries = std::move(merged);
        emit library.historyChanged();
    }
    markHistoryDirty();
}

void LibraryDisk::removePaletteFile(const QUuid& id, const std::optional<Palette>& palette, qsizetype index,
                                    bool restore, std::function<void(const QString& refused)> done) {
    pendingPaletteSaves.remove(id);
    // A save of the palette still waiting is dropped and a save under way
    // finishes first, so none of them brings the file back; a later save (an
    // undo) takes the delete's place.
    const QString file = fileStore.palettePath(id);
    inFlight.remove(file); // a save still waiting is dropped with its outcome
    // Numbered like the saves, so that a save of the file handed over before
    // it does not end the wait, and one handed over after it does.
    const quint64 write = ++lastWrite;
    if (done) deleteWaiters[file].append(DeleteWaiter{write, std::move(done)});
    const auto found = std::make_shared<FoundOnDisk>();
    writer->post(
        file, [this, id, found] { saving([&] { fileStore.deletePalette(id); }, found.get()); },
        [this, id, file, write, found, palette, index, restore](const QString& why) {
            if (found->changed) {
                keepDeletedPalette(id, *found->changed);
                answerDeleteWaiters(file, write, QString());
                return;
            }
            keepUndeletedPalette(id, palette, index, restore, why);
            answerDeleteWaiters(file, write, why);
        },
        [this, file, write] {
            wroteFile(file);
            answerDeleteWaiters(file, write, QString());
        });
}

void LibraryDisk::answerDeleteWaiters(const QString& file, quint64 upTo, const QString& refused) {
    const auto waiting = deleteWaiters.find(file);
    if (waiting == deleteWaiters.end()) return;
    QList<DeleteWaiter> told;
    waiting->removeIf([&](const DeleteWaiter& waiter) {
        if (waiter.write > upTo) return false;
        told.append(waiter);
        return true;
    });
    if (waiting->isEmpty()) deleteWaiters.erase(waiting);
    for (const DeleteWaiter& waiter : std::as_const(told))
        waiter.tell(refused);
}

void LibraryDisk::keepUndeletedPalette(const QUuid& id, const std::optional<Palette>& palette,
                                       qsizetype index, bool restore, const QString& why) {
    // The file could not be moved aside (a read-only folder, a folder gone):
    // it is still on disk, so the palette stays in the library too, rather
    // than coming back unannounced at the next start.
    Log::error(QStringLiteral("could not delete palette ") + idText(id) + QStringLiteral(": ") + why);
    const bool back = std::any_of(library.palettesList.cbegin(), library.palettesList.cend(),
                                  [&](const Palette& p) { return p.id == id; });
    QString name = palette ? palette->name : QString();
    if (restore && palette && !back) {
        library.palettesList.insert(std::clamp<qsizetype>(index, 0, library.palettesList.size()), *palette);
        emit library.palettesChanged();
    }
    emit library.paletteDeleteFailed(id, name, why);
}

void LibraryDisk::keepDeletedPalette(const QUuid& id, const FileStore::ChangedOnDisk& changed) {
    if (std::any_of(library.palettesList.cbegin(), library.palettesList.cend(),
                    [&](const Palette& palette) { return palette.id == id; }))
        return; // back already (an undo): its next save finds the version on disk
    if (alreadyTakenIn(changed)) return;
    // Another computer changed the palette after this one last read it: the
    // delete would have removed that work. Its file stays and the palette
    // comes back as that version.
    const Palette& theirs = *changed.palette();
    CreationOrder::noteCreated({theirs});
    Log::info(QStringLiteral("palette ") + idText(id) +
              QStringLiteral(" changed on disk; kept it instead of deleting it"));
    tellCut(changed, FileStore::CutIn::Kind::palette, theirs.name);
    library.palettesList.append(theirs);
    keptCopies.append(
        KeptCopy{changed.path(), theirs.name, theirs.name, false, KeptCopy::Why::deleteRefused});
    emit library.palettesChanged();
    // An undo of the delete would bring back the program's version over it.
    library.undo.removeAllActions();
    library.lastEdit.reset();
}

void LibraryDisk::markDirty(const QUuid& id) {
    pendingPaletteSaves.insert(id);
    scheduleFlush();
}

void LibraryDisk::markHistoryDirty() {
    historyDirty = true;
    scheduleFlush();
}

void LibraryDisk::scheduleFlush() {
    const QDateTime at = clock.now();
    if (!firstUnsavedChange) firstUnsavedChange = at;
    const qint64 left = Library::flushDeadlineMilliseconds - firstUnsavedChange->msecsTo(at);
    const int delay = int(std::clamp<qint64>(left, 0, Library::flushDelayMilliseconds));
    flushTimer->start(delay, [this] { startWrites(); });
}

void LibraryDisk::retryLater() {
    // A change meanwhile flushes sooner; a retry already waiting stays.
    if (flushTimer->isPending()) return;
    flushTimer->start(retryDelay, [this] { startWrites(); });
    retryDelay = std::min(retryDelay * 2, Library::maximumRetryDelayMilliseconds);
}

void LibraryDisk::wroteFile(const QString& file) {
    retryDelay = Library::retryDelayMilliseconds;
    // The palette a token set became is on disk (or deleted by the user):
    // the set's file has served.
    if (const auto set = tokenSetsAwaitingPalette.constFind(file); set != tokenSetsAwaitingPalette.cend()) {
        fileStore.deleteTokenSet(*set);
        tokenSetsAwaitingPalette.erase(set);
    }
    // What is kept for a crash follows the disk before anyone hears of it.
    if (keeper) keeper(false);
    emit library.fileWritten(file);
}

void LibraryDisk::refused(const QString& file, const QString& why) {
    // The edit is kept where the next launch finds it before the user is
    // told that it is not on disk: a crash after the notice loses nothing.
    if (keeper) keeper(true);
    emit library.fileWriteFailed(file, why);
}

quint64 LibraryDisk::handedOver(const QString& file) {
    const quint64 write = ++lastWrite;
    inFlight.insert(file, write);
    return write;
}

void LibraryDisk::landed(const QString& file, quint64 write) {
    // A later write of the file that took this one's place is still under way.
    if (const auto it = inFlight.constFind(file); it != inFlight.cend() && *it == write) inFlight.erase(it);
}

void LibraryDisk::writeCustomFormats() {
    formatsDirty = false;
    const std::vector<ColorFormat> snapshot = library.formats;
    const QString file = fileStore.formatsPath();
    const quint64 takenIn = fileStore.takenIn(file);
    postCheckedSave(
        file, QStringLiteral("the custom formats"),
        [this, snapshot, takenIn] {
            // The entries this write replaces are those the program read or
            // wrote last; once it has landed, its own are these.
            const std::lock_guard lock(formatsOwnMutex);
            fileStore.saveCustomFormatsUnlessChanged(snapshot, formatsOwn, takenIn);
            formatsOwn = snapshot;
        },
        [this](const FileStore::ChangedOnDisk& changed) { takeInFormats(changed); },
        [this] { formatsDirty = true; });
}

// Every checked save of a library file ends here: a version found on disk is
// taken in; a save made before an earlier take-in is dropped (its edits are
// in what was taken in); any other refusal is logged, kept pending, retried
// and told.
void LibraryDisk::postCheckedSave(const QString& file, const QString& what, std::function<void()> save,
                                  std::function<void(const FileStore::ChangedOnDisk&)> takeIn,
                                  std::function<void()> keepPending) {
    const auto found = std::make_shared<FoundOnDisk>();
    const quint64 write = handedOver(file);
    writer->post(
        file, [save = std::move(save), found] { saving(save, found.get()); },
        [this, file, what, found, write, takeIn = std::move(takeIn),
         keepPending = std::move(keepPending)](const QString& why) {
            landed(file, write);
            // A save that took a delete's place (an undo of it) ends the wait for it.
            answerDeleteWaiters(file, write - 1, QString());
            if (found->changed) return takeIn(*found->changed);
            if (found->outdated) return;
            Log::error(QStringLiteral("could not save ") + what + QStringLiteral(": ") + why);
            keepPending();
            retryLater();
            refused(file, why);
        },
        [this, file, write] {
            landed(file, write);
            answerDeleteWaiters(file, write - 1, QString());
            wroteFile(file);
        });
}

void LibraryDisk::takeInFormats(const FileStore::ChangedOnDisk& changed) {
    if (alreadyTakenIn(changed)) return;
    tellCut(changed, FileStore::CutIn::Kind::formats);
    std::vector<ColorFormat> before;
    {
        const std::lock_guard lock(formatsOwnMutex);
        before = formatsOwn;
    }
    const auto byID = [](const std::vector<ColorFormat>& list, const QString& id) {
        return std::any_of(list.cbegin(), list.cend(), [&](const ColorFormat& f) { return f.id == id; });
    };
    // The formats on disk, as the launch would load them; one the user
    // deleted here, unchanged there, stays deleted (the save takes it out of
    // the file).
    const auto deletedHere = [&](const ColorFormat& format) {
        return std::find(before.cbegin(), before.cend(), format) != before.cend() &&
               !byID(library.formats, format.id);
    };
    std::vector<ColorFormat> theirs;
    // The file's entries the program now answers for: those it takes in and
    // those deleted here, which the next save replaces by its list. Any
    // other (over the size limit, a second entry of one id) stays as it is.
    std::vector<ColorFormat> accounted;
    for (const ColorFormat& format : *changed.formats()) {
        if (!ColorFormat::templateFits(format.templateText) || byID(theirs, format.id)) continue;
        if (deletedHere(format))
            accounted.push_back(format);
        else
            theirs.push_back(format);
    }
    accounted.insert(accounted.end(), theirs.cbegin(), theirs.cend());
    // The program's own join the version on disk: made here, or deleted
    // there, they are kept; changed on one side, that side's stands; changed
    // on both, the program's becomes a copy.
    JoinedFormats joined = joinFormats(theirs, library.formats, &before);
    for (const JoinedFormats::Copy& copy : joined.copies)
        keptCopies.append(
            KeptCopy{changed.path(), copy.inPlace.name, copy.copy.name, true, KeptCopy::Why::changedOnDisk});
    Log::info(QStringLiteral("the custom formats changed on disk; took them in"));
    {
        const std::lock_guard lock(formatsOwnMutex);
        formatsOwn = accounted;
    }
    if (joined.formats != library.formats) {
        library.formats = std::move(joined.formats);
        emit library.customFormatsChanged();
    }
    writeCustomFormats();
}

void LibraryDisk::tellCut(const FileStore::ChangedOnDisk& changed, FileStore::CutIn::Kind kind,
                          const QString& name) {
    if (!changed.cuts().any()) return;
    emit library.textCutInTakenInFile(
        FileStore::CutIn{changed.path(), changed.seen().hash, kind, name, changed.cuts()});
}

} // namespace tessik
