/*
 * Checks where the menu-bar panel opens and what its labels, format groups, history readout and
 * save menu contain. The plain tests hand values straight to MenuBarPanel, MenuBarContent and
 * HistoryReadout and compare what comes back. The MenuBarContentState tests go through the
 * fixture's shared library, settings and state instead, and read the effects of an action on the
 * pasteboard, the sounds, the palettes and the undo manager. Undo steps are grouped by turns of
 * the event loop, so a test that counts steps has to process events between its changes.
 */
#include "MenuBar/MenuBarContent.h"
#include "MenuBar/MenuBarPanel.h"

#include "application/State/AppStateTestSupport.h"
#include "support/MenuTitles.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QMenu>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::AppStateTest;
using appstatetest::srgb8;
using testing::titles;
using testing::waitUntil;

// The panel is centred on the icon, then kept 8 pixels inside the screen's sides. With the icon at
// x 600 and 20 wide, the centre is 610 and the left edge 610 - 150 = 460. Its top is the icon's
// bottom plus the gap: 4 + 22 + 6 = 32.
TEST(MenuBarPanelPlacement, CentredUnderTheIconAndKeptOnScreen) {
    const QRect visible(0, 30, 1280, 770);
    struct Case {
        QRect anchor;
        QSize size;
        QPoint expected;
    };
    // In the first row the centred left edge would be 1240 - 150 = 1090 and the right edge 1390,
    // past the screen's 1280. The limit of 1280 - 300 - 8 = 972 applies instead.
    const Case cases[] = {
        // Centre 40 from the right edge: the left edge at visible.right - 308.
        {QRect(1230, 4, 20, 22), QSize(300, 400), QPoint(1280 - 308, 32)},
        // Near the left edge: 8 in from it.
        {QRect(2, 4, 20, 22), QSize(300, 400), QPoint(8, 32)},
        // The top edge sits 6 below the icon whatever the height.
        {QRect(600, 4, 20, 22), QSize(300, 120), QPoint(460, 32)},
        // A tray at the bottom of the screen: the panel opens above the icon.
        {QRect(600, 776, 20, 22), QSize(300, 400), QPoint(460, 776 - 6 - 400)},
        // A screen narrower than the panel: the right-hand limit wins.
        {QRect(100, 4, 20, 22), QSize(300, 100), QPoint(200 - 308, 32)},
    };
    for (const Case& c : cases) {
        // Only the narrow-screen row expects a negative x, so the sign picks the 200-pixel screen
        // for it. A new row with a negative x would get that screen too.
        const QRect screen = c.expected.x() < 0 ? QRect(0, 30, 200, 770) : visible;
        EXPECT_EQ(MenuBarPanel::origin(c.anchor, c.size, screen), c.expected)
            << c.anchor.x() << "," << c.anchor.y();
    }
}

// 1.0000005 is half a millionth above 1 and still counts as inside, while 1.00001 is ten
// millionths above and does not. The same margin holds below 0.
TEST(MenuBarContent, OutsideSRGBHasAToleranceOfAMillionth) {
    struct Case {
        double r;
        bool outside;
    };
    for (const Case& c : {Case{1.0000005, false}, Case{1.00001, true}, Case{-0.0000005, false},
                          Case{-0.00001, true}, Case{0.5, false}})
        EXPECT_EQ(MenuBarContent::isOutsideSRGB(ColorValue::sRGB(c.r, 0.5, 0.5)), c.outside) << c.r;
}

// The sign for an approximate match appears somewhere between 0.004 and 0.006. Without a second
// text the separating dot is left out too.
TEST(MenuBarContent, TokenLabelMarksApproximateMatches) {
    EXPECT_EQ(MenuBarContent::tokenLabel({QStringLiteral("blue-500"), QStringLiteral("Brand"), 0.004}),
              QStringLiteral("blue-500 · Brand"));
    EXPECT_EQ(MenuBarContent::tokenLabel({QStringLiteral("blue-500"), QStringLiteral("Brand"), 0.006}),
              QStringLiteral("≈ blue-500 · Brand"));
    EXPECT_EQ(MenuBarContent::tokenLabel({QStringLiteral("blue-500"), QString(), 0.006}),
              QStringLiteral("≈ blue-500"));
    EXPECT_EQ(MenuBarContent::colorName(srgb8(255, 0, 0)), QStringLiteral("Red"));
}

// Web, Swift and Custom come in a set order although Swift is first in the input; Alpha and Zeta
// follow by title. Within a group the input order stays, so w2 comes after w1.
TEST(MenuBarContent, GroupedFormatsFollowTheFixedOrderThenTitles) {
    auto format = [](const char* id, const char* group) {
        return ColorFormat(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("{hex}"),
                           QString::fromLatin1(group), false);
    };
    const std::vector<ColorFormat> formats = {format("s1", "Swift"), format("z1", "Zeta"),
                                              format("w1", "Web"),   format("c1", "Custom"),
                                              format("a1", "Alpha"), format("w2", "Web")};
    const auto groups = MenuBarContent::groupedFormats(formats);
    QStringList order;
    for (const auto& [title, members] : groups)
        order << title;
    EXPECT_EQ(order, (QStringList{"Web", "Swift", "Custom", "Alpha", "Zeta"}));
    ASSERT_EQ(groups[0].second.size(), 2u);
    EXPECT_EQ(groups[0].second[1].id, QStringLiteral("w2"));
    EXPECT_EQ(MenuBarContent::copyAsTitle(groups, QStringLiteral("s1")), QStringLiteral("Copy as s1"));
    // An id that no group contains falls back to the Hex title, so a deleted format still leaves
    // the button a label.
    EXPECT_EQ(MenuBarContent::copyAsTitle(groups, QStringLiteral("deleted")), QStringLiteral("Copy as Hex"));
}

TEST(HistoryReadout, CopiedLastsFromTheLastClickAndHoverSurvivesALateLeave) {
    HistoryReadout readout;
    const auto render = [](const ColorValue& color) { return color.hex(); };
    const ColorValue a = srgb8(255, 0, 0), b = srgb8(0, 0, 255);
    const Swatch chipA(QUuid::createUuid(), a, {}, {}, QDateTime()),
        chipB(QUuid::createUuid(), b, {}, {}, QDateTime());
    readout.enter(chipA);
    readout.enter(chipB);
    readout.leave(chipA); // A's leave arrives after B's enter
    EXPECT_EQ(readout.text(render), QStringLiteral("0000ff"));
    // A's leave goes by the pick, not the colour: another pick of A's colour keeps the hover.
    const Swatch sameAsA(QUuid::createUuid(), a, {}, {}, QDateTime());
    readout.enter(sameAsA);
    readout.leave(chipA);
    EXPECT_EQ(readout.text(render), QStringLiteral("ff0000"));
    // The hovered pick leaves the strip without a leave of its own.
    readout.keepHoverAmong({chipA, chipB, sameAsA});
    // The hovered pick is still in this list, so the hover stays; the next call leaves it out and
    // the text becomes empty.
    EXPECT_EQ(readout.text(render), QStringLiteral("ff0000"));
    readout.keepHoverAmong({chipA, chipB});
    EXPECT_EQ(readout.text(render), QString());
    // Hovering again gives the readout something to return to once the copied message ends, which
    // the last check relies on.
    readout.enter(chipB);

    // The second copy comes 600 ms after the first and must start the message's time anew. If the
    // first copy's time still ran, the message could end too early for the check after the second
    // wait.
    readout.copied(a);
    QTest::qWait(600);
    readout.copied(b);
    bool emphasised = false;
    EXPECT_EQ(readout.text(render, &emphasised), QStringLiteral("Copied 0000ff"));
    EXPECT_TRUE(emphasised);
    QTest::qWait(800); // 1.4 s after A, 0.8 s after B
    EXPECT_EQ(readout.text(render), QStringLiteral("Copied 0000ff"));
    // The message has to end by about 1.8 s after the second copy, and the hovered pick's own text
    // then shows again.
    EXPECT_TRUE(waitUntil([&] { return !readout.copiedColorForTesting(); }, 1000));
    EXPECT_EQ(readout.text(render), QStringLiteral("0000ff"));
}

class MenuBarContentState : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        // The state is made after the base class has set up, and the tests below use it from their
        // first line.
        makeState();
    }
};

// The 30 picks have reds 0 to 29, so the newest chip is 29 and the 24th is 29 - 23 = 6.
TEST_F(MenuBarContentState, HistoryChipsAreTheNewest24) {
    for (int i = 0; i < 30; ++i)
        library->recordPick(srgb8(i, 0, 0));
    const QList<Swatch> chips = MenuBarContent::historyChips(library->history());
    ASSERT_EQ(chips.size(), 24);
    EXPECT_EQ(chips.first().color, srgb8(29, 0, 0));
    EXPECT_EQ(chips.last().color, srgb8(6, 0, 0));
}

TEST_F(MenuBarContentState, CopyUsesTheDefaultFormatNotTheApplicationRules) {
    settings.setDefaultFormatID(QStringLiteral("css-rgb"));
    // A rule for the frontmost application must not apply here.
    settings.setSmartFormat(SmartFormatRules(true, {{appstatetest::figma.bundleID, QStringLiteral("hex")}}));
    // This application has a rule asking for hex, so the rgb text below shows that the rule was
    // passed over.
    workspace.frontmost = appstatetest::figma;
    settings.setPlaySound(true);
    MenuBarContent::copy(*state, srgb8(255, 136, 0));
    EXPECT_EQ(pasteboard.contents, QStringLiteral("rgb(255 136 0)"));
    EXPECT_EQ(state->lastCopiedColorForTesting(), srgb8(255, 136, 0));
    EXPECT_EQ(hud()->text, QStringLiteral("rgb(255 136 0)"));
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
}

TEST_F(MenuBarContentState, NewPaletteWithThisColorIsOneUndoStep) {
    // Takes the default name first, so that the palette made below has to find another one.
    library->addPalette(QStringLiteral("New palette"));
    QCoreApplication::processEvents(); // undo steps group per turn of the event loop
    std::optional<MainWindowRoute> shown;
    state->showMainWindow = [&](std::optional<MainWindowRoute> route) { shown = route; };
    const Palette made = MenuBarContent::newPaletteWithColor(*state, srgb8(1, 2, 3));
    EXPECT_NE(made.name, QStringLiteral("New palette"));
    ASSERT_EQ(library->palette(made.id)->swatches.size(), 1);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->paletteID, made.id);
    // The step is complete only after the loop has turned. Undoing it once must take away the
    // palette together with its colour and leave the first palette alone.
    QCoreApplication::processEvents();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("New Palette"));
    library->undoManager().undo();
    EXPECT_FALSE(library->palette(made.id));
    EXPECT_EQ(library->palettes().size(), 1);
}

TEST_F(MenuBarContentState, SaveMenuNestsSubPalettes) {
    const Palette top = library->addPalette(QStringLiteral("Brand"));
    const Palette mid = library->addPalette(QStringLiteral("Blues"), top.id);
    library->addPalette(QStringLiteral("Navy"), mid.id);
    library->addPalette(QStringLiteral("Plain"));
    QMenu menu;
    MenuBarContent::fillSaveMenu(&menu, *state, srgb8(9, 9, 9));
    EXPECT_EQ(titles(&menu), (QStringList{"Brand", "Plain", "-", "New palette with this color…"}));
    // Positions count the separator: 0 is the palette's own add item, 1 the separator and 2 the
    // first sub-palette.
    QMenu* brand = menu.actions()[0]->menu();
    EXPECT_EQ(titles(brand), (QStringList{"Add to Brand", "-", "Blues"}));
    QMenu* blues = brand->actions()[2]->menu();
    EXPECT_EQ(titles(blues), (QStringList{"Add to Blues", "-", "Navy"}));
    // Triggers the add item two levels down, to show that a nested item adds to its own palette.
    blues->actions()[0]->trigger();
    EXPECT_EQ(library->palette(mid.id)->swatches.size(), 1);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Add Color"));
}

} // namespace
} // namespace tessik
