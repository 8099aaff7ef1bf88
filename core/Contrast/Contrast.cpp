/*
 * Measures the contrast of two colours by WCAG ratio and by APCA, grades both measures, and
 * searches for a foreground that reaches a wanted contrast. ContrastReport runs both measures once
 * and stores them with their grades. The fixer calls the same measuring functions on trial
 * colours, so a change to either formula also changes what it returns.
 */
#include "Contrast.h"
#include "RawValue.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessik {

namespace WCAG {

QString toRawValue(Level level) {
    switch (level) {
    case Level::fail:
        return QStringLiteral("Fail");
    case Level::aaLarge:
        return QStringLiteral("AA Large");
    case Level::aa:
        return QStringLiteral("AA");
    case Level::aaa:
        return QStringLiteral("AAA");
    }
    return {};
}

// The levels are listed by hand, so a new one has to be added here as well as to the switch above.
std::optional<Level> levelFromRawValue(const QString& raw) {
    return caseWithRawValue({Level::fail, Level::aaLarge, Level::aa, Level::aaa}, raw);
}

// Ordering by luminance makes the ratio symmetric and at least 1: luminances 1 and 0 give 1.05 /
// 0.05 = 21, in either order.
double ratio(const ColorValue& first, const ColorValue& second) {
    const double a = first.relativeLuminance();
    const double b = second.relativeLuminance();
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// Limits are inclusive and tested from the highest down, without rounding: 4.5 is aa, but 4.499 is
// aaLarge.
Level level(double ratio) {
    if (ratio >= 7) return Level::aaa;
    if (ratio >= 4.5) return Level::aa;
    if (ratio >= 3) return Level::aaLarge;
    return Level::fail;
}

Level level(const ColorValue& first, const ColorValue& second) {
    return level(ratio(first, second));
}

} // namespace WCAG

namespace APCA {

namespace {
// APCA-W3 0.0.98G-4g.
constexpr double kRed = 0.2126729, kGreen = 0.7151522, kBlue = 0.0721750;
constexpr double kMainTRC = 2.4;
constexpr double kBlackThreshold = 0.022, kBlackClamp = 1.414;
constexpr double kDeltaYMin = 0.0005;
constexpr double kNormBackground = 0.56, kNormText = 0.57;
constexpr double kReverseBackground = 0.65, kReverseText = 0.62;
constexpr double kScale = 1.14, kLowClip = 0.1, kOffset = 0.027;

// Lifts very dark values, so that 0 becomes 0.022^1.414, about 0.0045. Values from 0.022 up pass
// unchanged, and the condition keeps the base of the power positive.
double softClampBlack(double y) {
    return y < kBlackThreshold ? y + std::pow(kBlackThreshold - y, kBlackClamp) : y;
}
} // namespace

QString toRawValue(Rating rating) {
    switch (rating) {
    case Rating::invisible:
        return QStringLiteral("Invisible");
    case Rating::nonText:
        return QStringLiteral("Non-text only");
    case Rating::large:
        return QStringLiteral("Large text");
    case Rating::minimum:
        return QStringLiteral("Minimum");
    case Rating::preferred:
        return QStringLiteral("Preferred");
    case Rating::body:
        return QStringLiteral("Body text");
    }
    return {};
}

std::optional<Rating> ratingFromRawValue(const QString& raw) {
    return caseWithRawValue(
        {Rating::invisible, Rating::nonText, Rating::large, Rating::minimum, Rating::preferred, Rating::body},
        raw);
}

// Uses a plain 2.4 power on each encoded component instead of the piecewise sRGB curve, so the
// result is not interchangeable with the luminance in WCAG::ratio.
double screenY(const ColorValue& color) {
    const RGB c = color.srgbClipped();
    return kRed * std::pow(c.r, kMainTRC) + kGreen * std::pow(c.g, kMainTRC) +
           kBlue * std::pow(c.b, kMainTRC);
}

// Argument order matters: dark text on a lighter background scores positive, light text on a
// darker one negative. Black on white gives about 106, white on black about -108.
double contrast(const ColorValue& text, const ColorValue& background) {
    const double yText = softClampBlack(screenY(text));
    const double yBackground = softClampBlack(screenY(background));
    if (std::fabs(yBackground - yText) < kDeltaYMin) return 0;
    if (yText < yBackground) {
        const double s = kScale * (std::pow(yBackground, kNormBackground) - std::pow(yText, kNormText));
        // Scores below the clip become 0 and the rest lose the offset, so the smallest non-zero
        // result is about 100 * (0.1 - 0.027) = 7.3.
        return s < kLowClip ? 0 : 100 * (s - kOffset);
    }
    const double s = kScale * (std::pow(yBackground, kReverseBackground) - std::pow(yText, kReverseText));
    return s > -kLowClip ? 0 : 100 * (s + kOffset);
}

// The sign only tells polarity, so -76 and 76 both rate as preferred.
Rating rating(double lc) {
    const double m = std::fabs(lc);
    if (m >= 90) return Rating::body;
    if (m >= 75) return Rating::preferred;
    if (m >= 60) return Rating::minimum;
    if (m >= 45) return Rating::large;
    if (m >= 30) return Rating::nonText;
    return Rating::invisible;
}

} // namespace APCA

// The grades read wcagRatio and apcaLc, so the class must declare those two before the grades:
// members are initialised in declaration order.
ContrastReport::ContrastReport(const ColorValue& fg, const ColorValue& bg)
    : foreground(fg), background(bg), wcagRatio(WCAG::ratio(fg, bg)), wcagLevel(WCAG::level(wcagRatio)),
      apcaLc(APCA::contrast(fg, bg)), apcaRating(APCA::rating(apcaLc)) {}

namespace ContrastFixer {

std::optional<ColorValue> fix(const ColorValue& foreground, const ColorValue& background, Target target) {
    auto meets = [&](const ColorValue& text) {
        const double measure = target.kind == Target::Kind::wcag
                                   ? WCAG::ratio(text, background)
                                   : std::fabs(APCA::contrast(text, background));
        // The slack keeps rounding from rejecting a colour that sits exactly on the target.
        return measure >= target.value - 1e-9;
    };
    if (meets(foreground)) return foreground;

    const OKLCH fg = foreground.oklch();
    const double alpha = clamped01(foreground.alpha);
    // Hue and chroma are held while lightness varies, but gamut mapping may lower the chroma, so
    // the target is tested on the mapped colour.
    auto candidate = [&](double lightness) {
        return ColorValue::oklch({lightness, fg.c, fg.h}, alpha).gamutMappedToSRGB();
    };
    // Try first the direction away from the background.
    const bool backgroundLighter = background.oklch().l > fg.l;
    const std::array<double, 2> ends = backgroundLighter ? std::array{0.0, 1.0} : std::array{1.0, 0.0};

    // An end that misses the target rules out its whole direction without a search.
    for (double end : ends) {
        if (!meets(candidate(end))) continue;
        double passing = end, failing = fg.l;
        // Each step halves the interval, and passing only takes lightnesses that met the target.
        // After 24 halvings it lies within a sixteen-millionth of the starting interval from
        // failing, which keeps the change in lightness small.
        for (int i = 0; i < 24; ++i) {
            const double mid = (passing + failing) / 2;
            (meets(candidate(mid)) ? passing : failing) = mid;
        }
        return candidate(passing).withSource(foreground.source);
    }
    // Reached when neither end suffices: against a background of luminance 0.18, white and black
    // both reach only about 4.6, so a WCAG target of 7 has no answer.
    return std::nullopt;
}

} // namespace ContrastFixer

} // namespace tessik
