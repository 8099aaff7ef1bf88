/*
 * Pins the lightness ends that each ScaleRange gives for a seed color, and how remap stretches a
 * curve of lightnesses onto them. The full and soft ranges have fixed ends, while around builds a
 * band centred on the seed's OKLCH lightness. For a saturated seed that band is narrowed by
 * ScaleRangeSearch::lightness, which steps from a start toward a target until the color fits sRGB.
 * Several tests repeat the arithmetic independently, so a changed constant in the code must be
 * changed here too.
 */
#include "Palettes/ScaleRange.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using namespace tessik;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

ColorValue greyAt(double lightness) {
    return ColorValue::oklch({lightness, 0, 0});
}

// The gamut test the lightness search applies, written out independently.
bool fitsSRGB(double l, double chroma, double hueDegrees) {
    const ColorValue c = ColorValue::oklch({l, chroma, hueDegrees});
    // The small tolerance lets a color on the edge of the gamut pass despite rounding in the
    // conversion.
    return c.srgb().isInGamut(0.000001);
}
} // namespace

TEST(ScaleRange, RawValuesNamesAndFactors) {
    ASSERT_EQ(allScaleRanges().size(), 3u);
    EXPECT_EQ(allScaleRanges()[0], ScaleRange::full);
    EXPECT_EQ(allScaleRanges()[2], ScaleRange::around);
    for (ScaleRange r : allScaleRanges())
        EXPECT_EQ(scaleRangeFromRawValue(toRawValue(r)), r);
    // Raw values are matched exactly: a capital letter or an empty text gives no range instead of
    // a default one.
    EXPECT_EQ(scaleRangeFromRawValue("Full"), std::nullopt);
    EXPECT_EQ(scaleRangeFromRawValue(""), std::nullopt);
    EXPECT_EQ(displayName(ScaleRange::soft), "No blacks");
    EXPECT_EQ(displayName(ScaleRange::around), "Around the color");
    EXPECT_EQ(detail(ScaleRange::around), "Your color in the middle: a few tints up, a few shades down.");
    EXPECT_EQ(chromaFalloff(ScaleRange::full), 0.85);
    EXPECT_EQ(chromaFalloff(ScaleRange::soft), 0.6);
    EXPECT_EQ(chromaFalloff(ScaleRange::around), 0.1);
    EXPECT_EQ(qHash(ScaleRange::soft), qHash(QStringLiteral("soft")));
}

TEST(ScaleRange, FullAndSoftIgnoreTheSeed) {
    // The extremes of lightness and a red outside sRGB, each of which would move the ends if the
    // seed counted.
    for (const ColorValue& seed :
         {ColorValue::black(), ColorValue::white(), ColorValue::displayP3(1, 0, 0)}) {
        EXPECT_EQ(endpoints(ScaleRange::full, seed), (ScaleEndpoints{0.97, 0.18}));
        EXPECT_EQ(endpoints(ScaleRange::soft, seed), (ScaleEndpoints{0.97, 0.4}));
    }
}

TEST(ScaleRange, AroundAGreyNeverSearches) {
    struct Case {
        double l, lightest, darkest;
    };
    // The span is the least of 0.3, 0.975 - L and L - 0.15, but at least 0.06. For L 0.5 that is
    // 0.3, giving 0.8 and 0.2. For L 0.99 it is 0.06, but the top is capped at 0.985, which is
    // 0.005 below the seed; mirrored about the seed, the ends become 0.985 and 0.995.
    const Case cases[] = {
        {0.5, 0.8, 0.2},
        {0.9, 0.975, 0.825},  // span 0.975 - 0.9
        {0.1, 0.08, 0.12},    // span floor 0.06, bottom above the seed: reversed band
        {0.99, 0.985, 0.995}, // top below the seed: reversed again
    };
    for (const Case& c : cases) {
        const ScaleEndpoints e = endpoints(ScaleRange::around, greyAt(c.l));
        EXPECT_NEAR(e.lightest, c.lightest, 1e-6) << c.l;
        EXPECT_NEAR(e.darkest, c.darkest, 1e-6) << c.l;
    }
}

TEST(ScaleRange, AroundASaturatedSeedGivesWayToTheGamut) {
    // A vivid blue: its light tints leave sRGB well before L + span.
    const ColorValue seed = ColorValue::sRGB8(13, 117, 238);
    const OKLCH o = seed.oklch();
    const ScaleEndpoints e = endpoints(ScaleRange::around, seed);
    // The tighter side sets both distances, so a top lowered by the gamut raises the bottom
    // equally.
    EXPECT_NEAR(e.lightest - o.l, o.l - e.darkest, 1e-12); // symmetric
    const double span = std::max(0.06, std::min({0.3, 0.975 - o.l, o.l - 0.15}));
    // The search starts at the capped top and goes no lower than 0.06 above the seed, testing
    // tints at 0.35 of the seed's chroma.
    const double top = ScaleRangeSearch::lightness(std::min(o.l + span, 0.985), o.l + 0.06, 0.35 * o.c, o.h);
    // Shows that this seed really makes the search give way; otherwise the test would prove
    // nothing about the gamut.
    EXPECT_LT(top, o.l + span);
    EXPECT_GE(top, o.l + 0.06);
    // Not an equality, since the room below the seed may be the smaller one.
    EXPECT_LE(e.lightest, top + 1e-12);
}

TEST(ScaleRangeSearch, StepsTowardTheTargetUntilInGamut) {
    const double hue = 264, chroma = 0.25;
    const double found = ScaleRangeSearch::lightness(0.95, 0.5, chroma, hue);
    // The target comes back untested, so only a result above it shows that a fitting lightness was
    // found.
    ASSERT_GT(found, 0.5);
    EXPECT_TRUE(fitsSRGB(found, chroma, hue));
    EXPECT_FALSE(fitsSRGB(found + 0.005, chroma, hue)); // the step before did not fit
    // Steps of 0.005 from the start.
    EXPECT_NEAR(std::fmod((0.95 - found) / 0.005 + 1e-9, 1.0), 0, 1e-6);
}

TEST(ScaleRangeSearch, ReturnsTheTargetUntestedWhenNothingFits) {
    // Chroma 0.5 fits nowhere; the target itself comes back.
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, 0.7, 0.5, 30), 0.7);
    EXPECT_EQ(ScaleRangeSearch::lightness(0.2, 0.3, 0.5, 30), 0.3);
}

TEST(ScaleRangeSearch, ShortcutsAndHues) {
    // Start and target are the same, so there is nothing to search.
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, 0.9, 0.1, 0), 0.9);
    // With next to no chroma, or one that is not a number, the start comes back as it is.
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, 0.5, 0.002, 0), 0.9);
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, 0.5, kNaN, 0), 0.9);
    // Whole turns of the hue make no difference, and below, a hue that is not a number counts as
    // 0.
    EXPECT_EQ(ScaleRangeSearch::lightness(0.95, 0.5, 0.2, 264 + 720),
              ScaleRangeSearch::lightness(0.95, 0.5, 0.2, 264));
    EXPECT_EQ(ScaleRangeSearch::lightness(0.95, 0.5, 0.2, kNaN),
              ScaleRangeSearch::lightness(0.95, 0.5, 0.2, 0));
}

TEST(ScaleRangeSearch, NonFiniteOrFarOffInputsEnd) {
    // None of these may hang: a NaN or infinite end is never reached by stepping,
    // and far from 0..1 a step of 0.005 no longer changes the lightness.
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, kNaN, 0.3, 30), 0.9);
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, kInf, 0.3, 30), 0.9);
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, -kInf, 0.3, 30), 0.9);
    // A start that is not finite is returned unchanged. NaN equals nothing, itself included, so it
    // needs isnan.
    EXPECT_TRUE(std::isnan(ScaleRangeSearch::lightness(kNaN, 0.5, 0.3, 30)));
    EXPECT_EQ(ScaleRangeSearch::lightness(kInf, 0.5, 0.3, 30), kInf);
    // Neighbouring doubles near 1e17 are 16 apart, so adding 0.005 leaves the value where it was;
    // the target is returned instead.
    EXPECT_EQ(ScaleRangeSearch::lightness(1e17, 2e17, 0.3, 30), 2e17);
    EXPECT_EQ(ScaleRangeSearch::lightness(0.9, 0.5, kInf, 30), 0.5);
    // A seed that is not a number gives a band that is not a number, promptly.
    EXPECT_TRUE(std::isnan(endpoints(ScaleRange::around, ColorValue(kNaN, 0.5, 0.5)).lightest));
}

TEST(ScaleRange, Remap) {
    const std::vector<double> curve{0.95, 0.8, 0.6, 0.3};
    const ColorValue seed = greyAt(0.5);
    EXPECT_EQ(remap(ScaleRange::full, curve, seed), curve);
    // One value, or a curve whose first and last are equal as in the next check, has no extent to
    // scale by, so it comes back unchanged.
    EXPECT_EQ(remap(ScaleRange::soft, {0.7}, seed), std::vector<double>{0.7});
    EXPECT_EQ(remap(ScaleRange::around, {0.7, 0.2, 0.7}, seed), (std::vector<double>{0.7, 0.2, 0.7}));
    EXPECT_TRUE(remap(ScaleRange::soft, {}, seed).empty());

    const auto soft = remap(ScaleRange::soft, curve, seed);
    ASSERT_EQ(soft.size(), curve.size());
    // The light end stays at the curve's own 0.95 and is not lifted to 0.97; only the dark end
    // moves, from 0.3 to 0.4.
    EXPECT_EQ(soft.front(), 0.95);
    EXPECT_DOUBLE_EQ(soft.back(), 0.4);
    // Each value keeps its relative place between the curve's ends: 0.8 lies 0.15 / 0.65 of the
    // way down, which gives about 0.823.
    EXPECT_DOUBLE_EQ(soft[1], 0.95 + (0.4 - 0.95) * (0.8 - 0.95) / (0.3 - 0.95));

    const auto around = remap(ScaleRange::around, curve, seed);
    EXPECT_NEAR(around.front(), 0.8, 1e-6);
    EXPECT_NEAR(around.back(), 0.2, 1e-6);
    // The grey seed's ends are 0.8 and 0.2, so 0.6, at 0.35 / 0.65 of the way, lands near 0.477.
    EXPECT_NEAR(around[2], 0.8 + (0.2 - 0.8) * (0.6 - 0.95) / (0.3 - 0.95), 1e-6);
}
