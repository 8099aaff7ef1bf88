/*
 * Applies the edits of the loaded library in memory: palettes and their swatches, the pick history
 * and the custom colour formats. An edit changes the list, emits the matching signal and marks the
 * data for saving, or writes it in the case of formats. Calls that arrive before loading is done
 * hand deferredUntilLoaded a copy of themselves, so indexes and ids are looked up only in loaded
 * data. Edits inside a palette find its top-level root with rootIndex, then go through editRoot,
 * which handles undo, and changeRoot, which checks and stores the new tree. Changes to the list of
 * roots use a transaction, except a lone insert, which registers a smaller step.
 */
#include "Library.h"

#include "Foundation/Log.h"
#include "Palettes/NameBound.h"
#include "Palettes/NameBoundEdit.h"

#include <QSet>
#include <QStringList>

#include <algorithm>

namespace tessik {

namespace {

QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// that stood at the destination; invalid offsets were filtered by the caller.
template <class T>
QList<T> moved(const QList<T>& list, const QList<qsizetype>& offsets, qsizetype destination) {
    // Offsets become flags, so a duplicate offset moves its element once, and moved elements keep
    // their list order whatever the order of the offsets. The destination counts positions in the
    // list before the move: [A, B, C, D] with offset 0 and destination 3 gives B and C, then A,
    // then D. An offset outside the list would index past the flags.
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
    // A destination equal to count is allowed and means the end of the list.
    if (destination < 0 || destination > count) return std::nullopt;
    // Offsets out of range are dropped without a word. If none remain the result is an empty list,
    // not nullopt, so the callers go on with a move that changes no order.
    QList<qsizetype> valid;
    for (qsizetype offset : offsets)
        if (offset >= 0 && offset < count) valid.append(offset);
    return valid;
}

} // namespace

void Library::setHistoryLimit(int limit) {
    // A true result means the call was kept for later, so nothing below may run now. The closure
    // captures its arguments by value because it can outlive the caller, and it enters this same
    // method again. The other edits here start the same way.
    if (deferredUntilLoaded([this, limit] { setHistoryLimit(limit); })) return;
    if (pickHistory.limit != limit) {
        pickHistory.limit = limit;
        emit historyChanged();
    }
    // Marked even when the limit is unchanged; only the signal depends on a difference.
    markHistoryDirty();
}

void Library::saveCustomFormat(const ColorFormat& given) {
    if (deferredUntilLoaded([this, given] { saveCustomFormat(given); })) return;
    ColorFormat format = given;
    // Bounded before the comparison below, so the stored format is compared with what would really
    // be stored, not with the raw input.
    NameBound::bound(format);
    const auto it = std::find_if(formats.begin(), formats.end(),
                                 [&](const ColorFormat& existing) { return existing.id == format.id; });
    // A format with a known id is replaced in place and keeps its position; a new one goes to the
    // end. Saving an equal format emits nothing, but the formats are still written.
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
    // Removes every format that carries the id. With no match there is no signal, though the
    // formats are written all the same.
    if (std::erase_if(formats, [&](const ColorFormat& format) { return format.id == id; }) > 0)
        emit customFormatsChanged();
    writeCustomFormats();
}

void Library::deleteCustomFormat(const ColorFormat& format) {
    if (deferredUntilLoaded([this, format] { deleteCustomFormat(format); })) return;
    // Matches the whole format, so among several that share an id only the equal one goes. When
    // none is equal, for instance because the caller holds an outdated copy, the deletion falls
    // back to the id.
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
    // Roots are searched in list order and the hit is returned by value, so changing the result
    // does not change the library.
    for (const Palette& root : palettesList)
        if (auto hit = root.find(id)) return hit;
    return std::nullopt;
}

std::optional<Palette> Library::rootPalette(const QUuid& containing) const {
    if (const auto index = rootIndex(containing)) return palettesList[*index];
    return std::nullopt;
}

// The index holds only until the list next changes, so callers take it after the deferral check
// and use it at once.
std::optional<qsizetype> Library::rootIndex(const QUuid& containing) const {
    for (qsizetype i = 0; i < palettesList.size(); ++i)
        if (palettesList[i].find(containing)) return i;
    return std::nullopt;
}

ColorFormat Library::format(const QString& id) const {
    return ColorFormat::find(id, formats);
}

// --- History

void Library::recordPick(const ColorValue& color) {
    if (deferredUntilLoaded([this, color] { recordPick(color); })) return;
    // No transaction is opened here, unlike in removeFromHistory and clearHistory.
    pickHistory.add(color);
    emit historyChanged();
    markHistoryDirty();
}

void Library::nameLatestHistoryEntry(const ColorValue& color, const QString& name) {
    if (deferredUntilLoaded([this, color, name] { nameLatestHistoryEntry(color, name); })) return;
    // Entries are matched by their hex text, so colours that differ but give the same text count
    // as the same. Only the first match in list order is renamed; without one nothing is emitted
    // or marked.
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
        // The size before and after tells whether the id was there, so an unknown id emits no
        // signal.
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

bool Library::changeRoot(qsizetype index, const QUuid& target, const std::function<void(Palette&)>& change) {
    // The edit runs on a copy and reaches the list only after the depth check, so a refused edit
    // leaves the list, the signal and the dirty mark untouched. The caller must pass a valid
    // index, and learns of a refusal from the false result.
    Palette changed = palettesList[index];
    changed.update(target, change);
    // A rename, a note, a pasted or imported swatch: whatever an edit
    // brought in is held to the rule for text that enters. What it left as
    // it was is held already, and is not read again.
    NameBound::boundEdit(changed, palettesList.at(index));
    // A tree deeper than the readers take would vanish at the next launch.
    if (changed.levels() > maximumPaletteDepth) {
        Log::error(QStringLiteral("Refused an edit of palette ") + idText(changed.id) + QStringLiteral(": ") +
                   subPaletteDepthMessage());
        return false;
    }
    palettesList[index] = std::move(changed);
    emit palettesChanged();
    markDirty(palettesList[index].id);
    return true;
}

void Library::editRoot(const QString& undoName, const std::optional<QString>& coalesce, qsizetype index,
                       const QUuid& target, const std::function<void(Palette&)>& change) {
    // Inside a transaction the edit joins it and registers no step of its own. A refusal by
    // changeRoot is then only logged.
    if (transactionDepth > 0) {
        transaction(undoName, coalesce, [&] { changeRoot(index, target, change); });
        return;
    }
    // On its own an edit is undone by putting its palette back. A
    // transaction's snapshot would share the list, and the edit would then
    // copy every palette of the library, at each pick into a palette.
    const Palette before = palettesList.at(index);
    if (!changeRoot(index, target, change)) return;
    // Looked up again by id rather than by index, because changeRoot has emitted palettesChanged
    // by now and directly connected slots run within that emit.
    const auto edited = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                     [&](const Palette& palette) { return palette.id == before.id; });
    // An edit that left the palette the same gets no undo step, although the signal and the dirty
    // mark have already gone out.
    if (edited != palettesList.cend() && samePalette(before, *edited)) return;
    Step step;
    step.root = before;
    step.rootAt = index;
    registerEdit(step, undoName, coalesce);
}

// The swatch is returned whether or not it finds a place: if `to` names no palette when the
// insertion runs, insertSwatch does nothing and reports nothing.
Swatch Library::addSwatch(const ColorValue& color, const QString& name, const QUuid& to) {
    const Swatch swatch(QUuid::createUuid(), color, NameBound::cut(name), QString(), now());
    // Kept whole, so the swatch added later is the one returned now.
    if (!deferredUntilLoaded([this, swatch, to] { insertSwatch(swatch, to); })) insertSwatch(swatch, to);
    return swatch;
}

void Library::insertSwatch(const Swatch& swatch, const QUuid& to) {
    const auto root = rootIndex(to);
    if (!root) return;
    editRoot(QStringLiteral("Add Color"), std::nullopt, *root, to,
             [&](Palette& palette) { palette.swatches.append(swatch); });
}

void Library::updateSwatch(const QUuid& swatch, const QUuid& in, const QString& undoName,
                           const std::function<void(Swatch&)>& change) {
    if (deferredUntilLoaded([=, this] { updateSwatch(swatch, in, undoName, change); })) return;
    // The key depends on the swatch alone, so successive edits of one swatch carry the same key to
    // registerEdit, and edits of different swatches carry different ones.
    const QString key = QStringLiteral("swatch:") + idText(swatch);
    const auto root = rootIndex(in);
    if (!root) return;
    editRoot(undoName, key, *root, in, [&](Palette& palette) {
        // Found by reading, so only the chunk that holds it is copied.
        const qsizetype index = palette.swatches.indexOf(swatch);
        // A swatch that is no longer in the palette is skipped and `change` is not called.
        if (index >= 0) change(palette.swatches.mutableAt(index));
    });
}

void Library::removeSwatch(const QUuid& swatch, const QUuid& from) {
    if (deferredUntilLoaded([=, this] { removeSwatch(swatch, from); })) return;
    const auto root = rootIndex(from);
    if (!root) return;
    editRoot(QStringLiteral("Delete Color"), std::nullopt, *root, from, [&](Palette& palette) {
        palette.swatches.removeIf([&](const Swatch& candidate) { return candidate.id == swatch; });
    });
}

void Library::moveSwatches(const QList<QUuid>& ids, const QUuid& in, const std::optional<QUuid>& before) {
    if (deferredUntilLoaded([=, this] { moveSwatches(ids, in, before); })) return;
    const QString name =
        stepName(QStringLiteral("Move"), ids.size(), QStringLiteral("Color"), QStringLiteral("Colors"));
    const auto root = rootIndex(in);
    if (!root) return;
    // The set only answers whether a swatch moves. The order of the moved swatches comes from the
    // palette, not from `ids`.
    const QSet<QUuid> idSet(ids.cbegin(), ids.cend());
    editRoot(name, std::nullopt, *root, in, [&](Palette& palette) {
        QList<Swatch> moving;
        QList<Swatch> staying;
        for (const Swatch& swatch : std::as_const(palette.swatches))
            (idSet.contains(swatch.id) ? moving : staying).append(swatch);
        if (moving.isEmpty()) return;
        // The end is the default, used when `before` is empty, is not in this palette or is itself
        // one of the moving swatches. The position is counted in `staying`, after the moving ones
        // are taken out: for [A, B, C, D], moving D and A before C leaves [B, C], finds position 1
        // and gives B, A, D, C.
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
    // A parent that is not found is treated like no parent at all, so the palette is then made at
    // the top level.
    const auto root = parent ? rootIndex(*parent) : std::nullopt;
    if (root) {
        // Checked before the edit because editRoot returns nothing: without this, a palette that
        // changeRoot refused would still be returned as made. The refusal shows as a
        // default-constructed Palette.
        if (!canAddSubPalette(*parent)) {
            Log::error(QStringLiteral("No sub-palette made: ") + subPaletteDepthMessage());
            return {};
        }
        // rootIndex has just found the parent in this root, so the result can be dereferenced. The
        // name has to be unique only among the parent's direct children.
        const auto parentPalette = palettesList[*root].find(*parent);
        QStringList siblings;
        for (const Palette& child : parentPalette->children)
            siblings.append(child.name);
        const Palette made(id, uniqueName(name, siblings), QString(), {}, {}, at, at);
        editRoot(QStringLiteral("New Palette"), std::nullopt, *root, *parent,
                 [&](Palette& palette) { palette.children.append(made); });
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

// Looks at the parent's level alone, which is enough for a new, empty child; a parent at the
// maximum level takes none. An unknown parent gives false.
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
    Palette palette = given;
    NameBound::bound(palette);
    insertHeld(std::move(palette), undoName);
}

// Expects a palette whose texts are already held to their bounds, as insert does before calling;
// nothing is cut here. A tree that is too deep is logged and dropped, and the caller gets no
// result to tell it so.
void Library::insertHeld(Palette palette, const QString& undoName) {
    if (deferredUntilLoaded([=, this] { insertHeld(palette, undoName); })) return;
    palette = inCreationOrder(std::move(palette));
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
    // The id is looked up when the call really runs, so a palette that is gone by then makes this
    // do nothing.
    if (deferredUntilLoaded([=, this] { updatePalette(id, undoName, coalesce, change); })) return;
    const auto root = rootIndex(id);
    if (!root) return;
    editRoot(undoName, coalesce, *root, id, change);
}

void Library::deletePalette(const QUuid& id) {
    deletePalette(id, {});
}

void Library::deletePalette(const QUuid& id, std::function<void(const QString& refused)> done) {
    if (deferredUntilLoaded([this, id, done] { deletePalette(id, done); })) return;
    const auto top = std::find_if(palettesList.cbegin(), palettesList.cend(),
                                  [&](const Palette& palette) { return palette.id == id; });
    // A top-level palette has a file of its own, which must be removed; a nested one is stored
    // with its root, so there the root is marked for saving instead.
    if (top != palettesList.cend()) {
        const qsizetype index = top - palettesList.cbegin();
        transaction(QStringLiteral("Delete Palette"), [&] {
            const Palette gone = palettesList.takeAt(index);
            emit palettesChanged();
            // `done` is handed over with the file removal, and the return below keeps it from
            // being called a second time at the end.
            disk->removePaletteFile(id, gone, index, true, std::move(done));
        });
        return;
    }
    const auto root = rootIndex(id);
    if (root) {
        transaction(QStringLiteral("Delete Palette"), [&] {
            palettesList[*root].remove(id);
            emit palettesChanged();
            markDirty(palettesList[*root].id);
        });
    }
    // Reached for a nested palette and for an unknown id alike. Both report an empty string at
    // once, as no file has to be removed.
    if (done) done(QString());
}

void Library::movePalettes(const QList<qsizetype>& fromOffsets, qsizetype toOffset) {
    if (deferredUntilLoaded([=, this] { movePalettes(fromOffsets, toOffset); })) return;
    const auto offsets = validOffsets(fromOffsets, toOffset, palettesList.size());
    if (!offsets) return;
    transaction(QStringLiteral("Move Palette"), [&] {
        QList<Palette> reordered = moved(palettesList, *offsets, toOffset);
        QList<QUuid> dirty;
        for (qsizetype i = 0; i < reordered.size(); ++i) {
            // Only palettes whose stored position changes are marked. Moving offset 0 to 2 in [A,
            // B, C], numbered 0 to 2, gives B 0, A 1 and C still 2, so C is not marked. A palette
            // without a sortIndex compares unequal and receives one.
            if (reordered[i].sortIndex != std::optional<qint64>(i)) {
                reordered[i].sortIndex = i;
                dirty.append(reordered[i].id);
            }
        }
        // The renumbered list is put in place before the marks, so the marked ids belong to
        // palettes that already carry their new positions.
        setPalettes(std::move(reordered));
        for (const QUuid& id : dirty)
            markDirty(id);
    });
}

void Library::moveChildren(const QUuid& of, const QList<qsizetype>& fromOffsets, qsizetype toOffset) {
    if (deferredUntilLoaded([=, this] { moveChildren(of, fromOffsets, toOffset); })) return;
    const auto root = rootIndex(of);
    if (!root) return;
    // The offsets count the direct children of `of`, and rootIndex has shown that `of` exists in
    // this root. No sortIndex is set, since the order of the children is that of the list itself.
    const auto offsets = validOffsets(fromOffsets, toOffset, palettesList[*root].find(of)->children.size());
    if (!offsets) return;
    editRoot(QStringLiteral("Move Palette"), std::nullopt, *root, of,
             [&](Palette& palette) { palette.children = moved(palette.children, *offsets, toOffset); });
}

QString Library::uniqueName(const QString& given, const QStringList& among) {
    return NameBound::unique(given, among);
}

QString Library::uniquePaletteName(const QString& name) const {
    // Collects top-level names only, so a nested palette may share its name with a root.
    QStringList names;
    for (const Palette& palette : palettesList)
        names.append(palette.name);
    return uniqueName(name, names);
}

} // namespace tessik
