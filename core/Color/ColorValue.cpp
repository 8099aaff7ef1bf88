/*
 * Turns colours from many spaces into linear-light sRGB components and back, and writes them as
 * hex, words and JSON. The static constructors funnel through two helpers, one that decodes
 * gamma-encoded sRGB and one that takes linear values, and the getters compute their answer from
 * the stored components on every call, with no cache. Components outside [0, 1] are kept, because
 * that is how wide-gamut colours are held. HSL, HSB, CMYK, 8-bit sRGB and luminance start from the
 * clipped colour, whereas Lab, OKLab and their polar forms use the unclipped one.
 */
#include "ColorValue.h"
#include "FastConversions.h"
#include "RawValue.h"

#include <cmath>

namespace tessik {

namespace {
using ColorMath::Vec3;

Vec3 linear(const ColorValue& c) {
    return {c.lr, c.lg, c.lb};
}

ColorValue fromEncodedSRGB(const RGB& e, double alpha, ColorProfile source = ColorProfile::sRGB) {
    return {Transfer::srgbToLinear(e.r), Transfer::srgbToLinear(e.g), Transfer::srgbToLinear(e.b), alpha,
            source};
}

ColorValue fromLinear(const Vec3& v, double alpha, ColorProfile source = ColorProfile::sRGB) {
    return {v[0], v[1], v[2], alpha, source};
}

// Two lowercase digits per value, high nibble first: 171 gives 10 and 11, so "ab". The masks keep
// only the low eight bits, so callers must pass 0 to 255 or the text will show a different number.
QString hexBytes(std::initializer_list<int> bytes) {
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(static_cast<qsizetype>(bytes.size() * 2));
    for (int b : bytes) {
        out += QLatin1Char(digits[(b >> 4) & 0xf]);
        out += QLatin1Char(digits[b & 0xf]);
    }
    return out;
}
} // namespace

// These strings are what toJSON stores under "source", so changing one makes saved colours
// unreadable to fromJSON.
QString toRawValue(ColorProfile profile) {
    switch (profile) {
    case ColorProfile::sRGB:
        return QStringLiteral("sRGB");
    case ColorProfile::displayP3:
        return QStringLiteral("displayP3");
    case ColorProfile::displayICC:
        return QStringLiteral("displayICC");
    }
    // Reached only by a value outside the enumerators. With no default case, compilers can warn
    // when a new profile is not handled here.
    return {};
}

std::optional<ColorProfile> colorProfileFromRawValue(const QString& raw) {
    return caseWithRawValue(allColorProfiles(), raw);
}

QString displayName(ColorProfile profile) {
    switch (profile) {
    case ColorProfile::sRGB:
        return QStringLiteral("sRGB");
    case ColorProfile::displayP3:
        return QStringLiteral("Display P3");
    case ColorProfile::displayICC:
        return QStringLiteral("Display profile");
    }
    return {};
}

// A new profile must be added here and the array size raised, since the lookup from stored text is
// given this list.
const std::array<ColorProfile, 3>& allColorProfiles() {
    static const std::array<ColorProfile, 3> all{ColorProfile::sRGB, ColorProfile::displayP3,
                                                 ColorProfile::displayICC};
    return all;
}

// Only alpha is clamped. Clamping the components would destroy colours outside sRGB.
ColorValue::ColorValue(double linearR, double linearG, double linearB, double alpha_, ColorProfile source_)
    : lr(linearR), lg(linearG), lb(linearB), alpha(clamped01(alpha_)), source(source_) {}

ColorValue ColorValue::sRGB(double r, double g, double b, double alpha) {
    return fromEncodedSRGB({r, g, b}, alpha);
}

ColorValue ColorValue::sRGB8(int r, int g, int b, double alpha) {
    return sRGB(r / 255.0, g / 255.0, b / 255.0, alpha);
}

ColorValue ColorValue::hsl(const HSL& v, double alpha) {
    return fromEncodedSRGB(ColorMath::hslToRGB(v), alpha);
}
ColorValue ColorValue::hsb(const HSB& v, double alpha) {
    return fromEncodedSRGB(ColorMath::hsbToRGB(v), alpha);
}
ColorValue ColorValue::cmyk(const CMYK& v, double alpha) {
    return fromEncodedSRGB(ColorMath::cmykToRGB(v), alpha);
}
ColorValue ColorValue::oklab(const OKLab& v, double alpha) {
    return fromLinear(ColorMath::okLabToLinearSRGB(v), alpha);
}
ColorValue ColorValue::oklch(const OKLCH& v, double alpha) {
    return oklab(ColorMath::oklchToOKLab(v), alpha);
}
ColorValue ColorValue::lab(const Lab& v, double alpha) {
    return xyz(ColorMath::labToXYZ(v), alpha, ColorProfile::sRGB);
}
ColorValue ColorValue::lch(const LCH& v, double alpha) {
    return lab(ColorMath::lchToLab(v), alpha);
}

// Display P3 shares the sRGB transfer curve, so the same decoding serves both. The primaries
// differ, hence the trip through XYZ: a saturated P3 colour comes out with components below 0 or
// above 1, which are stored as they are.
ColorValue ColorValue::displayP3(double r, double g, double b, double alpha) {
    const Vec3 linearP3{Transfer::srgbToLinear(r), Transfer::srgbToLinear(g), Transfer::srgbToLinear(b)};
    const Vec3 x = ColorMath::multiply(ColorMath::linearP3ToXYZ, linearP3);
    return fromLinear(ColorMath::multiply(ColorMath::xyzToLinearSRGB, x), alpha, ColorProfile::displayP3);
}

ColorValue ColorValue::xyz(const XYZ& v, double alpha, ColorProfile source) {
    return fromLinear(ColorMath::multiply(ColorMath::xyzToLinearSRGB, {v.x, v.y, v.z}), alpha, source);
}

const ColorValue& ColorValue::black() {
    static const ColorValue value(0, 0, 0, 1, ColorProfile::sRGB);
    return value;
}

const ColorValue& ColorValue::white() {
    static const ColorValue value(1, 1, 1, 1, ColorProfile::sRGB);
    return value;
}

// Goes through the constructor, so the new alpha is clamped.
ColorValue ColorValue::withAlpha(double a) const {
    return {lr, lg, lb, a, source};
}

// Changes the tag only; the components are not converted. Copying instead of constructing also
// leaves an out-of-range alpha from JSON untouched.
ColorValue ColorValue::withSource(ColorProfile s) const {
    ColorValue copy = *this;
    copy.source = s;
    return copy;
}

RGB ColorValue::srgb() const {
    return {Transfer::linearToSRGB(lr), Transfer::linearToSRGB(lg), Transfer::linearToSRGB(lb)};
}

RGB ColorValue::srgbClipped() const {
    return srgb().clipped();
}

RGB ColorValue::displayP3() const {
    const Vec3 p3 = ColorMath::multiply(ColorMath::xyzToLinearP3,
                                        ColorMath::multiply(ColorMath::linearSRGBToXYZ, linear(*this)));
    return {Transfer::linearToSRGB(p3[0]), Transfer::linearToSRGB(p3[1]), Transfer::linearToSRGB(p3[2])};
}

XYZ ColorValue::xyz() const {
    const Vec3 v = ColorMath::multiply(ColorMath::linearSRGBToXYZ, linear(*this));
    return {v[0], v[1], v[2]};
}

HSL ColorValue::hsl() const {
    return ColorMath::rgbToHSL(srgbClipped());
}
HSB ColorValue::hsb() const {
    return ColorMath::rgbToHSB(srgbClipped());
}
CMYK ColorValue::cmyk() const {
    return ColorMath::rgbToCMYK(srgbClipped());
}
Lab ColorValue::lab() const {
    return FastConversions::linearSRGBToLab(lr, lg, lb);
}
LCH ColorValue::lch() const {
    return FastConversions::labToLCH(lab());
}
OKLab ColorValue::oklab() const {
    return FastConversions::linearSRGBToOKLab(lr, lg, lb);
}
// The conversion is one long chain of dependent arithmetic, and the processor
// overlaps one call with the next only as far as its window holds both: on
// processors with FMA (and so AVX), fused multiply-adds and three-operand
// instructions make it a fifth fewer instructions, which buys most of that
// overlap. A clone for them, chosen when the program loads; every clone stays
// within the fast paths' bounds of the plain forms.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
[[gnu::target_clones("fma", "default")]]
#endif
OKLCH ColorValue::oklch() const {
    // Calls the forced-inline conversions directly, so both steps are compiled inside each clone;
    // a call to oklab() could run code built without FMA.
    return FastConversions::okLabToOKLCH(FastConversions::linearSRGBToOKLab(lr, lg, lb));
}

bool ColorValue::isInSRGBGamut() const {
    return srgb().isInGamut();
}
bool ColorValue::isInP3Gamut() const {
    return displayP3().isInGamut();
}

std::array<int, 3> ColorValue::rgb8() const {
    return srgbClipped().bytes();
}

int ColorValue::alphaByte() const {
    // A colour read from JSON may carry an alpha outside [0, 1]; clamp so the
    // byte always fits two hex digits.
    return static_cast<int>(std::round(clamped01(alpha) * 255.0));
}

QString ColorValue::hex() const {
    const auto b = rgb8();
    return hexBytes({b[0], b[1], b[2]});
}

// Alpha 0.5 is 127.5 of 255, which rounds to 128 and ends the text with "80".
QString ColorValue::hex8() const {
    return hex() + hexBytes({alphaByte()});
}

QString ColorValue::argbHex() const {
    return hexBytes({alphaByte()}) + hex();
}

QString ColorValue::hexP3() const {
    const auto b = displayP3().bytes();
    return hexBytes({b[0], b[1], b[2]});
}

// Clips in encoded form and then decodes again, so the weights, which sum to 1, see displayable
// light and white gives 1. Alpha plays no part.
double ColorValue::relativeLuminance() const {
    const RGB c = srgbClipped();
    return 0.2126 * Transfer::srgbToLinear(c.r) + 0.7152 * Transfer::srgbToLinear(c.g) +
           0.0722 * Transfer::srgbToLinear(c.b);
}

bool ColorValue::isAchromatic() const {
    return oklch().c < 0.004;
}

bool ColorValue::prefersDarkForeground() const {
    return relativeLuminance() > 0.179;
}

QString ColorValue::roughDescription() const {
    const OKLCH o = oklch();
    const double L = o.l, C = o.c, h = normalizeHue(o.h);
    // Greys are settled first, because at such low chroma the hue says little.
    if (C < 0.02) {
        if (L > 0.95) return QStringLiteral("white");
        if (L < 0.1) return QStringLiteral("black");
        if (L > 0.6) return QStringLiteral("light gray");
        return QStringLiteral("dark gray");
    }
    // Lightness from 0.35 to 0.8 and chroma from 0.06 to 0.18 add no word. Lightness 0.5, chroma
    // 0.2 and hue 250 give "vivid blue".
    QString out;
    if (L > 0.8)
        out += QStringLiteral("pale ");
    else if (L < 0.35)
        out += QStringLiteral("dark ");
    if (C > 0.18)
        out += QStringLiteral("vivid ");
    else if (C < 0.06)
        out += QStringLiteral("muted ");
    // Each number is the exclusive upper bound of its name, and the first match wins, so the rows
    // must stay ascending. Red appears twice because it straddles 0 degrees.
    static const std::pair<double, const char*> hues[] = {
        {20, "red"},   {45, "orange"}, {75, "yellow"},  {110, "lime"},    {150, "green"}, {190, "teal"},
        {230, "cyan"}, {265, "blue"},  {300, "purple"}, {335, "magenta"}, {360, "red"},
    };
    for (const auto& [bound, name] : hues)
        if (h < bound) return out + QLatin1String(name);
    return out + QStringLiteral("red");
}

QJsonObject ColorValue::toJSON() const {
    return QJsonObject{{"lr", lr}, {"lg", lg}, {"lb", lb}, {"alpha", alpha}, {"source", toRawValue(source)}};
}

std::optional<ColorValue> ColorValue::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    // A missing key reads as undefined, which is not a double, so it is refused just like a wrong
    // type.
    for (const char* key : {"lr", "lg", "lb", "alpha"})
        if (!o.value(QLatin1String(key)).isDouble()) return std::nullopt;
    const QJsonValue src = o.value(QLatin1String("source"));
    if (!src.isString()) return std::nullopt;
    const auto profile = colorProfileFromRawValue(src.toString());
    if (!profile) return std::nullopt;
    // Filled field by field, not through the constructor, which would clamp alpha and so alter a
    // stored 1.5 on reading.
    ColorValue c;
    c.lr = o.value(QLatin1String("lr")).toDouble();
    c.lg = o.value(QLatin1String("lg")).toDouble();
    c.lb = o.value(QLatin1String("lb")).toDouble();
    c.alpha = o.value(QLatin1String("alpha")).toDouble();
    c.source = *profile;
    // JSON has no infinity, but a colour that is not finite could never be
    // written back: refuse it with the record.
    if (!std::isfinite(c.lr) || !std::isfinite(c.lg) || !std::isfinite(c.lb) || !std::isfinite(c.alpha))
        return std::nullopt;
    return c;
}

// Equal colours must hash alike, and operator== treats 0 and -0 as equal, so hashDouble has to
// return the same value for both. A field added to the comparison may be added here too, but one
// dropped there must be dropped here.
std::size_t qHash(const ColorValue& c, std::size_t seed) noexcept {
    std::size_t h = seed;
    for (double d : {c.lr, c.lg, c.lb, c.alpha})
        h = hashCombine(h, hashDouble(d));
    return hashCombine(h, std::hash<int>{}(static_cast<int>(c.source)));
}

} // namespace tessik
