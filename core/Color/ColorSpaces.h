#pragma once

// Component records of the colour spaces the system shows or accepts, the sRGB
// transfer curve and the small numeric helpers every conversion shares.

#include <array>
#include <cstddef>
#include <functional>

namespace tessik {

// Hash of a double by its bit pattern, with -0 folded onto 0 so that values
// that compare equal hash alike.
std::size_t hashDouble(double value);
std::size_t hashCombine(std::size_t seed, std::size_t value);

struct RGB {
    double r = 0, g = 0, b = 0;

    RGB clipped() const;
    bool isInGamut() const { return isInGamut(0.000001); }
    bool isInGamut(double slack) const;
    // Each component clamped to [0, 1], times 255, rounded half away from zero.
    std::array<int, 3> bytes() const;
    bool operator==(const RGB&) const = default;
};

struct XYZ {
    double x = 0, y = 0, z = 0;
    bool operator==(const XYZ&) const = default;
};

struct HSL {
    double h = 0, s = 0, l = 0;
    bool operator==(const HSL&) const = default;
};

struct HSB {
    double h = 0, s = 0, b = 0;
    bool operator==(const HSB&) const = default;
};

struct Lab {
    double l = 0, a = 0, b = 0;
    bool operator==(const Lab&) const = default;
};

struct LCH {
    double l = 0, c = 0, h = 0;
    bool operator==(const LCH&) const = default;
};

struct OKLab {
    double l = 0, a = 0, b = 0;
    bool operator==(const OKLab&) const = default;
};

struct OKLCH {
    double l = 0, c = 0, h = 0;
    bool operator==(const OKLCH&) const = default;
};

struct CMYK {
    double c = 0, m = 0, y = 0, k = 0;
    bool operator==(const CMYK&) const = default;
};

namespace Transfer {
// The sRGB curve on the magnitude with the sign kept, so out-of-gamut
// (negative) components survive a round trip. Display P3 uses it too.
double srgbToLinear(double x);
double linearToSRGB(double x);
} // namespace Transfer

// NaN and negatives become 0, then the minimum with 1.
double clamped01(double value);
// Into [0, 360); NaN and infinities become 0.
double normalizeHue(double degrees);

// The conversions that need no ColorValue: matrices and OKLab on plain triples.
namespace ColorMath {
using Vec3 = std::array<double, 3>;
using Mat3 = std::array<Vec3, 3>;

Vec3 multiply(const Mat3& m, const Vec3& v);

extern const Mat3 linearSRGBToXYZ;
extern const Mat3 xyzToLinearSRGB;
extern const Mat3 linearP3ToXYZ;
extern const Mat3 xyzToLinearP3;
extern const Mat3 bradfordD65ToD50;
extern const Mat3 bradfordD50ToD65;
extern const Vec3 whiteD50;

OKLab linearSRGBToOKLab(const Vec3& rgb);
Vec3 okLabToLinearSRGB(const OKLab& lab);

XYZ labToXYZ(const Lab& lab); // result relative to D65

Lab lchToLab(const LCH& lch);
OKLab oklchToOKLab(const OKLCH& lch);

HSL rgbToHSL(const RGB& encoded); // expects clipped, gamma-encoded sRGB
HSB rgbToHSB(const RGB& encoded);
CMYK rgbToCMYK(const RGB& encoded);
RGB hslToRGB(const HSL& hsl); // gamma-encoded sRGB
RGB hsbToRGB(const HSB& hsb);
RGB cmykToRGB(const CMYK& cmyk);
} // namespace ColorMath

} // namespace tessik

#define TESSIK_RECORD_HASH(T, ...)                                                                           \
    template <> struct std::hash<tessik::T> {                                                                \
        std::size_t operator()(const tessik::T& v) const noexcept {                                          \
            std::size_t seed = 0;                                                                            \
            for (double d : {__VA_ARGS__})                                                                   \
                seed = tessik::hashCombine(seed, tessik::hashDouble(d));                                     \
            return seed;                                                                                     \
        }                                                                                                    \
    };
TESSIK_RECORD_HASH(RGB, v.r, v.g, v.b)
TESSIK_RECORD_HASH(XYZ, v.x, v.y, v.z)
TESSIK_RECORD_HASH(HSL, v.h, v.s, v.l)
TESSIK_RECORD_HASH(HSB, v.h, v.s, v.b)
TESSIK_RECORD_HASH(Lab, v.l, v.a, v.b)
TESSIK_RECORD_HASH(LCH, v.l, v.c, v.h)
TESSIK_RECORD_HASH(OKLab, v.l, v.a, v.b)
TESSIK_RECORD_HASH(OKLCH, v.l, v.c, v.h)
TESSIK_RECORD_HASH(CMYK, v.c, v.m, v.y, v.k)
#undef TESSIK_RECORD_HASH
