#include "SettingsWindow/DockPaneRules.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

Swatch swatch() {
    return Swatch(QUuid::createUuid(), ColorValue::sRGB8(10, 20, 30), "", "", {});
}

Palette palette(const QString& name, int swatches, QList<Palette> children = {}) {
    SwatchArray list;
    for (int i = 0; i < swatches; ++i)
        list.append(swatch());
    return Palette(QUuid::createUuid(), name, "", list, children, {}, {}, std::nullopt, std::nullopt);
}

QList<QString> names(const QList<DockPaneRules::Addable>& addable) {
    QList<QString> result;
    for (const auto& pair : addable) {
        QString line = pair.palette.name;
        for (const Palette& child : pair.children)
            line += QStringLiteral(" / ") + child.name;
        result.append(line);
    }
    return result;
}

TEST(DockPaneRules, AddableListLeavesOutEmptyAndDockedPalettes) {
    const Palette blue = palette("Blue", 2);
    const Palette empty = palette("Empty", 0);
    const Palette brand =
        palette("Brand", 3, {palette("Primary", 1), palette("Hollow", 0), palette("Accent", 4)});
    const Palette shells = palette("Shells", 5, {palette("Nothing", 0)});
    const QList<Palette> library{blue, empty, brand, shells};

    // A parent with children is offered through its children only; one whose
    // children are all empty is not offered at all.
    EXPECT_EQ(names(DockPaneRules::availablePalettes(library, {})),
              (QList<QString>{"Blue", "Brand / Primary / Accent"}));
    EXPECT_EQ(names(DockPaneRules::availablePalettes(library, {brand.children[0].id, blue.id})),
              (QList<QString>{"Brand / Accent"}));

    // "All Palettes" adds everything addable, after what is there, and leaves nothing to add.
    const QList<QUuid> start{QUuid::createUuid()};
    const QList<QUuid> all = DockPaneRules::appended(
        start, DockPaneRules::allAddableIDs(DockPaneRules::availablePalettes(library, start)));
    EXPECT_EQ(all, (QList<QUuid>{start[0], blue.id, brand.children[0].id, brand.children[2].id}));
    EXPECT_TRUE(DockPaneRules::availablePalettes(library, all).isEmpty());

    // An empty library offers nothing; a palette with its first swatch is offered.
    EXPECT_TRUE(DockPaneRules::availablePalettes({}, {}).isEmpty());
    EXPECT_TRUE(DockPaneRules::availablePalettes({empty}, {}).isEmpty());
    EXPECT_EQ(names(DockPaneRules::availablePalettes({palette("Now", 1)}, {})), QList<QString>{"Now"});
}

TEST(DockPaneRules, LocationNamesTheParentOneLevelUp) {
    const Palette grandchild = palette("Deep", 1);
    const Palette child = palette("Primary", 1, {grandchild});
    const Palette brand = palette("Brand", 0, {child});
    const QList<Palette> library{brand};
    EXPECT_EQ(DockPaneRules::paletteLocation(child, library), "Brand › Primary");
    EXPECT_EQ(DockPaneRules::paletteLocation(grandchild, library), "Deep");
    EXPECT_EQ(DockPaneRules::paletteLocation(brand, library), "Brand");
}

TEST(DockPaneRules, ListEditsKeepMissingPalettesInPlace) {
    const QUuid a = QUuid::createUuid(), gone = QUuid::createUuid(), b = QUuid::createUuid(),
                c = QUuid::createUuid();
    const QList<QUuid> ids{a, gone, b, c};
    // Positions count the hidden entry of a deleted palette: moving c before
    // b (position 2) leaves it behind the gone one.
    EXPECT_EQ(DockPaneRules::move(ids, {3}, 2), (QList<QUuid>{a, gone, c, b}));
    EXPECT_EQ(DockPaneRules::move(ids, {0}, 4), (QList<QUuid>{gone, b, c, a}));
    EXPECT_EQ(DockPaneRules::move(ids, {0, 2}, 4), (QList<QUuid>{gone, c, a, b}));
    EXPECT_EQ(DockPaneRules::move(ids, {2}, 2), ids);
    EXPECT_EQ(DockPaneRules::move(ids, {1}, 9), ids);
    EXPECT_EQ(DockPaneRules::takeOff({a, b, a, c}, a), (QList<QUuid>{b, c}));
}

TEST(DockPaneRules, PreviewTakesTheFirstFiveOwnSwatches) {
    EXPECT_EQ(DockPaneRules::previewColors(palette("Seven", 7)).size(), 5);
    EXPECT_EQ(DockPaneRules::previewColors(palette("Two", 2, {palette("Child", 4)})).size(), 2);
}

} // namespace
} // namespace tessik
