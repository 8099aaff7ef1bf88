#include "Views/GiveWayRow.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// A custom format's row: its name gives way first, then its template, then
// its sample; each keeps its floor while the next can still give way.
TEST(GiveWayRow, TextsGiveWayInOrderDownToTheirFloorsThenBelow) {
    const QList<GiveWay::Part> row{{200, 48}, {120, 64}, {100, 64}}; // name, template, sample
    const QList<qsizetype> order{0, 1, 2};
    const struct {
        double room;
        QList<double> widths;
    } cases[] = {
        {500, {200, 120, 100}}, // room to spare: as asked
        {420, {200, 120, 100}}, // just enough
        {300, {80, 120, 100}},  // the name alone gives way
        {268, {48, 120, 100}},  // the name at its floor, the others whole
        {200, {48, 64, 88}},    // then the template to its floor, then the sample
        {150, {22, 64, 64}},    // all at their floors is too much: the name goes below its own first
        {-5, {0, 0, 0}},        // no room at all
    };
    for (const auto& c : cases) {
        const QList<double> widths = GiveWay::widths(c.room, row, order);
        EXPECT_EQ(widths, c.widths) << c.room;
    }
    // A part that asks for less than its floor keeps what it asks for.
    EXPECT_EQ(GiveWay::widths(100, {{30, 48}, {120, 64}}, order.first(2)), (QList<double>{30, 70}));
}

TEST(GiveWayRow, TheRowPlacesItsTextsAndTheTrailingOnesAtTheRightEnd) {
    auto* name = new QLabel(QStringLiteral("A rather long custom format name"));
    auto* templ = new QLabel(QStringLiteral("rgb({r} {g} {b})"));
    auto* sample = new QLabel(QStringLiteral("rgb(13 117 238)"));
    GiveWayRow row({name, templ, sample}, 2, {0, 1, 2}, {48, 64, 64});
    const int asked = name->sizeHint().width() + templ->sizeHint().width() + sample->sizeHint().width();
    row.resize(asked + 200, 30);
    row.show();
    EXPECT_EQ(name->width(), name->sizeHint().width());
    EXPECT_EQ(sample->geometry().right(), row.width() - 1); // after the gap
    row.resize(templ->sizeHint().width() + sample->sizeHint().width() + 60 + 12, 30);
    EXPECT_EQ(templ->width(), templ->sizeHint().width());
    EXPECT_EQ(sample->width(), sample->sizeHint().width());
    EXPECT_EQ(name->width(), 60);
    EXPECT_LT(templ->x(), sample->x());
}

} // namespace
} // namespace tessik
