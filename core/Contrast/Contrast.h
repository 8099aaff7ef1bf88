#pragma once

// Contrast of a text colour against a background: the WCAG 2 ratio with its
// conformance levels, the APCA lightness contrast Lc with a rating, and a
// search for the nearest text lightness that meets a target.

#include "Color/ColorValue.h"

#include <QString>
#include <optional>

namespace tessik {

namespace WCAG {
enum class Level { fail, aaLarge, aa, aaa };
QString toRawValue(Level level); // also the text shown
std::optional<Level> levelFromRawValue(const QString& raw);

// (L1 + 0.05) / (L2 + 0.05) of the relative luminances; order does not matter.
double ratio(const ColorValue& first, const ColorValue& second);
Level level(double ratio);
Level level(const ColorValue& first, const ColorValue& second);
} // namespace WCAG

namespace APCA {
enum class Rating { invisible, nonText, large, minimum, preferred, body };
QString toRawValue(Rating rating); // also the text shown
std::optional<Rating> ratingFromRawValue(const QString& raw);

double screenY(const ColorValue& color);
// Signed Lc: positive for dark text on a light background, negative otherwise.
double contrast(const ColorValue& text, const ColorValue& background);
Rating rating(double lc);
} // namespace APCA

struct ContrastReport {
    ColorValue foreground;
    ColorValue background;
    double wcagRatio = 1;
    WCAG::Level wcagLevel = WCAG::Level::fail;
    double apcaLc = 0;
    APCA::Rating apcaRating = APCA::Rating::invisible;

    ContrastReport(const ColorValue& foreground, const ColorValue& background);
};

namespace ContrastFixer {
struct Target {
    enum class Kind { wcag, apca };
    Kind kind = Kind::wcag;
    double value = 4.5; // a WCAG ratio, or an APCA Lc magnitude

    static constexpr Target wcag(double ratio) { return {Kind::wcag, ratio}; }
    static constexpr Target apca(double lc) { return {Kind::apca, lc}; }
    static constexpr Target aa() { return wcag(4.5); }
    static constexpr Target aaa() { return wcag(7); }
    static constexpr Target apcaBody() { return apca(75); }
    static constexpr Target apcaMinimum() { return apca(60); }
    bool operator==(const Target&) const = default;
};

// The colour of the foreground's hue and chroma, closest in lightness to it,
// that meets the target against the background; the foreground itself when it
// already does; nothing when neither darkening nor lightening can.
std::optional<ColorValue> fix(const ColorValue& foreground, const ColorValue& background, Target target);
} // namespace ContrastFixer

} // namespace tessik
