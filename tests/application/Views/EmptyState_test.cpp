/*
 * Checks the wave that lifts a row of seven tiles and the view that shows them above its text. The
 * wave is asked directly with a time and a tile index, without a widget. The views that are shown
 * get a manual clock and a fixed motion preference, so no test waits for real time or follows the
 * desktop's setting. A view animates when it is shown and motion is not reduced; under reduced
 * motion it holds the pose of time zero.
 */
#include "Views/EmptyState.h"

#include "Foundation/Clock.h"
#include "Foundation/ManualClock.h"
#include "Platform/MotionPreference.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(EmptyStateTest, AtTimeZeroTheFirstTileRestsAndTheOthersAreRaisedByTheirLag) {
    EXPECT_DOUBLE_EQ(EmptyState::lift(0, 0), 0);
    double previous = 0;
    for (int i = 1; i < 7; ++i) {
        // With a lag of 0.2 s a tile, index 6 is 1.2 s away from rest, short of the 1.4 s to the
        // top, so the values still grow strictly.
        const double s = EmptyState::lift(0, i);
        EXPECT_GT(s, previous) << i; // later tiles are further along the rise
        EXPECT_LE(s, 1);
        previous = s;
    }
    EXPECT_NEAR(EmptyState::lift(1.4, 0), 1, 1e-12); // the top of the wave after half a period
    EXPECT_NEAR(EmptyState::lift(2.8, 0), 0, 1e-12); // back at rest after a full one
    EXPECT_NEAR(EmptyState::lift(1.6, 1), 1, 1e-12); // tile 1 lags by 0.2 s
}

TEST(EmptyStateTest, RedrawsAtMostThirtyTimesASecondOnlyWhileShown) {
    ManualClock clock;
    FixedMotionPreference motion(false);
    EmptyState view(QStringLiteral("No color selected"), QStringLiteral("Pick a swatch."), false, nullptr,
                    &clock, &motion);
    // The interval is in milliseconds: 33 would give 990 here and exceed thirty frames a second,
    // 34 gives 1020.
    EXPECT_GE(EmptyState::frameIntervalMs * 30, 1000);
    EXPECT_FALSE(view.isAnimatingForTesting());
    view.show();
    EXPECT_TRUE(view.isAnimatingForTesting());
    EXPECT_GT(view.animationTime(), 0);
    view.hide();
    EXPECT_FALSE(view.isAnimatingForTesting());
}

TEST(EmptyStateTest, StandsStillInThePoseOfTimeZeroWhenMotionIsReduced) {
    ManualClock clock;
    FixedMotionPreference motion(true);
    EmptyState view(std::nullopt, QStringLiteral("Nothing here."), false, nullptr, &clock, &motion);
    view.show();
    EXPECT_FALSE(view.isAnimatingForTesting());
    EXPECT_EQ(view.animationTime(), 0);
    EXPECT_EQ(view.titleLabelForTesting(), nullptr); // no title given: art and text only
}

TEST(EmptyStateTest, TheSmallFormHasNoTitleSmallerTilesAndText) {
    FixedMotionPreference motion(true);
    EmptyState small(QStringLiteral("Ignored"), QStringLiteral("Generate a scale."), true, nullptr, nullptr,
                     &motion);
    EmptyState regular(QStringLiteral("Shown"), QStringLiteral("Generate a scale."), false, nullptr, nullptr,
                       &motion);
    EXPECT_EQ(small.titleLabelForTesting(), nullptr);
    ASSERT_NE(regular.titleLabelForTesting(), nullptr);
    EXPECT_EQ(regular.titleLabelForTesting()->text(), QStringLiteral("Shown"));
    EXPECT_EQ(small.textLabelForTesting()->font().pixelSize(), 11);
    EXPECT_EQ(regular.textLabelForTesting()->font().pixelSize(), 12);
    // Rounding down would cut off the fraction of a pixel at the edge of the art.
    EXPECT_EQ(small.artForTesting()->height(), 29);   // 28.6 rounded up
    EXPECT_EQ(regular.artForTesting()->height(), 47); // 46.52 rounded up
    // Seven tiles with six gaps between them: 91 + 18 = 109 here, 140 + 30 = 170 in the regular
    // form.
    EXPECT_EQ(small.artForTesting()->width(), 7 * 13 + 6 * 3);
    EXPECT_EQ(regular.artForTesting()->width(), 7 * 20 + 6 * 5);
    // A short text limits its label to its own one-line width plus 2 pixels; the long one below
    // stops at 240.
    EXPECT_EQ(regular.textLabelForTesting()->maximumWidth(),
              QFontMetrics(regular.textLabelForTesting()->font())
                      .horizontalAdvance(QStringLiteral("Generate a scale.")) +
                  2);
    EmptyState wide(std::nullopt, QStringLiteral("A long explanation ").repeated(10), false, nullptr, nullptr,
                    &motion);
    EXPECT_EQ(wide.textLabelForTesting()->width(), 240);
}

} // namespace
} // namespace tessik
