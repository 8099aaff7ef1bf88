// The library's undo steps: a transaction snapshots the lists, its close
// turns what changed into one step, and applying a step puts the lists back
// and writes what that changed.

#include "Library.h"

#include <QHash>

#include <algorithm>

namespace tessik {

bool Library::samePalette(const Palette& a, const Palette& b) {
    return a.id == b.id && a.updatedAt == b.updatedAt && a == b;
}

// Palette's defaulted equality compares its children as a QList<Palette>;
// comparing two lists before Palette's own operator has been instantiated in
// a translation unit makes the compiler find it recursive and delete it. So
// lists are compared here, element by element. The date check first rejects
// the palette an edit touched without walking its swatches; lists still
// shared with a snapshot compare by pointer, and swatch lists skip the chunks
// they still share, so a comparison costs what an edit changed.
bool Library::samePalettes(const QList<Palette>& a, const QList<Palette>& b) {
    if (a.size() != b.size()) return false;
    if (a.constData() == b.constData()) return true;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (!samePalette(a[i], b[i])) return false;
    return true;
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
    registerEdit(step, name, coalesce);
}

void Library::registerEdit(const Step& step, const QString& name, const std::optional<QString>& coalesce) {
    const QDateTime at = now();
    if (!coalesce) {
        lastEdit.reset();
        registerStep(step, name);
        return;
    }
    const std::shared_ptr<Step> earlier = lastEdit ? lastEdit->step.lock() : nullptr;
    const bool folds = earlier && !undo.isUndoing() && !undo.isRedoing() && lastEdit->key == *coalesce &&
                       lastEdit->at.msecsTo(at) < coalesceWindowMilliseconds;
    if (folds) {
        fold(*earlier, step);
        lastEdit = LastEdit{*coalesce, at, earlier};
        return;
    }
    lastEdit = LastEdit{*coalesce, at, registerStep(step, name)};
}

// A step of whole lists puts back every palette as it was before the run
// already. A step that puts back one palette takes in the other palettes
// the later edit changed: the lists before the run are the later step's
// (or the lists now) with the palettes of both steps put back.
void Library::fold(Step& earlier, const Step& later) const {
    if (!earlier.root || (later.root && later.root->id == earlier.root->id) ||
        (!later.root && !later.palettes))
        return;
    QList<Palette> before = later.palettes ? *later.palettes : palettesList;
    const auto putBack = [&before](const Palette& palette, qsizetype at) {
        const auto it = std::find_if(before.cbegin(), before.cend(),
                                     [&](const Palette& candidate) { return candidate.id == palette.id; });
        if (it != before.cend())
            before[it - before.cbegin()] = palette;
        else
            before.insert(std::clamp<qsizetype>(at, 0, before.size()), palette);
    };
    if (later.root) putBack(*later.root, later.rootAt);
    putBack(*earlier.root, earlier.rootAt);
    earlier.palettes = std::move(before);
    earlier.root.reset();
}

std::shared_ptr<Library::Step> Library::registerStep(const Step& step, const QString& name) {
    // Held by the undo stack, where a later edit of the run can still fold into it.
    const auto held = std::make_shared<Step>(step);
    undo.registerUndo([this, held, name] { registerStep(apply(*held), name); });
    undo.setActionName(name);
    return held;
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
    if (step.root) {
        const Palette& restored = *step.root;
        const auto it = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                     [&](const Palette& palette) { return palette.id == restored.id; });
        if (it != palettesList.cend()) {
            const qsizetype index = it - palettesList.cbegin();
            inverse.root = *it;
            inverse.rootAt = index;
            const bool same = samePalette(*it, restored);
            palettesList[index] = restored;
            emit palettesChanged();
            if (!same) markDirty(restored.id);
        } else {
            // Gone by a change that made no step: back at its place, as a
            // whole list put back would have it.
            palettesList.insert(std::clamp<qsizetype>(step.rootAt, 0, palettesList.size()), restored);
            emit palettesChanged();
            markDirty(restored.id);
            inverse.takeAppended = restored.id;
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

} // namespace tessik
