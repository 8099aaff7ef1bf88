/*
 * Checks a layout that fills rows from the leading edge and wraps, and the section heading used in
 * views. The row arithmetic is tested first on plain sizes through measure and place, then through
 * FlowLayout with real widgets, where the width given decides the height.
 */
#include "Views/FlowLayout.h"
#include "Views/SectionTitle.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using FlowGeometry::measure;
using FlowGeometry::place;

struct MeasureCase {
    const char* what;
    std::vector<QSizeF> sizes;
    std::optional<double> width;
    QSizeF expected;
};

TEST(FlowLayoutTest, MeasuresRowsAgainstTheGivenWidth) {
    const double spacing = 8;
    // Spacing counts only between neighbours: 146 + 8 + 146 is exactly 300, while a counted
    // trailing gap would make 308 and wrap. Without a width the limit is 400: 250 + 8 + 140 = 398
    // stays on one row, 250 + 8 + 160 = 418 takes two, 10 + 8 + 10 = 28 high.
    const std::vector<MeasureCase> cases = {
        {"empty layout", {}, 300, {300, 0}},
        {"one row; trailing spacing not counted", {{100, 20}, {100, 30}}, 300, {300, 30}},
        {"exact fit without the trailing spacing", {{146, 20}, {146, 20}}, 300, {300, 20}},
        {"wraps; rows take their tallest child", {{200, 20}, {150, 40}, {50, 10}}, 300, {300, 20 + 8 + 40}},
        {"wider than the width: a row of its own",
         {{50, 10}, {500, 20}, {50, 30}},
         300,
         {300, 10 + 8 + 20 + 8 + 30}},
        {"no proposed width measures against 400", {{250, 10}, {140, 10}}, std::nullopt, {400, 10}},
        {"no proposed width wraps past 400", {{250, 10}, {160, 10}}, std::nullopt, {400, 28}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(measure(c.sizes, c.width, spacing), c.expected) << c.what;
}

TEST(FlowLayoutTest, PlacesChildrenAtTheLeadingEdgeOfEachRowAlignedAtTheirTops) {
    const QRectF bounds(10, 20, 300, 500);
    const std::vector<QSizeF> sizes = {{200, 20}, {150, 40}, {50, 10}, {400, 15}, {30, 30}};
    // Each row starts below the tallest child of the one before: 20 + 20 + 8 = 48, then 48 + 40 +
    // 8 = 96, then 96 + 15 + 8 = 119.
    const std::vector<QRectF> frames = place(bounds, sizes, 8);
    ASSERT_EQ(frames.size(), sizes.size());
    EXPECT_EQ(frames[0], QRectF(10, 20, 200, 20));
    EXPECT_EQ(frames[1], QRectF(10, 48, 150, 40)); // new row: no spacing before it
    EXPECT_EQ(frames[2], QRectF(168, 48, 50, 10)); // top-aligned with its taller neighbour
    EXPECT_EQ(frames[3], QRectF(10, 96, 400, 15)); // too wide: own row, overflows to the right
    EXPECT_EQ(frames[4], QRectF(10, 119, 30, 30)); // and the next child starts a new row
}

TEST(FlowLayoutTest, LaysOutWidgetsAndAnswersHeightForWidth) {
    QWidget host;
    auto* layout = new FlowLayout(&host, 6);
    for (int i = 0; i < 5; ++i) {
        auto* child = new QWidget(&host);
        child->setFixedSize(60, 20);
        layout->addWidget(child);
    }
    EXPECT_TRUE(layout->hasHeightForWidth());
    EXPECT_EQ(layout->heightForWidth(400), 20);
    // Two children take 60 + 6 + 60 = 126 of the 140; a third would need 192.
    EXPECT_EQ(layout->heightForWidth(140), 20 + 6 + 20 + 6 + 20); // two per row
    layout->setGeometry(QRect(0, 0, 140, 200));
    EXPECT_EQ(layout->itemAt(2)->geometry(), QRect(0, 26, 60, 20));
    EXPECT_EQ(layout->itemAt(3)->geometry(), QRect(66, 26, 60, 20));

    // With no children there is no row, and so no spacing to count either.
    FlowLayout empty(nullptr, 6);
    EXPECT_EQ(empty.heightForWidth(250), 0);
}

TEST(SectionTitleTest, ShowsItsTextInCapitalsInSmallSemiboldSecondaryInk) {
    QWidget host;
    SectionTitle title(QStringLiteral("Web formats"), &host);
    // The capitals are in the label's text itself, so the text as given is kept separately.
    EXPECT_EQ(title.text(), QStringLiteral("WEB FORMATS"));
    EXPECT_EQ(title.sourceTextForTesting(), QStringLiteral("Web formats"));
    EXPECT_EQ(title.font().weight(), QFont::DemiBold);
    EXPECT_LT(title.font().pointSizeF(), QFont().pointSizeF());
    EXPECT_NE(title.palette().color(title.foregroundRole()), title.palette().color(QPalette::WindowText));
}

} // namespace
} // namespace tessik
