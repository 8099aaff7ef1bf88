// The palettes offered as targets for every kind of source, and the two
// menu forms that offer them.

#include "MainWindow/Swatches/PaletteTargetMenu.h"
#include "MainWindow/Swatches/PaletteTargets.h"
#include "application/MainWindow/SwatchTestSupport.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

using PaletteTargets::Group;
using PaletteTargets::Target;
using swatchtest::lines;

// The expected lists rest on the library that the base fixture supplies: Brand with the
// sub-palettes Light and Dark, then Other and Solo without any, and a deeper palette that is not
// listed. Google Test builds a new fixture for each test, so a test may delete palettes without
// disturbing the next one.
class PaletteTargetsTest : public swatchtest::SwatchTest {};

TEST_F(PaletteTargetsTest, GroupsForEverySourceShape) {
    const Target lightT{light.id, "Light"}, darkT{dark.id, "Dark"};
    // The third field tells whether the palette itself can be chosen. It is false when the source
    // is that palette and it is listed just to hold its sub-palettes, as Brand is in the second
    // case.
    const Group otherG{other.id, "Other", true, {}}, soloG{solo.id, "Solo", true, {}};
    struct Case {
        const char* what;
        SwatchSource source;
        QList<Group> expected;
    };
    const std::vector<Case> cases{
        {"recent picks: every top-level palette with its direct sub-palettes",
         SwatchSource::history(),
         {{brand.id, "Brand", true, {lightT, darkT}}, otherG, soloG}},
        {"top level with sub-palettes: only its sub-palettes",
         SwatchSource::palette(brand.id),
         {{brand.id, "Brand", false, {lightT, darkT}}, otherG, soloG}},
        {"sub-palette: its parent and its siblings",
         SwatchSource::palette(light.id),
         {{brand.id, "Brand", true, {darkT}}, otherG, soloG}},
        {"top level without sub-palettes: left out",
         SwatchSource::palette(other.id),
         {{brand.id, "Brand", true, {lightT, darkT}}, soloG}},
        {"a deeper palette is never listed, so nothing is left out",
         SwatchSource::palette(deep.id),
         {{brand.id, "Brand", true, {lightT, darkT}}, otherG, soloG}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaletteTargets::groups(*library, c.source), c.expected) << c.what;

    // The parent of the only sub-palette becomes a plain choice.
    library->deletePalette(dark.id);
    // Light is the source and Dark is gone, so Brand has no sub-palette left to offer, but Brand
    // itself stays a valid target.
    EXPECT_EQ(PaletteTargets::groups(*library, SwatchSource::palette(light.id)),
              (QList<Group>{{brand.id, "Brand", true, {}}, otherG, soloG}));
}

// Deleting Brand takes its sub-palettes out of the listing too. Other is then the only top-level
// palette and also the source, so the result is empty.
TEST_F(PaletteTargetsTest, OnlyTheSourceLeftGivesNoGroups) {
    library->deletePalette(brand.id);
    library->deletePalette(solo.id);
    EXPECT_TRUE(PaletteTargets::groups(*library, SwatchSource::palette(other.id)).isEmpty());
    QMenu menu;
    // An empty group list still yields one line, so the menu never opens blank. The callback fails
    // the test if anything calls it.
    PaletteTargets::fill(menu, {}, [](const QUuid&) { FAIL() << "nothing to choose"; });
    EXPECT_EQ(lines(menu), QStringList{"(No other palettes)"});
}

TEST_F(PaletteTargetsTest, SubmenuFormCarriesIdsAndCallsTheAction) {
    QMenu parent;
    QList<QUuid> chosen;
    QMenu* menu = addPaletteTargetMenu(parent, "Move to palette", *library, SwatchSource::palette(light.id),
                                       [&](const QUuid& id) { chosen.append(id); });
    EXPECT_EQ(lines(parent), QStringList{"Move to palette >"});
    EXPECT_EQ(lines(*menu), (QStringList{"Brand >", "Other", "Solo"}));
    QMenu* brandMenu = swatchtest::item(*menu, "Brand")->menu();
    // A parent that can be chosen comes first in its own submenu, followed by a separator. That
    // puts Brand at index 0 and Dark at index 2 for the triggers below.
    EXPECT_EQ(lines(*brandMenu), (QStringList{"Brand", "-", "Dark"}));
    EXPECT_EQ(brandMenu->actions()[2]->data().value<QUuid>(), dark.id);

    brandMenu->actions()[0]->trigger();
    brandMenu->actions()[2]->trigger();
    swatchtest::item(*menu, "Solo")->trigger();
    EXPECT_EQ(chosen, (QList<QUuid>{brand.id, dark.id, solo.id}));

    // Opening the menu lists the library as it is then.
    library->deletePalette(dark.id);
    library->addPalette("Fresh");
    // Emitting the signal by hand stands in for opening the menu, which would need a shown window.
    // The relisting hangs on this signal.
    emit menu->aboutToShow();
    // Brand loses its arrow because Light is the source and Dark has been deleted, so there is no
    // submenu to open.
    EXPECT_EQ(lines(*menu), (QStringList{"Brand", "Other", "Solo", "Fresh"}));
    EXPECT_EQ(menu->findChildren<QMenu*>().size(), 0); // no submenu of the earlier listing stays behind
}

TEST_F(PaletteTargetsTest, PullDownRebuildsOnOpeningAndUsesTheLatestAction) {
    // The action starts out empty, yet the menu is already filled before its first opening.
    PaletteTargetPullDown button("Add 3 colors to palette", *library, SwatchSource::palette(brand.id), {});
    EXPECT_EQ(button.text(), "Add 3 colors to palette");
    EXPECT_EQ(lines(*button.menu()), (QStringList{"Brand >", "Other", "Solo"}));
    // Brand is the source here, so its submenu starts directly with the sub-palettes, without
    // Brand or a separator.
    EXPECT_EQ(lines(*swatchtest::item(*button.menu(), "Brand")->menu()), (QStringList{"Light", "Dark"}));

    QUuid chosen;
    // The action is set after the menu has been listed. A choice made from now on must reach this
    // one, not the empty one given at construction.
    button.setActionForTesting([&](const QUuid& id) { chosen = id; });
    swatchtest::item(*button.menu(), "Other")->trigger();
    EXPECT_EQ(chosen, other.id);

    library->deletePalette(brand.id);
    library->deletePalette(solo.id);
    emit button.menu()->aboutToShow();
    EXPECT_EQ(lines(*button.menu()), (QStringList{"Other"}));
    // A new source takes effect at the next opening. Other is now both the source and the only
    // palette left, so the placeholder appears.
    button.setSourceForTesting(SwatchSource::palette(other.id));
    emit button.menu()->aboutToShow();
    EXPECT_EQ(lines(*button.menu()), QStringList{"(No other palettes)"});
}

} // namespace
} // namespace tessik
