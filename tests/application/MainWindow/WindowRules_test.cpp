// Plain rules of the window: the zoom toggle, the title-bar preference and
// what the inspector column shows.

#include "MainWindow/InspectorRules.h"
#include "MainWindow/WindowGeometry.h"
#include "application/State/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

using Kind = InspectorRules::Content::Kind;

// A frame that does not fill the area zooms to it. One that does goes back, to the frame before
// when there is one and otherwise to a default size in the middle. All three rectangles are
// arguments, so no window is needed here.
TEST(WindowGeometry, ZoomTogglesBetweenTheAreaAndTheFrameBefore) {
    const QRect area(0, 30, 1280, 770);
    EXPECT_EQ(WindowGeometry::zoomTarget(QRect(100, 100, 900, 600), area, std::nullopt), area);
    // Within 2 pixels counts as zoomed: back to the frame before, or centred 1040 x 680.
    const QRect before(100, 100, 900, 600);
    // One pixel short in width and height still counts as filling the area, so the frame before
    // comes back.
    EXPECT_EQ(WindowGeometry::zoomTarget(QRect(0, 30, 1279, 769), area, before), before);
    // Centred in the area: x is (1280 - 1040) / 2 = 120 and y is 30 + (770 - 680) / 2 = 75.
    EXPECT_EQ(WindowGeometry::zoomTarget(area, area, std::nullopt), QRect(120, 75, 1040, 680));
    // Two pixels short is already outside the tolerance, so this frame zooms instead of going
    // back.
    EXPECT_EQ(WindowGeometry::zoomTarget(QRect(0, 30, 1278, 770), area, before), area);
    // A frame from a larger screen is kept on this one.
    EXPECT_EQ(WindowGeometry::zoomTarget(area, area, QRect(900, 500, 1600, 900)), area);
    // A frame that fits keeps its size and is only moved. Its right edge would be at 900 + 600 =
    // 1500 and its bottom at 500 + 400 = 900, so x becomes 1280 - 600 = 680 and y becomes 800 -
    // 400 = 400.
    EXPECT_EQ(WindowGeometry::zoomTarget(area, area, QRect(900, 500, 600, 400)), QRect(680, 400, 600, 400));
}

TEST(WindowGeometry, DoubleClickPreference) {
    using A = WindowGeometry::DoubleClickAction;
    EXPECT_EQ(WindowGeometry::doubleClickAction(std::nullopt), A::zoom);
    EXPECT_EQ(WindowGeometry::doubleClickAction(QStringLiteral("Maximize")), A::zoom);
    EXPECT_EQ(WindowGeometry::doubleClickAction(QStringLiteral("Minimize")), A::minimize);
    EXPECT_EQ(WindowGeometry::doubleClickAction(QStringLiteral("None")), A::none);
    // The match is case-sensitive: the lower-case word is not recognised and gets zoom, as a
    // missing preference does.
    EXPECT_EQ(WindowGeometry::doubleClickAction(QStringLiteral("minimize")), A::zoom);
}

// The limit is a width of 700: from there the column fits beside the page, and at 699 it needs
// overPage to show at all. The rows without a route, or with the scale or system route, stay
// hidden even where the width or overPage would allow the column.
TEST(InspectorRules, PlacementNeedsARouteAndTheWishThenWidthOrACall) {
    using P = InspectorRules::Placement;
    const auto palette = MainWindowRoute::palette(QUuid::createUuid());
    const struct {
        int width;
        std::optional<MainWindowRoute> route;
        bool shown, overPage;
        P expected;
    } cases[] = {
        {700, palette, true, false, P::beside},
        {699, palette, true, false, P::hidden},
        {699, palette, true, true, P::overPage},
        {900, palette, true, true, P::beside}, // fitting, it sits beside the page
        {900, palette, false, false, P::hidden},
        {400, palette, false, true, P::hidden}, // called but not wanted
        {900, MainWindowRoute::history(), true, false, P::beside},
        {400, MainWindowRoute::history(), true, true, P::overPage},
        {900, std::nullopt, true, false, P::hidden},
        {400, MainWindowRoute::scale(), true, true, P::hidden},
        {900, MainWindowRoute::system(), true, false, P::hidden},
    };
    // The rows share one assertion, so the message carries the width and both flags to tell which
    // row failed.
    for (const auto& c : cases)
        EXPECT_EQ(InspectorRules::placement(c.width, c.route, c.shown, c.overPage), c.expected)
            << c.width << " shown " << c.shown << " over " << c.overPage;
}

class InspectorContent : public appstatetest::AppStateTest {
protected:
    // The colour is the same each time, so the tests compare swatches by their fresh ids.
    Swatch swatch(const QString& name) {
        return Swatch(QUuid::createUuid(), ColorValue::sRGB8(10, 20, 30), name, QString(), clock.now());
    }
};

// The tree is Root (own) > Child (child, child 2) > Deep (deep), with the page on Root. One
// selected swatch is looked up in Root and Child only, while a selection of several reaches Deep
// as well.
TEST_F(InspectorContent, PalettePagesLookIntoDirectSubPalettesOnly) {
    const Swatch own = swatch("own"), childSwatch = swatch("child"), other = swatch("child 2"),
                 deep = swatch("deep");
    const QDateTime at = clock.now();
    Palette grandchild(QUuid::createUuid(), "Deep", {}, {deep}, {}, at, at);
    Palette child(QUuid::createUuid(), "Child", {}, {childSwatch, other}, {grandchild}, at, at);
    Palette root(QUuid::createUuid(), "Root", {}, {own}, {child}, at, at);
    library->insert(root, QStringLiteral("Add"));
    const auto route = MainWindowRoute::palette(root.id);

    auto shown = InspectorRules::content(route, {childSwatch.id}, *library);
    EXPECT_EQ(shown.kind, Kind::swatch);
    // The palette reported is the one that holds the swatch, not the one the page shows.
    EXPECT_EQ(shown.paletteID, child.id);
    shown = InspectorRules::content(route, {own.id}, *library);
    EXPECT_EQ(shown.kind, Kind::swatch);
    EXPECT_EQ(shown.paletteID, root.id);
    EXPECT_EQ(InspectorRules::content(route, {deep.id}, *library).kind, Kind::noPaletteSelection);
    EXPECT_EQ(InspectorRules::content(route, {}, *library).kind, Kind::noPaletteSelection);

    // Several: in depth-first order of the whole tree.
    shown = InspectorRules::content(route, {deep.id, other.id, own.id}, *library);
    // The ids went in as deep, other, own and come back as own, other, deep. The deep swatch
    // counts here, although selected alone it gave the empty state.
    EXPECT_EQ(shown.kind, Kind::multiSelection);
    ASSERT_EQ(shown.swatches.size(), 3);
    EXPECT_EQ(shown.swatches[0].id, own.id);
    EXPECT_EQ(shown.swatches[1].id, other.id);
    EXPECT_EQ(shown.swatches[2].id, deep.id);

    // A palette that is gone shows the empty state of a palette page.
    EXPECT_EQ(
        InspectorRules::content(MainWindowRoute::palette(QUuid::createUuid()), {own.id, other.id}, *library)
            .kind,
        Kind::noPaletteSelection);
    // The scale page shows the generator even though the selected id exists in the library.
    EXPECT_EQ(InspectorRules::content(MainWindowRoute::scale(), {own.id}, *library).kind, Kind::generator);
}

TEST_F(InspectorContent, RecentPicksShowTheSelectedPicks) {
    library->recordPick(ColorValue::sRGB8(255, 0, 0));
    library->recordPick(ColorValue::sRGB8(0, 255, 0));
    const QList<Swatch> entries = library->history().entries;
    ASSERT_EQ(entries.size(), 2);
    // Having no route gives the same inspector content as the history route.
    for (const auto& route : {std::optional(MainWindowRoute::history()), std::optional<MainWindowRoute>()}) {
        // The ids are passed oldest first, so the order checked below comes from the history and
        // not from the selection.
        auto shown = InspectorRules::content(route, {entries[1].id, entries[0].id}, *library);
        EXPECT_EQ(shown.kind, Kind::multiSelection);
        EXPECT_TRUE(shown.fromHistory);
        EXPECT_EQ(shown.swatches, entries); // newest first
        shown = InspectorRules::content(route, {entries[1].id}, *library);
        EXPECT_EQ(shown.kind, Kind::historyEntry);
        EXPECT_EQ(shown.swatches.value(0), entries[1]);
        EXPECT_EQ(InspectorRules::content(route, {QUuid::createUuid()}, *library).kind,
                  Kind::noHistorySelection);
    }
}

} // namespace
} // namespace tessik
