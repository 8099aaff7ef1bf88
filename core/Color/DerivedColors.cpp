#include "ColorValue.h"
#include "Palettes/ScaleRange.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik {

std::vector<ColorValue> ColorValue::scale(int count, double lightest, double darkest,
                                          double chromaFalloff) const {
    if (count < 2) return {*this};
    const OKLCH o = oklch();
    const double hue = normalizeHue(o.h);
    const double a = clamped01(alpha);
    const double reach = std::max({o.l - darkest, lightest - o.l, 0.001});

    std::vector<ColorValue> shades;
    shades.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = lightest + (darkest - lightest) * i / (count - 1);
        // Chroma peaks at the colour's own lightness and tapers toward the
        // far end, so the extremes do not turn garish or muddy.
        const double taper = std::max(1 - chromaFalloff * std::fabs(t - o.l) / reach, 1 - chromaFalloff);
        shades.push_back(ColorValue::oklch({t, o.c * taper, hue}, a).gamutMappedToSRGB());
    }
    return shades;
}

std::vector<ColorValue> ColorValue::scale(int count, ScaleRange range) const {
    const ScaleEndpoints ends = endpoints(range, *this);
    return scale(count, ends.lightest, ends.darkest, chromaFalloff(range));
}

namespace {
ColorValue fromOKLCH(double l, double c, double hueDegrees, double alpha) {
    const double h = hueDegrees * std::numbers::pi / 180.0;
    return ColorValue::oklab({l, c * std::cos(h), c * std::sin(h)}, alpha).gamutMappedToSRGB();
}
} // namespace

ColorValue ColorValue::rotated(double degrees) const {
    const OKLCH o = oklch();
    return fromOKLCH(o.l, o.c, normalizeHue(o.h + degrees), alpha);
}

ColorValue ColorValue::lightened(double amount) const {
    const OKLCH o = oklch();
    const double l = clamped01(o.l + amount);
    // At the ends of the scale the answer is white or black. Built through
    // OKLab, a chromatic colour at lightness 1 reads back a hair below 1 (the
    // two OKLab matrices are not exact inverses), and the mapping would then
    // hand back a visible tint instead of white.
    if (l == 1) return {1, 1, 1, alpha, ColorProfile::sRGB};
    if (l == 0) return {0, 0, 0, alpha, ColorProfile::sRGB};
    return fromOKLCH(l, o.c, o.h, alpha);
}

} // namespace tessik
