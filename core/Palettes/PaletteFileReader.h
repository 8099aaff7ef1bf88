#pragma once

// The quick way in for a palette file: reads the bytes once, front to back,
// and builds the palette, its swatches and its sub-palettes as it goes, with
// no document tree in between. A big library is read at every launch, and
// the tree of a whole file (every key and number as its own value, then
// copied out again) costs more than the palette it describes.
//
// It only answers when it is sure: for the files the store writes, and
// anything shaped like them, it gives the palette that
// Palette::fromJSON(JSONCoding::decode(bytes)) would give. For anything
// else — a file that is not JSON, a palette that does not read, and the rare
// shapes it leaves to the document reader (escaped keys, repeated keys, lone
// surrogates, numbers the document reader may refuse, a byte-order mark, …)
// — it gives nothing, and the caller decides with the document reader. So a
// file is accepted, refused and reported exactly as before.

#include "Palettes/Palette.h"

#include <QByteArrayView>
#include <optional>

namespace tessik::PaletteFileReader {

// The palette, or nothing when the document reader must decide. What was
// cut of its names and notes (NameBound) is counted in `cuts`, when given;
// the palette's own name before the cut goes to `wholeName`, when given.
std::optional<Palette> read(QByteArrayView bytes, NameBound::Cuts* cuts = nullptr,
                            QString* wholeName = nullptr);

} // namespace tessik::PaletteFileReader
