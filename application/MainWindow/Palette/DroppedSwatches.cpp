#include "DroppedSwatches.h"

#include "State/Library.h"

#include <QSet>

namespace tessik::DroppedSwatches {

QList<DroppedSwatch> fresh(const Library& library, const QUuid& paletteID,
                           const QList<DroppedSwatch>& entries) {
    QSet<QUuid> existing;
    if (const auto palette = library.palette(paletteID))
        for (const Swatch& swatch : palette->allSwatches())
            existing.insert(swatch.id);
    QList<DroppedSwatch> kept;
    for (const DroppedSwatch& entry : entries)
        if (!entry.id || !existing.contains(*entry.id)) kept.append(entry);
    return kept;
}

qsizetype copyInto(Library& library, const QUuid& paletteID, const QList<DroppedSwatch>& entries) {
    const QList<DroppedSwatch> kept = fresh(library, paletteID, entries);
    if (kept.isEmpty() || !library.palette(paletteID)) return 0;
    const QString name = Library::stepName(QStringLiteral("Add"), kept.size(), QStringLiteral("Color"),
                                           QStringLiteral("Colors"));
    library.transaction(name, [&] {
        for (const DroppedSwatch& entry : kept)
            library.addSwatch(entry.color, entry.name, paletteID);
    });
    return kept.size();
}

} // namespace tessik::DroppedSwatches
