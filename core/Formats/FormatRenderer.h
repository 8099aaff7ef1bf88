#pragma once

// Renders a copy-format template such as "rgb({r} {g} {b})" for a colour.
// Placeholders are a token in braces with an optional ":precision"; anything
// the renderer does not understand is copied as typed, never an error.

#include "Color/ColorValue.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace tessik::FormatRenderer {

struct TokenInfo {
    QString token;
    QString description;
};

// The documented tokens, in the order the format editor lists them. "HEX8"
// and "argb" are accepted too but not listed.
const std::vector<TokenInfo>& tokens();

// A template asking for more digits than this gets this many: a custom format
// read from a backup file must not be able to ask for billions of digits.
constexpr qint64 maxPrecision = 100;

QString render(const QString& templateText, const ColorValue& color);

// The text of one token, or nothing for an unknown token. Text and integer
// tokens ignore the precision.
std::optional<QString> value(QStringView token, const ColorValue& color, std::optional<qint64> precision);

// The number rule: below 1 digit an integer (half away from zero); else fixed
// digits, trailing zeros trimmed only when the template gave no precision.
QString num(double x, std::optional<qint64> precision, int defaultPrecision);

// An optional sign and ASCII digits within 64 bits, else nothing.
std::optional<qint64> parsePrecision(QStringView text);

} // namespace tessik::FormatRenderer
