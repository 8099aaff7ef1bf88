#include "Dock/DockGeometry.h"

#include "application/State/LibraryTestSupport.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

using testing::LibraryTest;
using testing::rgb;

QList<Swatch> swatches(int count) {
    QList<Swatch> list;
    for (int i = 0; i < count; ++i)
        list.append(
            Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, 40, 90), QString(), QString(), {}));
    return list;
}

DockGeometry geometry(QList<DockGroup> groups, double maxLength = 820, bool vertical = false) {
    DockGeometry g;
    g.groups = std::move(groups);
    g.maxLength = maxLength;
    g.vertical = vertical;
    g.rebuild();
    return g;
}

TEST(DockGeometry, EmptyBarHoldsOnlyTheMoreButton) {
    const DockGeometry g = geometry({});
    EXPECT_EQ(g.length, 38);
    EXPECT_EQ(g.barSize(), QSizeF(38, 30));
    ASSERT_EQ(g.items.size(), 1);
    EXPECT_TRUE(g.items[0].isMore());
    EXPECT_EQ(g.itemRect(g.items[0]), QRectF(15, 7, 16, 16));
    // A maximum shorter than the empty bar wins.
    EXPECT_EQ(geometry({}, 30).length, 30);
}

TEST(DockGeometry, GroupsTouchInsideAndKeepTheirGap) {
    const DockGeometry g = geometry({{QStringLiteral("Recent picks"), swatches(12)}});
    EXPECT_EQ(g.contentLength, 192);
    EXPECT_EQ(g.length, 230);

    const DockGeometry two =
        geometry({{QStringLiteral("a"), swatches(2)}, {QStringLiteral("b"), swatches(1)}});
    EXPECT_EQ(two.contentLength, 16 * 3 + 8);
    ASSERT_EQ(two.groupRuns.size(), 2);
    EXPECT_EQ(two.groupRuns[0], std::make_pair(7.0, 39.0));
    EXPECT_EQ(two.groupRuns[1], std::make_pair(47.0, 63.0));
    EXPECT_EQ(two.items[1].u0, two.items[0].u1); // no gap inside a group
    EXPECT_EQ(two.items.last().u0, two.length - 7 - 16);
}

TEST(DockGeometry, VerticalItemsRunFromTheTop) {
    const DockGeometry g = geometry({{QStringLiteral("a"), swatches(2)}}, 820, true);
    EXPECT_EQ(g.barSize(), QSizeF(30, g.length));
    // y grows upwards: the first swatch sits at the top end.
    EXPECT_EQ(g.itemRect(g.items[0]), QRectF(7, g.length - 23, 16, 16));
    EXPECT_EQ(g.hit(QPointF(15, g.length - 10)), 0);
    EXPECT_EQ(g.hit(QPointF(15, g.length - 30)), 1);
}

TEST(DockGeometry, OverflowScrollsTheSwatchesButNeverTheMoreButton) {
    DockGeometry g = geometry({{QStringLiteral("a"), swatches(60)}}, 200);
    EXPECT_EQ(g.length, 200);
    const double e = g.lastVisibleU(); // 169
    EXPECT_EQ(g.scrollLimit(), 960 - (e - 7));
    EXPECT_TRUE(g.scrollBy(10000));
    EXPECT_EQ(g.scrollOffset, g.scrollLimit());
    EXPECT_FALSE(g.scrollBy(5)); // stops at the end
    EXPECT_EQ(g.items.last().u0, g.length - 7 - 16);
    g.rebuild();
    EXPECT_EQ(g.items.last().u0, g.length - 7 - 16);

    // Content that shrinks brings the offset back; everything fitting drops it to 0.
    g.groups = {{QStringLiteral("a"), swatches(3)}};
    g.rebuild();
    EXPECT_EQ(g.scrollOffset, 0);
    EXPECT_FALSE(g.scrollBy(-4));
}

TEST(DockGeometry, PartlyCoveredSwatchIsNoHitButTheMoreButtonIs) {
    DockGeometry g = geometry({{QStringLiteral("a"), swatches(40)}}, 200);
    const double e = g.lastVisibleU();
    // Scroll so that a swatch straddles E: its part beyond E lies in the gap before the more button.
    g.scrollOffset = 5;
    g.rebuild();
    int straddling = -1;
    for (int i = 0; i + 1 < g.items.size(); ++i)
        if (g.items[i].u0 < e && g.items[i].u1 > e) straddling = i;
    ASSERT_GE(straddling, 0);
    EXPECT_EQ(g.hit(QPointF(e - 1, 15)), straddling);
    EXPECT_EQ(g.hit(QPointF(e + 2, 15)), std::nullopt);               // the visible end, in the gap
    EXPECT_EQ(g.hit(QPointF(g.length - 10, 15)), g.items.size() - 1); // the more button
    EXPECT_EQ(g.hit(QPointF(3, 15)), std::nullopt);  // leading margin, under a scrolled swatch
    EXPECT_EQ(g.hit(QPointF(50, 4)), std::nullopt);  // across margin
    EXPECT_EQ(g.hit(QPointF(50, 23)), std::nullopt); // c + 7 is outside
}

TEST(DockGeometry, CardSideFollowsTheRoomOnScreen) {
    const QRectF screen(0, 0, 1280, 800);
    // A vertical bar near the right edge: the card goes to the left.
    EXPECT_EQ(DockGeometry::cardSide(true, QRectF(1200, 300, 30, 200), screen, 51), DockSide::left);
    EXPECT_EQ(DockGeometry::cardSide(true, QRectF(900, 300, 30, 200), screen, 51), DockSide::right);
    // A horizontal bar at the top: below; elsewhere above.
    EXPECT_EQ(DockGeometry::cardSide(false, QRectF(400, 20, 230, 30), screen, 51), DockSide::below);
    EXPECT_EQ(DockGeometry::cardSide(false, QRectF(400, 762, 230, 30), screen, 51), DockSide::above);
    EXPECT_EQ(DockGeometry::cardSide(true, QRectF(1200, 300, 30, 200), std::nullopt, 51), DockSide::right);
}

TEST(DockGeometry, CardOnTheLeftPutsTheBarAtTheRightOfTheView) {
    DockGeometry g = geometry({{QStringLiteral("a"), swatches(12)}}, 820, true);
    g.card = DockCard{g.items[0].swatch, std::vector<ColorValue>(11, rgb(1, 2, 3)), 15, {}, {}, {}};
    g.resolvedSide = DockSide::left;
    EXPECT_EQ(g.barRect(), QRectF(260, 0, 30, 230));
    EXPECT_EQ(g.size(), QSizeF(290, 230));
    // The card centres on its anchor, held inside the bar's span.
    EXPECT_EQ(g.cardRect(), QRectF(0, 230 - 51, 260, 51));
    g.card->anchorU = 120;
    EXPECT_EQ(g.cardRect(), QRectF(0, 230 - 120 - 25.5, 260, 51));
    EXPECT_EQ(g.shapePath().boundingRect(), QRectF(0, 0, 290, 230));

    g.resolvedSide = DockSide::right;
    EXPECT_EQ(g.barRect(), QRectF(0, 0, 30, 230));
    EXPECT_EQ(g.cardRect()->x(), 30);
}

TEST(DockGeometry, CardBelowAHorizontalBarAndItsCells) {
    DockGeometry g = geometry({{QStringLiteral("a"), swatches(12)}});
    g.card = DockCard{g.items[0].swatch, std::vector<ColorValue>(11, rgb(1, 2, 3)), 15, {}, {}, {}};
    g.resolvedSide = DockSide::below;
    EXPECT_EQ(g.barRect(), QRectF(0, 51, 230, 30));
    EXPECT_EQ(g.cardRect(), QRectF(0, 0, 230, 51));
    EXPECT_EQ(g.cardStrip(), QRectF(7, 7, 216, 16));
    EXPECT_EQ(g.cardCellRect(10), QRectF(7 + 10 * 216.0 / 11, 7, 216.0 / 11, 16));
    EXPECT_EQ(g.cardHit(QPointF(8, 10)), 0);
    EXPECT_EQ(g.cardHit(QPointF(222, 10)), 10);
    EXPECT_EQ(g.cardHit(QPointF(100, 30)), std::nullopt); // the text row
    // The bar still hits its own swatches with the card below it.
    EXPECT_EQ(g.hit(QPointF(10, 51 + 10)), 0);
    // Widget coordinates: the card is at the bottom of the view.
    EXPECT_EQ(g.toQt(*g.cardRect()), QRectF(0, 30, 230, 51));
}

TEST(DockGeometry, ACardWiderThanAShortBarCentresTheBarUnderIt) {
    DockGeometry g = geometry({{QStringLiteral("a"), swatches(2)}});
    const double bar = g.length;
    ASSERT_LT(bar, 100);
    g.card = DockCard{g.items[0].swatch, std::vector<ColorValue>(11, rgb(1, 2, 3)), 15, {}, {}, {}};
    g.cardTextWidth = 279.4; // what "Copied oklch(…)" and a short title need
    for (DockSide side : {DockSide::above, DockSide::below}) {
        g.resolvedSide = side;
        const double barY = side == DockSide::below ? 51 : 0;
        EXPECT_EQ(g.size(), QSizeF(280, 81));
        EXPECT_EQ(g.barRect(), QRectF(std::round((280 - bar) / 2), barY, bar, 30));
        EXPECT_EQ(g.cardRect()->width(), 280);
        EXPECT_EQ(g.cardRect()->x(), 0);
        // The bar's swatches still answer where the bar is drawn.
        EXPECT_EQ(g.hit(g.itemRect(g.items[0]).center()), 0);
        // The outline holds the card and the bar, not the room beside the bar.
        const QPainterPath shape = g.shapePath();
        EXPECT_TRUE(shape.contains(g.cardRect()->center()));
        EXPECT_TRUE(shape.contains(g.barRect().center()));
        EXPECT_FALSE(shape.contains(QPointF(3, barY + 15)));
    }
    // Texts that fit leave the card as wide as the bar.
    g.cardTextWidth = 40;
    EXPECT_EQ(g.size().width(), bar);
    EXPECT_EQ(g.barRect().x(), 0);
}

TEST(DockGeometry, MaxLengthLeavesRoomAtTheEnds) {
    struct Case {
        std::optional<QRectF> frame;
        bool vertical;
        double expected;
    };
    const Case cases[] = {
        {QRectF(0, 0, 1440, 870), false, 820},
        {QRectF(0, 0, 1000, 700), false, 820},
        {QRectF(0, 0, 800, 600), false, 720},
        {QRectF(0, 0, 1440, 700), true, 620},
        {std::nullopt, false, 600},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dockMaxLength(c.frame, c.vertical), c.expected);
}

TEST(DockGeometry, BarFrameDefaultsToBottomCentreAndStaysInside) {
    const QRectF visible(0, 0, 1280, 770);
    // Default: centred, lower edge 8 above the bottom of the visible frame.
    EXPECT_EQ(dockBarFrame(QSizeF(230, 30), visible, std::nullopt), QRectF(525, 732, 230, 30));
    // A centre near a corner pushes the bar inside.
    EXPECT_EQ(dockBarFrame(QSizeF(230, 30), visible, QPointF(1275, 5)), QRectF(1050, 0, 230, 30));
    EXPECT_EQ(dockBarFrame(QSizeF(230, 30), visible, QPointF(400, 300)), QRectF(285, 285, 230, 30));
}

class DockGroupsTest : public LibraryTest {};

TEST_F(DockGroupsTest, RecentPicksThenChosenPalettesWithOwnColours) {
    Library& lib = open();
    for (int i = 0; i < 15; ++i)
        lib.recordPick(rgb(i, 0, 0));
    const Palette big = lib.addPalette(QStringLiteral("Big"));
    for (int i = 0; i < 100; ++i)
        lib.addSwatch(rgb(0, i, 0), QString(), big.id);
    const Palette parent = lib.addPalette(QStringLiteral("Only children"));
    const Palette child = lib.addPalette(QStringLiteral("Child"), parent.id);
    lib.addSwatch(rgb(1, 1, 1), QString(), child.id);
    const Palette gone = lib.addPalette(QStringLiteral("Gone"));
    lib.addSwatch(rgb(2, 2, 2), QString(), gone.id);
    lib.deletePalette(gone.id);

    const QList<DockGroup> groups = dockGroups(lib, {gone.id, parent.id, big.id, child.id});
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].title, QStringLiteral("Recent picks"));
    EXPECT_EQ(groups[0].swatches.size(), 12);
    EXPECT_EQ(groups[0].swatches[0].color, rgb(14, 0, 0)); // newest first
    EXPECT_EQ(groups[1].title, QStringLiteral("Big"));
    EXPECT_EQ(groups[1].swatches.size(), 60);
    EXPECT_EQ(groups[2].title, QStringLiteral("Child")); // a sub-palette chosen by itself shows
}

} // namespace
} // namespace tessik
