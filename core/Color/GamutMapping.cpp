#include "GamutMapping.h"
#include "ColorValue.h"
#include "FastConversions.h"
#include "FastMath.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "ColorSpaces.h"

namespace tessik {

namespace ColorMath {

double deltaE2000(const Lab& c1, const Lab& c2) {
    constexpr double kPow25To7 = 6103515625.0;
    constexpr double kDeg = 180.0 / std::numbers::pi;
    constexpr double kRad = std::numbers::pi / 180.0;

    const double cab1 = std::sqrt(c1.a * c1.a + c1.b * c1.b);
    const double cab2 = std::sqrt(c2.a * c2.a + c2.b * c2.b);
    const double cabMean7 = FastMath::pow7((cab1 + cab2) / 2);
    const double g = 0.5 * (1 - std::sqrt(cabMean7 / (cabMean7 + kPow25To7)));

    const double a1 = (1 + g) * c1.a;
    const double a2 = (1 + g) * c2.a;
    const double cp1 = std::sqrt(a1 * a1 + c1.b * c1.b);
    const double cp2 = std::sqrt(a2 * a2 + c2.b * c2.b);

    auto hueAngle = [kDeg](double b, double ap) {
        if (b == 0 && ap == 0) return 0.0;
        return FastMath::plusTurnIfNegative(FastMath::atan2(b, ap) * kDeg);
    };
    const double hp1 = hueAngle(c1.b, a1);
    const double hp2 = hueAngle(c2.b, a2);

    const double dLp = c2.l - c1.l;
    const double dCp = cp2 - cp1;
    double dhp = 0;
    if (cp1 * cp2 != 0) {
        dhp = hp2 - hp1;
        if (dhp > 180)
            dhp -= 360;
        else if (dhp < -180)
            dhp += 360;
    }
    const double dHp = 2 * std::sqrt(cp1 * cp2) * std::sin(dhp / 2 * kRad);

    const double lMean = (c1.l + c2.l) / 2;
    const double cMean = (cp1 + cp2) / 2;
    double hMean = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(hp1 - hp2) <= 180)
            hMean /= 2;
        else if (hMean < 360)
            hMean = (hMean + 360) / 2;
        else
            hMean = (hMean - 360) / 2;
    }

    // The four cosines of the hue weighting from one sine and cosine, by the
    // multiple-angle and sum formulas.
    const double ch = std::cos(hMean * kRad), sh1 = std::sin(hMean * kRad);
    const double c2h = 2 * ch * ch - 1, s2h = 2 * sh1 * ch;
    const double c3h = ch * (4 * ch * ch - 3), s3h = sh1 * (3 - 4 * sh1 * sh1);
    const double c4h = 2 * c2h * c2h - 1, s4h = 2 * s2h * c2h;
    static const double cos30 = std::cos(30 * kRad), sin30 = std::sin(30 * kRad);
    static const double cos6 = std::cos(6 * kRad), sin6 = std::sin(6 * kRad);
    static const double cos63 = std::cos(63 * kRad), sin63 = std::sin(63 * kRad);
    const double t = 1 - 0.17 * (ch * cos30 + sh1 * sin30) + 0.24 * c2h + 0.32 * (c3h * cos6 - s3h * sin6) -
                     0.20 * (c4h * cos63 + s4h * sin63);
    const double hOff = (hMean - 275) / 25;
    const double dTheta = 30 * std::exp(-(hOff * hOff));
    const double cMean7 = FastMath::pow7(cMean);
    const double rc = 2 * std::sqrt(cMean7 / (cMean7 + kPow25To7));
    const double lShift = (lMean - 50) * (lMean - 50);
    const double sl = 1 + 0.015 * lShift / std::sqrt(20 + lShift);
    const double sc = 1 + 0.045 * cMean;
    const double sh = 1 + 0.015 * cMean * t;
    const double rt = -std::sin(2 * dTheta * kRad) * rc;

    const double l = dLp / sl, c = dCp / sc, h = dHp / sh;
    return std::sqrt(l * l + c * c + h * h + rt * c * h);
}

} // namespace ColorMath

namespace {

constexpr double kJND = 0.02;
constexpr double kEpsilon = 0.0001;

using ColorMath::Vec3;

// What the chroma search needs to know about a target gamut. Everything
// works on linear light: the transfer curve is monotonic and odd, so the
// gamut test against the encoded bounds is a test against their linear
// images, and clipping the encoded value to 0…1 is clipping the linear one.
// The gamuts are types, so the search is compiled once for each and the
// conversions inline into its loop.
struct SRGBGamut {
    static Vec3 toTarget(const Vec3& linearSRGB) { return linearSRGB; }
    static Vec3 fromTarget(const Vec3& linearTarget) { return linearTarget; }
    static constexpr bool keepsSource = true; // a clipped colour keeps the input's profile
};
struct P3Gamut {
    static Vec3 toTarget(const Vec3& v) {
        return ColorMath::multiply(ColorMath::xyzToLinearP3,
                                   ColorMath::multiply(ColorMath::linearSRGBToXYZ, v));
    }
    static Vec3 fromTarget(const Vec3& v) {
        return ColorMath::multiply(ColorMath::xyzToLinearSRGB,
                                   ColorMath::multiply(ColorMath::linearP3ToXYZ, v));
    }
    static constexpr bool keepsSource = false; // a clipped colour records Display P3
};

// The encoded gamut test allows 0.000001 of slack on either side.
const double kLowLinear = Transfer::srgbToLinear(-0.000001);
const double kHighLinear = Transfer::srgbToLinear(1.000001);

// All six tests are made, so that the search pays for one unpredictable
// branch on the answer rather than one per component.
[[gnu::always_inline]] inline bool inside(const Vec3& t) {
    auto in = [](double v) { return (v >= kLowLinear) & (v <= kHighLinear); };
    return in(t[0]) & in(t[1]) & in(t[2]);
}

// clamped01 by masking and a minimum rather than by branches on which
// components the clip moves (a coin toss in the search): NaN becomes 0 and
// −0 stays −0, as there.
[[gnu::always_inline]] inline double clampedToUnit(double v) {
    const std::uint64_t keep = 0 - std::uint64_t(v >= 0);
    return std::min(std::bit_cast<double>(std::bit_cast<std::uint64_t>(v) & keep), 1.0);
}

// (The helpers of the search's step are forced inline, so that its values
// stay in registers from one step to the next.)
template <typename Gamut> [[gnu::always_inline]] inline Vec3 clipped(const Vec3& linearSRGB) {
    const Vec3 t = Gamut::toTarget(linearSRGB);
    return Gamut::fromTarget({clampedToUnit(t[0]), clampedToUnit(t[1]), clampedToUnit(t[2])});
}

inline double squaredDistance(const OKLab& a, const OKLab& b) {
    const double dl = a.l - b.l, da = a.a - b.a, db = a.b - b.b;
    return dl * dl + da * da + db * db;
}

// The search compares the distance e = sqrt(d²) (correctly rounded) with
// kJND and kJND − kEpsilon. Both comparisons are monotonic in d², so each is
// the same as comparing d² with the least double whose rounded root passes,
// found once here; the search then needs no square root per step.
template <typename Passes> double leastSquarePassing(double guess, Passes passes) {
    while (passes(std::nextafter(guess, 0.0)))
        guess = std::nextafter(guess, 0.0);
    while (!passes(guess))
        guess = std::nextafter(guess, INFINITY);
    return guess;
}
// d² ≥ this ⇔ e ≥ kJND.
const double kJNDSquared = leastSquarePassing(kJND * kJND, [](double d2) { return !(std::sqrt(d2) < kJND); });
// d² ≥ this ⇔ kJND − e < kEpsilon.
const double kNearJNDSquared = leastSquarePassing((kJND - kEpsilon) * (kJND - kEpsilon),
                                                  [](double d2) { return kJND - std::sqrt(d2) < kEpsilon; });

// Binary search on OKLCH chroma at constant lightness and hue: keep reducing
// chroma until clipping the candidate moves it by less than a just-noticeable
// difference. The answer is always a clipped colour, so it is always in gamut.
template <typename Gamut> ColorValue mapIntoGamut(const ColorValue& color) {
    const Vec3 input{color.lr, color.lg, color.lb};
    if (inside(Gamut::toTarget(input))) return color;
    const OKLab lab = FastConversions::linearSRGBToOKLab(color.lr, color.lg, color.lb);
    // OKLCH's lightness and chroma; the hue enters only through its cosine
    // and sine, which are a/C and b/C (no arctangent and back).
    const double lightness = lab.l, chromaIn = std::sqrt(lab.a * lab.a + lab.b * lab.b);
    const double alpha = clamped01(color.alpha);
    if (lightness >= 1) return {1, 1, 1, alpha, color.source};
    if (lightness <= 0) return {0, 0, 0, alpha, color.source};

    // The input's own clip keeps its alpha as given; clips of candidates carry the clamped one.
    double clipAlpha = color.alpha;
    const auto finish = [&](const Vec3& linear) {
        return ColorValue(linear[0], linear[1], linear[2], clipAlpha,
                          Gamut::keepsSource ? color.source : ColorProfile::displayP3);
    };
    Vec3 clip = clipped<Gamut>(input);
    if (chromaIn <= kEpsilon) return finish(clip);
    // Non-finite components give a NaN or infinite chroma the halving below
    // never narrows; the clip is the only in-gamut answer there is.
    if (!std::isfinite(lightness) || !std::isfinite(chromaIn)) return finish(clip);

    const double cosH = lab.a / chromaIn, sinH = lab.b / chromaIn;
    double min = 0, max = chromaIn;
    bool minInGamut = true;
    while (true) {
        const double chroma = (min + max) / 2;
        const OKLab candidate{lightness, chroma * cosH, chroma * sinH};
        const Vec3 linear = FastConversions::okLabToLinearSRGB(candidate);
        if (minInGamut && inside(Gamut::toTarget(linear))) {
            min = chroma;
            if (max - min > kEpsilon) continue;
            return finish(clip);
        }
        clip = clipped<Gamut>(linear);
        clipAlpha = alpha;
        const double e2 =
            squaredDistance(FastConversions::linearSRGBToOKLab(clip[0], clip[1], clip[2]), candidate);
        if (e2 < kJNDSquared) { // e < kJND
            minInGamut = false;
            min = chroma;
            if (e2 >= kNearJNDSquared) return finish(clip); // kJND − e < kEpsilon
        } else {
            max = chroma;
        }
        if (!(max - min > kEpsilon)) return finish(clip);
    }
}

} // namespace

double ColorValue::deltaEOK(const ColorValue& other) const {
    const OKLab a = oklab(), b = other.oklab();
    const double dl = a.l - b.l, da = a.a - b.a, db = a.b - b.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

double ColorValue::deltaE2000(const ColorValue& other) const {
    return ColorMath::deltaE2000(lab(), other.lab());
}

ColorValue ColorValue::gamutMappedToSRGB() const {
    return mapIntoGamut<SRGBGamut>(*this);
}

ColorValue ColorValue::gamutMappedToP3() const {
    return mapIntoGamut<P3Gamut>(*this);
}

} // namespace tessik
