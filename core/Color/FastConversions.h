#pragma once

// The conversions on the hot paths (OKLab both ways, Lab, the Lab and OKLab
// polar forms) as inline functions on plain numbers, so that a caller in
// another file keeps every intermediate in registers: a conversion is one chain of
// dependent arithmetic, and a trip through memory between two of its steps
// (a record passed by reference or returned through the stack) adds its own
// latency to the chain. ColorMath's functions of the same names call these.
// They are forced inline: each holds three cube roots, more than the
// compiler's own inlining budget allows for a function called from another.

#include "ColorSpaces.h"
#include "FastMath.h"

#include <cmath>
#include <numbers>

namespace tessik::FastConversions {

[[gnu::always_inline]] inline OKLab linearSRGBToOKLab(double r, double g, double b) {
    const double l = FastMath::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = FastMath::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = FastMath::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s};
}

[[gnu::always_inline]] inline ColorMath::Vec3 okLabToLinearSRGB(const OKLab& lab) {
    double l = lab.l + 0.3963377774 * lab.a + 0.2158037573 * lab.b;
    double m = lab.l - 0.1055613458 * lab.a - 0.0638541728 * lab.b;
    double s = lab.l - 0.0894841775 * lab.a - 1.291485548 * lab.b;
    l = l * l * l;
    m = m * m * m;
    s = s * s * s;
    return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s};
}

// From D50 XYZ relative to the white point to Lab.
[[gnu::always_inline]] inline Lab labFromRelativeD50(double x, double y, double z) {
    constexpr double kEpsilon = 216.0 / 24389.0, kKappa = 24389.0 / 27.0;
    auto f = [](double t) { return t > kEpsilon ? FastMath::cbrt(t) : (kKappa * t + 16) / 116; };
    const double fx = f(x), fy = f(y), fz = f(z);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// Linear sRGB to D50 XYZ relative to the white, as one matrix (ColorSpaces.cpp;
// made on first use, so it is ready for callers during static initialisation).
const ColorMath::Mat3& linearSRGBToRelativeD50();

[[gnu::always_inline]] inline Lab linearSRGBToLab(double r, double g, double b) {
    const ColorMath::Mat3& m = linearSRGBToRelativeD50();
    return labFromRelativeD50(m[0][0] * r + m[0][1] * g + m[0][2] * b,
                              m[1][0] * r + m[1][1] * g + m[1][2] * b,
                              m[2][0] * r + m[2][1] * g + m[2][2] * b);
}

// Chroma and hue in [0, 360); below the threshold the hue is 0.
template <typename Polar, typename Cartesian>
[[gnu::always_inline]] inline Polar toPolar(const Cartesian& lab, double threshold) {
    const double c = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    if (c < threshold) return {lab.l, c, 0.0};
    return {lab.l, c, FastMath::hueDegrees(lab.b, lab.a)};
}

[[gnu::always_inline]] inline LCH labToLCH(const Lab& lab) {
    return toPolar<LCH>(lab, 0.0001);
}
[[gnu::always_inline]] inline OKLCH okLabToOKLCH(const OKLab& lab) {
    return toPolar<OKLCH>(lab, 0.00001);
}

} // namespace tessik::FastConversions
