/*
 * Simulates how a colour looks under a colour-vision deficiency and supplies the names and texts
 * of each kind. simulate clips the colour to sRGB, goes to linear light, multiplies by the matrix
 * for that kind and clamps the result; separation runs both colours through it before measuring.
 * Normal vision skips the clipping and the matrix. The matrices and the list of kinds are
 * constants, so calls share no changing state.
 */
#include "ColorVision.h"
#include "RawValue.h"

namespace tessik {

namespace {
using ColorMath::Mat3;

// Machado, Oliveira and Fernandes (2009), dichromacy (severity 1.0), for
// linear-light sRGB.
constexpr Mat3 kProtanopia{{
    {0.152286, 1.052583, -0.204868},
    {0.114503, 0.786281, 0.099216},
    {-0.003882, -0.048116, 1.051998},
}};
constexpr Mat3 kDeuteranopia{{
    {0.367322, 0.860646, -0.227968},
    {0.280085, 0.672501, 0.047413},
    {-0.011820, 0.042940, 0.968881},
}};
// Each row makes one output channel and, as in the two matrices above, sums to 1 within rounding,
// so greys stay grey.
constexpr Mat3 kTritanopia{{
    {1.255528, -0.076749, -0.178779},
    {-0.078411, 0.930809, 0.147602},
    {0.004733, 0.691367, 0.303900},
}};
constexpr ColorMath::Vec3 kLuminance{0.2126, 0.7152, 0.0722};
// Three equal rows give all channels the same luminance, a grey: linear green 0, 1, 0 becomes
// 0.7152 in each.
constexpr Mat3 kAchromatopsia{{kLuminance, kLuminance, kLuminance}};

const Mat3& matrix(ColorVision vision) {
    switch (vision) {
    case ColorVision::protanopia:
        return kProtanopia;
    case ColorVision::deuteranopia:
        return kDeuteranopia;
    case ColorVision::tritanopia:
        return kTritanopia;
    // simulate returns before asking for a matrix for normal vision; the case is listed only to
    // complete the switch, and would give grey.
    case ColorVision::normal:
    case ColorVision::achromatopsia:
        break;
    }
    return kAchromatopsia;
}
} // namespace

QString toRawValue(ColorVision vision) {
    switch (vision) {
    case ColorVision::normal:
        return QStringLiteral("normal");
    case ColorVision::protanopia:
        return QStringLiteral("protanopia");
    case ColorVision::deuteranopia:
        return QStringLiteral("deuteranopia");
    case ColorVision::tritanopia:
        return QStringLiteral("tritanopia");
    case ColorVision::achromatopsia:
        return QStringLiteral("achromatopsia");
    }
    return {};
}

std::optional<ColorVision> colorVisionFromRawValue(const QString& raw) {
    return caseWithRawValue(allColorVisions(), raw);
}

const std::array<ColorVision, 5>& allColorVisions() {
    static const std::array<ColorVision, 5> all{ColorVision::normal, ColorVision::protanopia,
                                                ColorVision::deuteranopia, ColorVision::tritanopia,
                                                ColorVision::achromatopsia};
    return all;
}

QString displayName(ColorVision vision) {
    switch (vision) {
    case ColorVision::normal:
        return QStringLiteral("Normal vision");
    case ColorVision::protanopia:
        return QStringLiteral("Protanopia");
    case ColorVision::deuteranopia:
        return QStringLiteral("Deuteranopia");
    case ColorVision::tritanopia:
        return QStringLiteral("Tritanopia");
    case ColorVision::achromatopsia:
        return QStringLiteral("Achromatopsia");
    }
    return {};
}

QString summary(ColorVision vision) {
    switch (vision) {
    case ColorVision::normal:
        return QStringLiteral("Trichromatic vision");
    case ColorVision::protanopia:
        return QStringLiteral("No red cones, ~1% of men");
    case ColorVision::deuteranopia:
        return QStringLiteral("No green cones, ~1% of men");
    case ColorVision::tritanopia:
        return QStringLiteral("No blue cones, very rare");
    case ColorVision::achromatopsia:
        return QStringLiteral("No color perception");
    }
    return {};
}

ColorValue simulate(ColorVision vision, const ColorValue& color) {
    // Returned unclipped, so components outside sRGB survive here but not in the other kinds.
    if (vision == ColorVision::normal) return color;
    // Simulated as its clipped colour: the matrices are defined for displayable light.
    const RGB e = color.srgbClipped();
    const ColorMath::Vec3 linear{Transfer::srgbToLinear(e.r), Transfer::srgbToLinear(e.g),
                                 Transfer::srgbToLinear(e.b)};
    const ColorMath::Vec3 seen = ColorMath::multiply(matrix(vision), linear);
    // Negative weights can leave the range: linear red 1, 0, 0 under tritanopia gives 1.255528,
    // -0.078411, 0.004733, clamped to 1, 0, 0.004733. The components stay in linear light.
    return {clamped01(seen[0]), clamped01(seen[1]), clamped01(seen[2]), color.alpha, color.source};
}

// Colours far apart to normal vision can come close to 0 here; under achromatopsia, two
// displayable colours of equal luminance do.
double separation(ColorVision vision, const ColorValue& first, const ColorValue& second) {
    return simulate(vision, first).deltaEOK(simulate(vision, second));
}

} // namespace tessik
