#pragma once

// Reads dropped swatches out of drag data for the palette page and the
// sidebar's rows.

#include "MainWindow/Palette/DroppedSwatches.h"

class QMimeData;

namespace tessik::PaletteDropData {

bool canRead(const QMimeData& data);
QList<DroppedSwatch> entries(const QMimeData& data);

} // namespace tessik::PaletteDropData
