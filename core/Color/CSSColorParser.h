#pragma once

// Turns CSS colour text (hex, named colours, the functional notations) and a
// few forms designers paste from code into a colour, or into nothing.

#include "ColorValue.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace tessik::CSSColorParser {

std::optional<ColorValue> parse(const QString& text);
// As parse(), for values read out of a stylesheet: CSS has no bare or "0x"
// hexadecimal, so "400" (a font weight) or "221" (a hue) is no colour there;
// a hexadecimal colour needs its "#".
std::optional<ColorValue> parseStylesheetValue(const QString& text);
std::optional<ColorValue> parseHex(const QString& text);

// One component of a colour function: "none" is 0, "n%" is n * percentBase / 100,
// anything else must be a plain number. The result may be infinite or NaN
// ("inf", "1e999"); the parser refuses such components itself.
std::optional<double> number(QStringView piece, double percentBase);
// A hue: a plain number or one with "deg", "grad", "rad" or "turn"; "none" is 0.
std::optional<double> angle(QStringView piece);
// The number syntax of C's strtod in the C locale (sign, digits, point,
// exponent, hexadecimal, inf and nan), read without the process locale.
// Leading white space and trailing characters fail.
std::optional<double> plainNumber(QStringView text);

} // namespace tessik::CSSColorParser
