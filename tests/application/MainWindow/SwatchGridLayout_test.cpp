/*
 * Checks the swatch grid's arithmetic without any widget: tile size from width and zoom, the
 * choice between grid and list, and where headers and cells land. Layouts are built from sections
 * of an id, an optional title and a swatch count, then asked for rectangles, hits and visible
 * ranges.
 */
#include "MainWindow/Swatches/SwatchGridLayout.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(SwatchGridRulesTest, TileSizeFollowsWidthAndZoomWithinItsClamps) {
    // The numbers fit ten columns with nine gaps of 12: (900 - 108) / 10 = 79.2. That is held
    // within 44 and 200, multiplied by the zoom, floored, then held within 32 and 240. Flooring
    // waits for the zoom: 79.2 * 1.25 gives 99, where 79 * 1.25 would give 98.
    const struct {
        double width;
        double zoom;
        double tile;
    } cases[] = {
        {0, 1, 72},       {-3, 1.5, 72}, // not measured yet
        {300, 1, 44},     {557, 1, 44},   {558, 1, 45},    {700, 1, 59},   {900, 1, 79}, {2108, 1, 200},
        {5000, 1, 200},   {900, 0.6, 47}, {900, 1.5, 118}, {500, 0.6, 32}, // floor 26 raised to the minimum
        {3000, 1.5, 240},                                                  // 300 lowered to the maximum
        {2108, 0.1, 32},  {2108, 9, 240}, {900, 1.25, 99},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SwatchGridRules::tileSize(c.width, c.zoom), c.tile) << c.width << " at " << c.zoom;
}

TEST(SwatchGridRulesTest, PagesNarrowerThan440ShowTheListWhateverTheSetting) {
    EXPECT_FALSE(SwatchGridRules::showsList(440, SwatchLayout::grid));
    EXPECT_TRUE(SwatchGridRules::showsList(439, SwatchLayout::grid));
    EXPECT_TRUE(SwatchGridRules::showsList(439.9, SwatchLayout::grid));
    EXPECT_TRUE(SwatchGridRules::showsList(1200, SwatchLayout::list));
}

TEST(SwatchGridLayoutTest, SectionsStackWithHeadersAndFillRowsInReadingOrder) {
    const QUuid own = QUuid::createUuid(), child = QUuid::createUuid();
    // Viewport 740: sections 700 wide, tiles 59, ten columns of 59 + 12.
    const SwatchGridLayout layout({{own, std::nullopt, 12}, {child, QStringLiteral("Child"), 3}}, 740, 1,
                                  {20, 14});
    ASSERT_EQ(layout.sections().size(), 2);
    const auto& first = layout.sections()[0];
    EXPECT_EQ(first.tile, 59);
    EXPECT_EQ(first.columns, 10);
    EXPECT_TRUE(first.header.isEmpty());
    EXPECT_EQ(layout.cellRect(0, 0), QRectF(20, 20, 59, 79));
    EXPECT_EQ(layout.cellRect(0, 9).left(), 20 + 9 * 71);
    EXPECT_EQ(layout.cellRect(0, 10), QRectF(20, 20 + 79 + 12, 59, 79));
    EXPECT_EQ(layout.tileRect(0, 10).size(), QSizeF(59, 59));
    // Twelve swatches take two rows, with a gap between them and none after the last.
    EXPECT_EQ(first.grid.bottom(), 20 + 2 * 79 + 12);

    const auto& second = layout.sections()[1];
    EXPECT_EQ(second.first, 12);
    EXPECT_EQ(second.header, QRectF(20, first.grid.bottom() + 20, 700, 20));
    EXPECT_EQ(layout.cellRect(1, 0).top(), second.header.bottom() + 10);
    EXPECT_EQ(layout.contentSize().height(), second.grid.bottom() + 20);

    // Hits: a tile, a caption, the gap between columns, beyond a short row.
    EXPECT_EQ(layout.cellAt({25, 25}), (SwatchGridLayout::Cell{0, 0}));
    EXPECT_EQ(layout.cellAt({25, 20 + 70}), (SwatchGridLayout::Cell{0, 0}));
    EXPECT_FALSE(layout.cellAt({20 + 59 + 5, 25}));
    EXPECT_EQ(layout.cellAt(layout.cellRect(0, 11).center()), (SwatchGridLayout::Cell{0, 11}));
    // The second row holds only indexes 10 and 11, so one column further is empty.
    EXPECT_FALSE(layout.cellAt(layout.cellRect(0, 11).center() + QPointF(71, 0)));
    EXPECT_EQ(layout.headerAt(second.header.center()), 1);
}

TEST(SwatchGridLayoutTest, OnlyTheRowsInViewAreAskedForAndAnUnmeasuredGridUses72) {
    const SwatchGridLayout big({{QUuid::createUuid(), std::nullopt, 10000}}, 740, 1, {20, 14});
    const double pitch = 79 + 12;
    // The view starts 5 into row 100, whose first index is 100 * 10. Its 500 height ends in row
    // 105, so six rows or 60 swatches show, one row under the limit of 70.
    const auto ranges = big.visible(QRectF(0, 20 + 100 * pitch + 5, 740, 500));
    ASSERT_EQ(ranges.size(), 1);
    EXPECT_EQ(ranges[0].begin, 1000);
    EXPECT_LE(ranges[0].end - ranges[0].begin, 70);
    EXPECT_TRUE(big.visible(QRectF(0, big.contentSize().height() + 10, 740, 500)).isEmpty());

    // With no width the zoom of 1.5 is not applied, or the tile would be 108.
    const SwatchGridLayout unmeasured({{QUuid::createUuid(), std::nullopt, 3}}, 0, 1.5, {20, 14});
    EXPECT_EQ(unmeasured.sections()[0].tile, 72);
    EXPECT_EQ(unmeasured.sections()[0].columns, 1);
}

} // namespace
} // namespace tessik
