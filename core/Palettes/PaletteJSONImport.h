#pragma once

// Reads back a palette tree written by the "Tessik JSON" export (a palette
// file's JSON on its own). The tree comes back whole — names, notes,
// sub-palettes, recipes and exact colours — under fresh ids, so importing a
// file never overwrites a palette of the library, however often it is
// imported. Pure functions; no files.

#include "Palettes/Palette.h"

#include <QDateTime>
#include <QString>
#include <optional>

namespace tessik::PaletteJSONImport {

enum class Shape {
    other,   // not a palette tree: leave it to the design-token reader
    palette, // a palette tree that reads
    damaged, // shaped like a palette tree, but a value in it does not read
};

struct Reading {
    Shape shape = Shape::other;
    std::optional<Palette> palette; // set for Shape::palette
    NameBound::Cuts cuts;           // what of its names and notes was cut (NameBound)
};

// A JSON object with a text "name" and "swatches" and "children" lists — what
// the export always writes — is a palette tree; nothing else is. The palette
// is new to the library at `importedAt` (see withFreshIDs).
Reading read(const QString& text, const QDateTime& importedAt);

// The same tree with new ids for every palette and swatch, not linked to any
// file and with no place in the library's order yet. The top palette is
// created and updated at `importedAt`: the library orders palettes without a
// place by creation, so the file's own date would put the import among the
// palettes of that time, above newer ones, from the next start on.
Palette withFreshIDs(Palette palette, const QDateTime& importedAt);

} // namespace tessik::PaletteJSONImport
