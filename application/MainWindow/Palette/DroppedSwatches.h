#pragma once

// Copying dropped swatches into a palette. A dropped swatch that already sits
// anywhere in the palette's tree is left out, so dragging swatches back onto
// their own palette (or an ancestor) adds nothing; the rest become new
// swatches at the end of the palette's own list, as one undo step.

#include "Color/ColorValue.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace tessik {

class Library;

struct DroppedSwatch {
    std::optional<QUuid> id; // none for colours that came from text
    ColorValue color;
    QString name;
};

namespace DroppedSwatches {

// The entries not yet in the palette's tree, in drop order; two entries of
// one drop with the same id both stay.
QList<DroppedSwatch> fresh(const Library& library, const QUuid& paletteID,
                           const QList<DroppedSwatch>& entries);
// Appends the fresh entries in one step ("Add Color", "Add 3 Colors");
// answers how many were added. Nothing fresh leaves no undo step.
qsizetype copyInto(Library& library, const QUuid& paletteID, const QList<DroppedSwatch>& entries);

} // namespace DroppedSwatches
} // namespace tessik
