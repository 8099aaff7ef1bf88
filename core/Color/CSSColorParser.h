#pragma once

// Turns CSS colour text (hex, named colours, the functional notations) and a
// few forms designers paste from code into a colour, or into nothing.

#include "ColorValue.h"

#include <QString>
#include <optional>

namespace tessik::CSSColorParser {

std::optional<ColorValue> parse(const QString& text);
std::optional<ColorValue> parseHex(const QString& text);

} // namespace tessik::CSSColorParser
