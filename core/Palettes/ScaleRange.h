#pragma once

// How far a generated scale runs in OKLCH lightness: the whole way, down to a
// deep shade that never turns black, or a narrow band around the seed.

#include "Color/ColorValue.h"

#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tessik {

enum class ScaleRange { full, soft, around };

QString toRawValue(ScaleRange range);
std::optional<ScaleRange> scaleRangeFromRawValue(const QString& raw);
const std::array<ScaleRange, 3>& allScaleRanges();
QString displayName(ScaleRange range);
QString detail(ScaleRange range);
// How much chroma a scale loses toward its far end (0 keeps it, 1 greys it out).
double chromaFalloff(ScaleRange range);

// OKLCH lightness of the light and the dark end. For `around` the band is
// symmetric about the seed and may come out reversed for seeds near black or
// white; it is returned as computed.
struct ScaleEndpoints {
    double lightest = 0;
    double darkest = 0;
    bool operator==(const ScaleEndpoints&) const = default;
};
ScaleEndpoints endpoints(ScaleRange range, const ColorValue& seed);

// Moves a list of lightness values into the range by one linear map that sends
// the first value to the light end and the last to the dark end.
std::vector<double> remap(ScaleRange range, const std::vector<double>& lightness, const ColorValue& seed);

std::size_t qHash(ScaleRange range, std::size_t seed = 0) noexcept;

namespace ScaleRangeSearch {
// The first lightness, stepping 0.005 from `from` toward `toward`, at which
// OKLCH (lightness, holding, hue) lies inside the sRGB gamut; `toward` itself
// when none does. Returns `from` for a chroma of 0.002 or less, and for a
// start or target that is not finite.
double lightness(double from, double toward, double holding, double hue);
} // namespace ScaleRangeSearch

} // namespace tessik
