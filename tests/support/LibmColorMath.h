#pragma once

// The colour maths written plainly on the C library (std::cbrt, std::pow,
// std::hypot, one cosine per term, encoded gamut tests), as the fast paths
// must reproduce it. Tests hold the fast paths to it; benchmarks time both.

#include "Color/ColorSpaces.h"
#include "Color/ColorValue.h"

#include <cmath>
#include <numbers>

namespace tessik::libm {

inline OKLab oklab(const ColorValue& c) {
    const double l = std::cbrt(0.4122214708 * c.lr + 0.5363325363 * c.lg + 0.0514459929 * c.lb);
    const double m = std::cbrt(0.2119034982 * c.lr + 0.6806995451 * c.lg + 0.1073969566 * c.lb);
    const double s = std::cbrt(0.0883024619 * c.lr + 0.2817188376 * c.lg + 0.6299787005 * c.lb);
    return {0.2104542553 * l + 0.793617785 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.428592205 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.808675766 * s};
}

inline OKLCH oklch(const ColorValue& c) {
    const OKLab lab = oklab(c);
    const double chroma = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    const double h =
        chroma < 0.00001 ? 0.0 : normalizeHue(std::atan2(lab.b, lab.a) * 180.0 / std::numbers::pi);
    return {lab.l, chroma, h};
}

inline Lab lab(const ColorValue& c) {
    using namespace ColorMath;
    const Vec3 xyz = multiply(linearSRGBToXYZ, {c.lr, c.lg, c.lb});
    const Vec3 d50 = multiply(bradfordD65ToD50, xyz);
    constexpr double e = 216.0 / 24389.0, k = 24389.0 / 27.0;
    auto f = [](double t) { return t > e ? std::cbrt(t) : (k * t + 16) / 116; };
    const double fx = f(d50[0] / whiteD50[0]), fy = f(d50[1]), fz = f(d50[2] / whiteD50[2]);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

inline double deltaE2000(const Lab& c1, const Lab& c2) {
    constexpr double p = 6103515625.0, deg = 180.0 / std::numbers::pi, rad = std::numbers::pi / 180.0;
    const double cab = (std::hypot(c1.a, c1.b) + std::hypot(c2.a, c2.b)) / 2;
    const double g = 0.5 * (1 - std::sqrt(std::pow(cab, 7) / (std::pow(cab, 7) + p)));
    const double a1 = (1 + g) * c1.a, a2 = (1 + g) * c2.a;
    const double cp1 = std::hypot(a1, c1.b), cp2 = std::hypot(a2, c2.b);
    auto hue = [&](double b, double ap) {
        if (b == 0 && ap == 0) return 0.0;
        const double h = std::atan2(b, ap) * deg;
        return h < 0 ? h + 360 : h;
    };
    const double hp1 = hue(c1.b, a1), hp2 = hue(c2.b, a2);
    double dhp = 0;
    if (cp1 * cp2 != 0) {
        dhp = hp2 - hp1;
        if (dhp > 180)
            dhp -= 360;
        else if (dhp < -180)
            dhp += 360;
    }
    const double dHp = 2 * std::sqrt(cp1 * cp2) * std::sin(dhp / 2 * rad);
    const double lm = (c1.l + c2.l) / 2, cm = (cp1 + cp2) / 2;
    double hm = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(hp1 - hp2) <= 180)
            hm /= 2;
        else if (hm < 360)
            hm = (hm + 360) / 2;
        else
            hm = (hm - 360) / 2;
    }
    const double t = 1 - 0.17 * std::cos((hm - 30) * rad) + 0.24 * std::cos(2 * hm * rad) +
                     0.32 * std::cos((3 * hm + 6) * rad) - 0.20 * std::cos((4 * hm - 63) * rad);
    const double theta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
    const double rc = 2 * std::sqrt(std::pow(cm, 7) / (std::pow(cm, 7) + p));
    const double ls = (lm - 50) * (lm - 50);
    const double sl = 1 + 0.015 * ls / std::sqrt(20 + ls), sc = 1 + 0.045 * cm, sh = 1 + 0.015 * cm * t;
    const double rt = -std::sin(2 * theta * rad) * rc;
    const double l = (c2.l - c1.l) / sl, c = (cp2 - cp1) / sc, h = dHp / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

// The chroma search into sRGB with encoded gamut tests and clips.
inline ColorValue gamutMappedToSRGB(const ColorValue& color) {
    auto clip = [](const ColorValue& c) {
        const RGB e = c.srgb().clipped();
        return ColorValue(Transfer::srgbToLinear(e.r), Transfer::srgbToLinear(e.g),
                          Transfer::srgbToLinear(e.b), c.alpha, c.source);
    };
    auto distance = [](const ColorValue& a, const ColorValue& b) {
        const OKLab x = oklab(a), y = oklab(b);
        return std::sqrt((x.l - y.l) * (x.l - y.l) + (x.a - y.a) * (x.a - y.a) + (x.b - y.b) * (x.b - y.b));
    };
    if (color.srgb().isInGamut()) return color;
    const OKLCH o = oklch(color);
    const double alpha = clamped01(color.alpha);
    if (o.l >= 1) return {1, 1, 1, alpha, color.source};
    if (o.l <= 0) return {0, 0, 0, alpha, color.source};
    ColorValue clipped = clip(color);
    if (o.c <= 0.0001 || !std::isfinite(o.l) || !std::isfinite(o.c)) return clipped;
    double min = 0, max = o.c;
    bool minInGamut = true;
    while (true) {
        const double chroma = (min + max) / 2;
        const ColorValue candidate = ColorValue::oklch({o.l, chroma, o.h}, alpha).withSource(color.source);
        if (minInGamut && candidate.srgb().isInGamut()) {
            min = chroma;
            if (max - min > 0.0001) continue;
            return clipped;
        }
        clipped = clip(candidate);
        const double e = distance(clipped, candidate);
        if (e < 0.02) {
            minInGamut = false;
            min = chroma;
            if (0.02 - e < 0.0001) return clipped;
        } else {
            max = chroma;
        }
        if (!(max - min > 0.0001)) return clipped;
    }
}

} // namespace tessik::libm
