#include "GamutMapping.h"
#include "ColorValue.h"

#include <cmath>
#include <numbers>

namespace tessik {

namespace ColorMath {

double deltaE2000(const Lab& c1, const Lab& c2) {
    constexpr double kPow25To7 = 6103515625.0;
    constexpr double kDeg = 180.0 / std::numbers::pi;
    constexpr double kRad = std::numbers::pi / 180.0;

    const double cab1 = std::hypot(c1.a, c1.b);
    const double cab2 = std::hypot(c2.a, c2.b);
    const double cabMean7 = std::pow((cab1 + cab2) / 2, 7);
    const double g = 0.5 * (1 - std::sqrt(cabMean7 / (cabMean7 + kPow25To7)));

    const double a1 = (1 + g) * c1.a;
    const double a2 = (1 + g) * c2.a;
    const double cp1 = std::hypot(a1, c1.b);
    const double cp2 = std::hypot(a2, c2.b);

    auto hueAngle = [kDeg](double b, double ap) {
        if (b == 0 && ap == 0) return 0.0;
        double h = std::atan2(b, ap) * kDeg;
        if (h < 0) h += 360;
        return h;
    };
    const double hp1 = hueAngle(c1.b, a1);
    const double hp2 = hueAngle(c2.b, a2);

    const double dLp = c2.l - c1.l;
    const double dCp = cp2 - cp1;
    double dhp = 0;
    if (cp1 * cp2 != 0) {
        dhp = hp2 - hp1;
        if (dhp > 180) dhp -= 360;
        else if (dhp < -180) dhp += 360;
    }
    const double dHp = 2 * std::sqrt(cp1 * cp2) * std::sin(dhp / 2 * kRad);

    const double lMean = (c1.l + c2.l) / 2;
    const double cMean = (cp1 + cp2) / 2;
    double hMean = hp1 + hp2;
    if (cp1 * cp2 != 0) {
        if (std::fabs(hp1 - hp2) <= 180) hMean /= 2;
        else if (hMean < 360) hMean = (hMean + 360) / 2;
        else hMean = (hMean - 360) / 2;
    }

    const double t = 1 - 0.17 * std::cos((hMean - 30) * kRad) + 0.24 * std::cos(2 * hMean * kRad) +
                     0.32 * std::cos((3 * hMean + 6) * kRad) - 0.20 * std::cos((4 * hMean - 63) * kRad);
    const double dTheta = 30 * std::exp(-std::pow((hMean - 275) / 25, 2));
    const double cMean7 = std::pow(cMean, 7);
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

// What the chroma search needs to know about a target gamut.
struct Gamut {
    bool (*contains)(const ColorValue&);
    ColorValue (*clip)(const ColorValue&);
    bool candidatesKeepSource; // sRGB candidates may be returned, P3 ones never are
};

ColorValue clipSRGB(const ColorValue& c) {
    const RGB e = c.srgb().clipped();
    return {Transfer::srgbToLinear(e.r), Transfer::srgbToLinear(e.g), Transfer::srgbToLinear(e.b), c.alpha,
            c.source};
}

ColorValue clipP3(const ColorValue& c) {
    const RGB e = c.displayP3().clipped();
    return ColorValue::displayP3(e.r, e.g, e.b, c.alpha);
}

const Gamut kSRGB{[](const ColorValue& c) { return c.isInSRGBGamut(); }, clipSRGB, true};
const Gamut kP3{[](const ColorValue& c) { return c.isInP3Gamut(); }, clipP3, false};

// Binary search on OKLCH chroma at constant lightness and hue: keep reducing
// chroma until clipping the candidate moves it by less than a just-noticeable
// difference. The answer is always a clipped colour, so it is always in gamut.
ColorValue mapIntoGamut(const ColorValue& color, const Gamut& gamut) {
    if (gamut.contains(color)) return color;
    const OKLCH o = color.oklch();
    const double alpha = clamped01(color.alpha);
    if (o.l >= 1) return {1, 1, 1, alpha, color.source};
    if (o.l <= 0) return {0, 0, 0, alpha, color.source};

    ColorValue clipped = gamut.clip(color);
    if (o.c <= kEpsilon) return clipped;
    // Non-finite components give a NaN or infinite chroma the halving below
    // never narrows; the clip is the only in-gamut answer there is.
    if (!std::isfinite(o.l) || !std::isfinite(o.c)) return clipped;

    const ColorProfile candidateSource = gamut.candidatesKeepSource ? color.source : ColorProfile::sRGB;
    double min = 0, max = o.c;
    bool minInGamut = true;
    while (true) {
        const double chroma = (min + max) / 2;
        const ColorValue candidate = ColorValue::oklch({o.l, chroma, o.h}, alpha).withSource(candidateSource);
        if (minInGamut && gamut.contains(candidate)) {
            min = chroma;
            if (max - min > kEpsilon) continue;
            return clipped;
        }
        clipped = gamut.clip(candidate);
        const double e = clipped.deltaEOK(candidate);
        if (e < kJND) {
            minInGamut = false;
            min = chroma;
            if (kJND - e < kEpsilon) return clipped;
        } else {
            max = chroma;
        }
        if (!(max - min > kEpsilon)) return clipped;
    }
}

} // namespace

double ColorValue::deltaEOK(const ColorValue& other) const {
    const OKLab a = oklab(), b = other.oklab();
    const double dl = a.l - b.l, da = a.a - b.a, db = a.b - b.b;
    return std::sqrt(dl * dl + da * da + db * db);
}

double ColorValue::deltaE2000(const ColorValue& other) const { return ColorMath::deltaE2000(lab(), other.lab()); }

ColorValue ColorValue::gamutMappedToSRGB() const { return mapIntoGamut(*this, kSRGB); }

ColorValue ColorValue::gamutMappedToP3() const { return mapIntoGamut(*this, kP3); }

} // namespace tessik
