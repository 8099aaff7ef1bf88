#pragma once

// The one colour type of the system: linear-light RGB on the sRGB primaries
// (D65), with alpha and the profile the colour came from. Every other colour
// space is computed from these numbers on demand, so wide-gamut colours
// survive unchanged.

#include "ColorSpaces.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

namespace tessik {

enum class ColorProfile { sRGB, displayP3, displayICC };

QString toRawValue(ColorProfile profile);
std::optional<ColorProfile> colorProfileFromRawValue(const QString& raw);
QString displayName(ColorProfile profile);
const std::array<ColorProfile, 3>& allColorProfiles();

enum class ScaleRange; // core/Palettes/ScaleRange.h

struct ColorValue {
    double lr = 0;
    double lg = 0;
    double lb = 0;
    double alpha = 1;
    ColorProfile source = ColorProfile::sRGB;

    ColorValue() = default;
    // Stores the components as given; alpha is clamped to [0, 1].
    ColorValue(double linearR, double linearG, double linearB, double alpha = 1,
               ColorProfile source = ColorProfile::sRGB);

    // Constructors from other spaces (alpha clamped, source sRGB unless stated).
    static ColorValue sRGB(double r, double g, double b, double alpha = 1);
    static ColorValue sRGB8(int r, int g, int b, double alpha = 1);
    static ColorValue hsl(const HSL& hsl, double alpha = 1);
    static ColorValue hsb(const HSB& hsb, double alpha = 1);
    static ColorValue cmyk(const CMYK& cmyk, double alpha = 1);
    static ColorValue oklab(const OKLab& lab, double alpha = 1);
    static ColorValue oklch(const OKLCH& lch, double alpha = 1);
    static ColorValue lab(const Lab& lab, double alpha = 1);
    static ColorValue lch(const LCH& lch, double alpha = 1);
    static ColorValue displayP3(double r, double g, double b, double alpha = 1); // source displayP3
    static ColorValue xyz(const XYZ& xyz, double alpha, ColorProfile source);

    // CSS colour text to a colour, or nothing (the CSS colour parser).
    static std::optional<ColorValue> parse(const QString& text);

    static const ColorValue& black();
    static const ColorValue& white();

    ColorValue withAlpha(double alpha) const;
    ColorValue withSource(ColorProfile source) const;

    RGB srgb() const; // gamma-encoded, unclipped
    RGB srgbClipped() const;
    RGB displayP3() const; // gamma-encoded Display P3, unclipped
    XYZ xyz() const;
    HSL hsl() const;
    HSB hsb() const;
    Lab lab() const; // D50
    LCH lch() const; // D50
    OKLab oklab() const;
    OKLCH oklch() const;
    CMYK cmyk() const;
    bool isInSRGBGamut() const;
    bool isInP3Gamut() const;

    std::array<int, 3> rgb8() const;
    QString hex() const;     // "rrggbb"
    QString hex8() const;    // "rrggbbaa"
    QString argbHex() const; // "aarrggbb"
    QString hexP3() const;   // "rrggbb" of the Display P3 components
    int alphaByte() const;   // alpha clamped to [0, 1], times 255, rounded half away from zero

    double relativeLuminance() const;
    bool isAchromatic() const;
    bool prefersDarkForeground() const;
    QString roughDescription() const;

    // Differences, gamut mapping and derived colours (GamutMapping.cpp, DerivedColors.cpp).
    double deltaEOK(const ColorValue& other) const;
    double deltaE2000(const ColorValue& other) const;
    ColorValue gamutMappedToSRGB() const;
    ColorValue gamutMappedToP3() const;
    std::vector<ColorValue> scale(int count, double lightest, double darkest, double chromaFalloff) const;
    std::vector<ColorValue> scale(int count, ScaleRange range) const;
    ColorValue rotated(double degrees) const;
    ColorValue lightened(double amount) const;

    // JSON: {"lr", "lg", "lb", "alpha", "source"}; all five keys required,
    // numbers taken exactly as stored (alpha is not clamped).
    QJsonObject toJSON() const;
    static std::optional<ColorValue> fromJSON(const QJsonValue& value);

    // IEEE equality: 0 == -0 and a NaN component makes a colour unequal to itself.
    bool operator==(const ColorValue& other) const {
        return lr == other.lr && lg == other.lg && lb == other.lb && alpha == other.alpha &&
               source == other.source;
    }
};

std::size_t qHash(const ColorValue& color, std::size_t seed = 0) noexcept;

} // namespace tessik

template <> struct std::hash<tessik::ColorValue> {
    std::size_t operator()(const tessik::ColorValue& c) const noexcept { return tessik::qHash(c); }
};
