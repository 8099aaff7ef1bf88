/*
 * Applies a drop on a palette tile by splitting the dragged entries into swatches the palette
 * already holds, which are reordered, and the rest, which are inserted as new swatches. The move
 * comes first and the insertion looks up its position afterwards, so moved tiles end up before the
 * added ones, and both before the target.
 */
#include "MainWindow/Swatches/SwatchTileDrop.h"

#include "State/Library.h"

#include <QDateTime>
#include <QSet>

namespace tessik {

namespace {

QList<QUuid> swatchIDs(const Palette& palette) {
    QList<QUuid> ids;
    for (const Swatch& swatch : palette.swatches)
        ids.append(swatch.id);
    return ids;
}

// The order after taking `moving` out (in palette order) and putting them back before `target`.
QList<QUuid> movedBefore(const QList<QUuid>& order, const QList<QUuid>& moving, const QUuid& target) {
    // With order A B C D, moving D and B, and target C, taken is B D and staying is A C. The
    // result is A B D C: palette order wins over drag order.
    const QSet<QUuid> set(moving.cbegin(), moving.cend());
    QList<QUuid> taken, staying;
    for (const QUuid& id : order)
        (set.contains(id) ? taken : staying).append(id);
    qsizetype at = staying.indexOf(target);
    // A target missing from the remaining tiles sends the moved ones to the end.
    if (at < 0) at = staying.size();
    for (const QUuid& id : taken)
        staying.insert(at++, id);
    return staying;
}

} // namespace

bool dropOnSwatch(Library& library, const QUuid& paletteID, const QUuid& target, const SwatchDrag& drag) {
    const auto palette = library.palette(paletteID);
    if (!palette) return false;
    const QList<QUuid> before = swatchIDs(*palette);
    const QSet<QUuid> own(before.cbegin(), before.cend());

    QList<QUuid> moving;
    QList<SwatchDrag::Entry> added;
    for (const SwatchDrag::Entry& entry : drag.entries) {
        if (entry.id && own.contains(*entry.id)) {
            // A tile dropped on itself is skipped, as it cannot be placed before itself.
            if (*entry.id != target) moving.append(*entry.id);
        } else {
            added.append(entry);
        }
    }

    bool changed = false;
    // Tiles already sitting just before the target would end where they are:
    // no step for that.
    if (!moving.isEmpty() && movedBefore(before, moving, target) != before) {
        library.moveSwatches(moving, paletteID, target);
        changed = true;
    }
    if (!added.isEmpty() && library.palette(paletteID)) {
        const QString name = Library::stepName(QStringLiteral("Add"), added.size(), QStringLiteral("Color"),
                                               QStringLiteral("Colors"));
        const QDateTime now = QDateTime::currentDateTimeUtc();
        library.updatePalette(paletteID, name, std::nullopt, [&](Palette& palette) {
            // The end is the fallback when the target is not among the swatches.
            qsizetype at = palette.swatches.size();
            for (qsizetype i = 0; i < palette.swatches.size(); ++i)
                if (palette.swatches[i].id == target) at = i;
            // Advancing the position keeps drag order: with the target at 2, two entries land at 2
            // and 3 and the target shifts to 4.
            for (const SwatchDrag::Entry& entry : added)
                palette.swatches.insert(at++,
                                        Swatch(QUuid::createUuid(), entry.color, entry.name, QString(), now));
        });
        changed = true;
    }
    return changed;
}

} // namespace tessik
