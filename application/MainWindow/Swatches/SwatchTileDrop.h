#pragma once

// What dropping swatches on a tile of a grid section does. Dragged swatches
// of this section move to just before the tile (one "Move" step); every
// other entry (from another section or palette, the recent picks, or text)
// is copied in before the tile with a new id (one "Add" step). The answer
// says whether the library changed, so a drop that moved and added nothing
// is not reported as accepted.

#include "MainWindow/Swatches/SwatchDrag.h"

#include <QUuid>

namespace tessik {

class Library;

// `paletteID` owns the section; `target` is the tile dropped on.
bool dropOnSwatch(Library& library, const QUuid& paletteID, const QUuid& target, const SwatchDrag& drag);

} // namespace tessik
