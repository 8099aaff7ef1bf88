/*
 * Checks the loupe's geometry as plain functions from numbers to numbers, with no window or
 * screen. The expected values are worked out by hand and cover the limits, the rounding and the
 * empty cases.
 */
#include "Picker/LoupeLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace tessik::loupe {
namespace {

TEST(LoupeLayout, BandWidthFollowsScaleWithinItsLimits) {
    struct Case {
        double scale;
        bool band;
        double width;
    };
    // The width is 2 × scale held between 1.5 and 4: 0.6 would give 1.2 and becomes 1.5, 2.6 would
    // give 5.2 and becomes 4. Without a band it is 0 and the plate is just the lens.
    const Case cases[] = {
        {0.6, true, 1.5}, {0.75, true, 1.5}, {1, true, 2},    {1.7, true, 3.4},
        {2, true, 4},     {2.6, true, 4},    {2.6, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_DOUBLE_EQ(bandWidth(c.scale, c.band), c.width);
        EXPECT_EQ(plateRect(c.scale, c.width),
                  lensRect(c.scale).adjusted(-c.width, -c.width, c.width, c.width));
    }
}

TEST(LoupeLayout, PillIsCentredNoWiderThanTheLensAndSitsAtTheChosenEdge) {
    const QRectF lens = lensRect(1); // 32…212
    // Content 33 → width ceil(49) = 49, x = 122 − 24.5 = 97.5 rounds away to 98.
    EXPECT_EQ(pillRect(lens, 1, 33, false), QRectF(98, 188, 49, 20));
    EXPECT_EQ(pillRect(lens, 1, 33, true), QRectF(98, 36, 49, 20));
    // Far too much content: the lens width less 8 × scale.
    const QRectF wide = pillRect(lensRect(2.6), 2.6, 5000, false);
    // The lens is 468 wide here, so the pill stops at 468 - 20.8 = 447.2.
    EXPECT_DOUBLE_EQ(wide.width(), 180 * 2.6 - 8 * 2.6);
    EXPECT_DOUBLE_EQ(wide.bottom(), lensRect(2.6).bottom() - 4 * 2.6);
}

TEST(LoupeLayout, PillContentCountsChipsTextAndFrozenCapsule) {
    EXPECT_DOUBLE_EQ(pillContentWidth(false, 0, std::nullopt, 0), 0);
    // The text width is rounded up, 40.2 to 41, before the 13 for the chip is added.
    EXPECT_DOUBLE_EQ(pillContentWidth(true, 40.2, std::nullopt, 0), 13 + 41);
    EXPECT_DOUBLE_EQ(pillContentWidth(false, 10, std::nullopt, 1), 10 + 8 + 6);
    // One picked colour adds 8 + 6; six add 6 × 8 + 6 and another 20.
    EXPECT_DOUBLE_EQ(pillContentWidth(false, 10, std::nullopt, 6), 10 + 48 + 6 + 20);
    EXPECT_DOUBLE_EQ(pillContentWidth(true, 10, 30, 0), 13 + 10 + 46);
}

TEST(LoupeLayout, SheenTurnsWithTheDifferenceOfTheOriginsCoordinates) {
    // The angle is (x - y) / 300 × π, so moving along the diagonal leaves it unchanged.
    EXPECT_DOUBLE_EQ(sheenAngle({100, 100}), 0);
    EXPECT_DOUBLE_EQ(sheenAngle({400, 100}), std::numbers::pi);
    EXPECT_DOUBLE_EQ(sheenAngle({100, 400}), -std::numbers::pi);
    EXPECT_DOUBLE_EQ(sheenAngle({400, 400}), sheenAngle({100, 100}));
}

// In the second case the pixel centres are 10.25 and 10.75; less 122 that is -111.75 and -111.25,
// which round to -112 and -111.
TEST(LoupeLayout, OriginCentresTheLensOnTheDevicePixelUnderThePoint) {
    // Scale 1: the view is 244 wide, half 122.
    // (0.5 − 122, 300.5 − 122): halves round away from zero.
    EXPECT_EQ(originCentredOnForTesting({0.2, 300.9}, 1, 1), QPointF(-122, 179));
    // Pixel ratio 2: the half-pixel centre lands on x.25/x.75; halves round away from zero.
    EXPECT_EQ(originCentredOnForTesting({10.0, 10.6}, 2, 1), QPointF(-112, -111));
}

} // namespace
} // namespace tessik::loupe
