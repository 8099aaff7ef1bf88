#include "PaletteDropData.h"

#include "MainWindow/Swatches/SwatchDrag.h"

#include <QMimeData>

namespace tessik::PaletteDropData {

bool canRead(const QMimeData& data) {
    return SwatchDrag::canRead(data);
}

QList<DroppedSwatch> entries(const QMimeData& data) {
    QList<DroppedSwatch> list;
    if (const auto drag = SwatchDrag::fromMimeData(data))
        for (const SwatchDrag::Entry& entry : drag->entries)
            list.append({entry.id, entry.color, entry.name});
    return list;
}

} // namespace tessik::PaletteDropData
