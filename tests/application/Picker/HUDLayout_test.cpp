#include "Picker/HUDLayout.h"

#include <gtest/gtest.h>

namespace tessik::hud {
namespace {

// Two screens side by side, the primary on the left with a 30-point top panel.
const QList<Screen> screens = {
    {QRectF(0, 0, 1280, 800), QRectF(0, 30, 1280, 770)},
    {QRectF(1280, 0, 1024, 768), QRectF(1280, 0, 1024, 768)},
};
const QSizeF size(200, 40);

TEST(HUDLayout, PanelHangsUnderTheAnchorKeptOnItsScreen) {
    struct Case {
        const char* name;
        QRectF anchor;
        QPointF origin;
    };
    const Case cases[] = {
        // Centred under the anchor; the top 6 points above its bottom edge,
        // so the card (8 points in) starts 2 points below it.
        {"middle", QRectF(600, 0, 24, 30), QPointF(512, 24)},
        {"right edge", QRectF(1260, 0, 20, 30), QPointF(1280 - 200, 24)},
        {"left edge", QRectF(2, 0, 20, 30), QPointF(0, 24)},
        {"second screen right edge", QRectF(2290, 0, 14, 20), QPointF(2304 - 200, 14)},
        {"second screen left edge", QRectF(1282, 0, 14, 20), QPointF(1280, 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto origin = panelOrigin(size, c.anchor, screens, QPointF(100, 100));
        ASSERT_TRUE(origin);
        EXPECT_EQ(*origin, c.origin);
    }
}

TEST(HUDLayout, FallbackIsTheTopCentreOfTheScreenUnderTheMouse) {
    // No anchor, or one whose centre is on no screen (below the second one).
    for (const std::optional<QRectF>& anchor :
         {std::optional<QRectF>(), std::optional<QRectF>(QRectF(1500, 790, 20, 20))}) {
        EXPECT_EQ(panelOrigin(size, anchor, screens, QPointF(1500, 300)), QPointF(1280 + 512 - 100, 0 + 24));
        EXPECT_EQ(panelOrigin(size, anchor, screens, QPointF(10, 10)), QPointF(640 - 100, 30 + 24));
        // A mouse off every screen: the primary.
        EXPECT_EQ(panelOrigin(size, anchor, screens, QPointF(-50, 900)), QPointF(640 - 100, 30 + 24));
    }
    EXPECT_FALSE(panelOrigin(size, std::nullopt, {}, QPointF(10, 10)));
}

TEST(HUDLayout, CardIndentsTheDetailOnlyUnderAChip) {
    CardMetrics metrics{
        .textWidth = 60, .copiedWidth = 40, .rowHeight = 15, .detailWidth = 50, .detailHeight = 13};
    const CardLayout plain = layoutCard(metrics);
    EXPECT_FALSE(plain.chip);
    EXPECT_DOUBLE_EQ(plain.text.left(), margin + paddingX);
    EXPECT_DOUBLE_EQ(plain.detail->left(), plain.text.left());
    EXPECT_DOUBLE_EQ(plain.detail->top(), plain.text.bottom() + 1);
    EXPECT_EQ(plain.panelSize, QSizeF(60 + 6 + 40 + 16 + 16, 15 + 1 + 13 + 8 + 16));

    metrics.hasChip = true;
    const CardLayout chip = layoutCard(metrics);
    ASSERT_TRUE(chip.chip);
    EXPECT_EQ(chip.chip->size(), QSizeF(10, 10));
    EXPECT_DOUBLE_EQ(chip.text.left(), chip.chip->right() + 6);
    EXPECT_DOUBLE_EQ(chip.detail->left(), chip.text.left()); // 16 in: lined up with the text
    EXPECT_DOUBLE_EQ(chip.copied.left(), chip.text.right() + 6);
}

} // namespace
} // namespace tessik::hud
