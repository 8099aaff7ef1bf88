#pragma once

// Palettes as the bridge sends and receives them: the whole-tree palette
// object, the short list entry with its preview colours, and the lenient
// reader of palettes that clients send.

#include "Palettes/Palette.h"

#include <QJsonObject>
#include <QJsonValue>
#include <optional>

namespace tessik::BridgePaletteJSON {

// {"id", "name", "swatches", "children", "note" (only when not empty)}, recursively.
QJsonObject json(const Palette& palette);
// {"id", "hex", "alpha", "name" (only when not empty), "rgb"}.
QJsonObject json(const Swatch& swatch);
// {"id", "name", "count", "groups", "preview"} of a top-level palette.
QJsonObject listEntry(const Palette& palette);

// The palette a client describes, with fresh ids; nothing when it has no name
// or neither usable swatches nor usable groups, or when it nests deeper than
// maximumPaletteDepth (such a palette could be stored but not read back).
std::optional<Palette> palette(const QJsonObject& request);

// Helpers shared by the routes.
// A JSON number without a fractional part (12.0 yes, 12.5 no); booleans are not numbers.
std::optional<double> integralNumber(const QJsonValue& value);
// An array whose elements are all objects; anything else counts as absent.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue& value);
// A name a request gives, as every name is entered (NameBound::entered): cut
// to the longest name the program keeps, so an answer never echoes a name of
// megabytes that the library would not hold either, then trimmed. Empty when
// the value is not a string.
QString requestName(const QJsonValue& value);
// "#" and the six hex digits of the colour clamped to sRGB.
QString hexText(const ColorValue& color);

} // namespace tessik::BridgePaletteJSON
