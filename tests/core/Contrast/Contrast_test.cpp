/*
 * Checks the two contrast measures, WCAG's ratio and APCA's signed lightness contrast, then the
 * report that combines them and the fixer that searches for a passing foreground. The WCAG ratio
 * is the same whichever colour is on top, whereas APCA takes the text first and changes sign and
 * size when the two are swapped. The fixer tests judge its result by calling those same measures
 * again, so they depend on the earlier tests holding. They allow 1e-9 below the target for
 * rounding.
 */
#include "Contrast/Contrast.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace tessik;

namespace {
// Passes on the reference it is given, so it relies on ColorValue::black() naming an object that
// outlives the call; white() below does the same.
const ColorValue& black() {
    return ColorValue::black();
}
const ColorValue& white() {
    return ColorValue::white();
}

// An sRGB grey whose relative luminance is exactly `y` (up to rounding).
ColorValue greyOfLuminance(double y) {
    // The components are linear light and the luminance weights add up to 1, so three components
    // of y weigh out to y.
    return ColorValue(y, y, y);
}
} // namespace

TEST(WCAG, BlackOnWhiteIs21EitherWay) {
    // The ratio is (1 + 0.05) / (0 + 0.05) = 21, with the lighter colour on top of the fraction
    // whichever argument it came from.
    EXPECT_NEAR(WCAG::ratio(black(), white()), 21, 1e-9);
    EXPECT_NEAR(WCAG::ratio(white(), black()), 21, 1e-9);
    const ColorValue c = ColorValue::sRGB8(13, 117, 238);
    EXPECT_EQ(WCAG::ratio(c, c), 1);
    EXPECT_EQ(WCAG::level(c, c), WCAG::Level::fail);
    EXPECT_EQ(WCAG::level(black(), white()), WCAG::Level::aaa);
}

TEST(WCAG, LevelThresholdsAreInclusive) {
    struct Case {
        double ratio;
        WCAG::Level level;
    };
    // Each threshold is tried at its exact value and just below it, so turning a >= into a > would
    // fail here.
    const Case cases[] = {
        {1, WCAG::Level::fail},    {2.9999999, WCAG::Level::fail},
        {3, WCAG::Level::aaLarge}, {4.4999999, WCAG::Level::aaLarge},
        {4.5, WCAG::Level::aa},    {6.99, WCAG::Level::aa},
        {7, WCAG::Level::aaa},     {21, WCAG::Level::aaa},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WCAG::level(c.ratio), c.level) << c.ratio;
}

TEST(WCAG, WideGamutColoursAreMeasuredClipped) {
    // Clipping takes 1.4 to 1, -0.3 to 0 and 2.0 to 1, which gives the plain colour below. APCA is
    // tried with it as text and as background because the two roles are weighted differently.
    const ColorValue wide(1.4, -0.3, 2.0, 1, ColorProfile::displayP3);
    const ColorValue clipped(1, 0, 1);
    EXPECT_DOUBLE_EQ(WCAG::ratio(wide, black()), WCAG::ratio(clipped, black()));
    EXPECT_DOUBLE_EQ(APCA::contrast(wide, white()), APCA::contrast(clipped, white()));
    EXPECT_DOUBLE_EQ(APCA::contrast(white(), wide), APCA::contrast(white(), clipped));
}

TEST(WCAG, LevelsByRawValue) {
    EXPECT_EQ(WCAG::toRawValue(WCAG::Level::aaLarge), "AA Large");
    EXPECT_EQ(WCAG::levelFromRawValue("AAA"), WCAG::Level::aaa);
    // Raw values are matched with their case, and an unknown one gives no level rather than a
    // default.
    EXPECT_EQ(WCAG::levelFromRawValue("aaa"), std::nullopt);
}

TEST(APCA, PublishedValuesForBlackAndWhite) {
    const double dark = APCA::contrast(black(), white());
    const double light = APCA::contrast(white(), black());
    // Dark text on a light background is positive and the reverse negative. The sizes differ as
    // well, so the two figures are not mirror images.
    EXPECT_NEAR(dark, 106.04, 0.005);
    EXPECT_NEAR(light, -107.88, 0.005);
    EXPECT_EQ(APCA::rating(dark), APCA::Rating::body);
    EXPECT_EQ(APCA::rating(light), APCA::Rating::body);
}

TEST(APCA, ScreenLuminanceUsesThePlainExponent) {
    EXPECT_NEAR(APCA::screenY(white()), 1, 1e-6);
    // The whole range uses the power 2.4, without the linear piece of the sRGB curve: 0.5 gives
    // about 0.189. The 1e-6 covers the trip through linear components and back.
    EXPECT_NEAR(APCA::screenY(ColorValue::sRGB(0.5, 0.5, 0.5)), std::pow(0.5, 2.4), 1e-6);
    EXPECT_NEAR(APCA::screenY(ColorValue::sRGB(1, 0, 0)), 0.2126729, 1e-12);
}

TEST(APCA, SmallDifferencesAreInvisible) {
    const ColorValue a = ColorValue::sRGB(0.5, 0.5, 0.5);
    const ColorValue b = ColorValue::sRGB(0.5002, 0.5002, 0.5002); // screen Y apart by < 0.0005
    ASSERT_LT(std::fabs(APCA::screenY(a) - APCA::screenY(b)), 0.0005);
    EXPECT_EQ(APCA::contrast(a, b), 0);
    EXPECT_EQ(APCA::contrast(b, a), 0);
    // Apart by more than the delta, but |S| below the low clip.
    const ColorValue c = ColorValue::sRGB(0.52, 0.52, 0.52);
    EXPECT_EQ(APCA::contrast(a, c), 0);
    EXPECT_EQ(APCA::contrast(c, a), 0);
    EXPECT_EQ(APCA::rating(APCA::contrast(a, c)), APCA::Rating::invisible);
}

TEST(APCA, LowClipBoundary) {
    // Just past the clip Lc starts at 7.3 (S = 0.1 less the 0.027 offset), not near 0.
    const ColorValue bg = white();
    // Bisects on the encoded grey level: lo is kept where the contrast is still above 0 and hi
    // where it has been clipped to 0. Sixty halvings close the gap down to the limit of a double,
    // leaving lo just on the visible side.
    double lo = 0.5, hi = 1.0; // text screen Y: S falls as the text gets lighter
    for (int i = 0; i < 60; ++i) {
        const double mid = (lo + hi) / 2;
        (APCA::contrast(ColorValue::sRGB(mid, mid, mid), bg) > 0 ? lo : hi) = mid;
    }
    const double lc = APCA::contrast(ColorValue::sRGB(lo, lo, lo), bg);
    EXPECT_NEAR(lc, 7.3, 1e-6);
}

TEST(APCA, RatingsByMagnitude) {
    struct Case {
        double lc;
        APCA::Rating rating;
    };
    // The steps are at 30, 45, 60, 75 and 90 and include their own value. The negative entries
    // show that the sign is dropped before rating.
    const Case cases[] = {
        {0, APCA::Rating::invisible},   {29.999, APCA::Rating::invisible}, {30, APCA::Rating::nonText},
        {-45, APCA::Rating::large},     {59.9, APCA::Rating::large},       {60, APCA::Rating::minimum},
        {-75, APCA::Rating::preferred}, {89.99, APCA::Rating::preferred},  {90, APCA::Rating::body},
        {-120, APCA::Rating::body},
    };
    for (const Case& c : cases)
        EXPECT_EQ(APCA::rating(c.lc), c.rating) << c.lc;
    EXPECT_EQ(APCA::toRawValue(APCA::Rating::nonText), "Non-text only");
    EXPECT_EQ(APCA::ratingFromRawValue("Body text"), APCA::Rating::body);
    EXPECT_EQ(APCA::ratingFromRawValue("body"), std::nullopt);
}

TEST(ContrastReport, MeasuresBothWays) {
    const ContrastReport r(black(), white());
    EXPECT_NEAR(r.wcagRatio, 21, 1e-9);
    EXPECT_EQ(r.wcagLevel, WCAG::Level::aaa);
    EXPECT_NEAR(r.apcaLc, 106.04, 0.005);
    EXPECT_EQ(r.apcaRating, APCA::Rating::body);
    EXPECT_EQ(r.foreground, black());
    EXPECT_EQ(r.background, white());
    // Swapping the arguments makes the text the light one, which shows that the report takes the
    // foreground first.
    EXPECT_LT(ContrastReport(white(), black()).apcaLc, 0);
}

TEST(ContrastFixer, KeepsAForegroundThatAlreadyPasses) {
    // A grey with ratio 5 against white.
    const ColorValue fg =
        greyOfLuminance(1.05 / 5 - 0.05).withAlpha(0.6).withSource(ColorProfile::displayICC);
    // The luminance is 1.05 / 5 - 0.05 = 0.16, and 1.05 / (0.16 + 0.05) = 5, above the 4.5 asked
    // for. The fixer must then return the colour untouched, alpha and source included.
    ASSERT_NEAR(WCAG::ratio(fg, white()), 5, 1e-9);
    const auto fixed = ContrastFixer::fix(fg, white(), ContrastFixer::Target::aa());
    ASSERT_TRUE(fixed.has_value());
    EXPECT_EQ(*fixed, fg);
}

TEST(ContrastFixer, DarkensMidGreyOnWhiteJustEnough) {
    const ColorValue grey = ColorValue::sRGB8(128, 128, 128).withSource(ColorProfile::displayP3);
    const auto fixed = ContrastFixer::fix(grey, white(), ContrastFixer::Target::aaa());
    ASSERT_TRUE(fixed.has_value());
    const double ratio = WCAG::ratio(*fixed, white());
    EXPECT_GE(ratio, 7 - 1e-9);
    // The upper bound shows that the search stops at the least change that passes instead of
    // jumping to black.
    EXPECT_LT(ratio, 7 + 1e-5);
    EXPECT_LT(fixed->oklch().l, grey.oklch().l);
    EXPECT_LT(fixed->oklch().c, 0.001); // still a grey
    EXPECT_EQ(fixed->source, ColorProfile::displayP3);
}

TEST(ContrastFixer, KeepsHueAndLightensOnDarkBackgrounds) {
    const ColorValue blue = ColorValue::sRGB8(13, 117, 238, 0.5);
    const ColorValue bg = ColorValue::sRGB8(20, 20, 30);
    const auto fixed = ContrastFixer::fix(blue, bg, ContrastFixer::Target::apcaBody());
    ASSERT_TRUE(fixed.has_value());
    // Light text on a dark background has a negative contrast, so the target of 75 is compared
    // with its size.
    EXPECT_GE(std::fabs(APCA::contrast(*fixed, bg)), 75 - 1e-9);
    EXPECT_GT(fixed->oklch().l, blue.oklch().l);
    EXPECT_NEAR(fixed->oklch().h, blue.oklch().h, 10); // the gamut clip may turn it slightly
    EXPECT_EQ(fixed->alpha, 0.5);
    EXPECT_TRUE(fixed->isInSRGBGamut());
}

TEST(ContrastFixer, TriesTheOtherDirectionWhenTheFirstCannotReach) {
    // On mid grey, darkening a slightly darker text cannot reach 4.5 but lightening to white can.
    const ColorValue bg = ColorValue::sRGB8(110, 110, 110);
    // Both asserts secure the setup: this grey has luminance near 0.156, so black reaches only
    // about 4.1 while white reaches about 5.1. Darkening therefore has to fail before lightening
    // can succeed.
    ASSERT_LT(WCAG::ratio(black(), bg), 4.5);
    ASSERT_GE(WCAG::ratio(white(), bg), 4.5);
    const auto fixed = ContrastFixer::fix(ColorValue::sRGB8(100, 100, 100), bg, ContrastFixer::Target::aa());
    ASSERT_TRUE(fixed.has_value());
    EXPECT_GT(fixed->relativeLuminance(), bg.relativeLuminance());
    EXPECT_GE(WCAG::ratio(*fixed, bg), 4.5 - 1e-9);
}

TEST(ContrastFixer, UnreachableTargetGivesNothing) {
    // No pair of colours exceeds 21, so 22 cannot be met in either direction; 120 is likewise
    // beyond the 107.88 that white on black reaches.
    EXPECT_FALSE(
        ContrastFixer::fix(ColorValue::sRGB8(128, 128, 128), white(), ContrastFixer::Target::wcag(22)));
    EXPECT_FALSE(ContrastFixer::fix(white(), white(), ContrastFixer::Target::apca(120)));
}

TEST(ContrastFixer, Presets) {
    // Fixes the numbers behind the named presets, which the fixer tests above use without spelling
    // them out.
    EXPECT_EQ(ContrastFixer::Target::aa(), ContrastFixer::Target::wcag(4.5));
    EXPECT_EQ(ContrastFixer::Target::aaa(), ContrastFixer::Target::wcag(7));
    EXPECT_EQ(ContrastFixer::Target::apcaBody(), ContrastFixer::Target::apca(75));
    EXPECT_EQ(ContrastFixer::Target::apcaMinimum(), ContrastFixer::Target::apca(60));
}
