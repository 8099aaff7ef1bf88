/*
 * Drives a StatusItemController built on the fixture's state and checks the icon, menu and popover
 * it manages. Input comes as changes to settings and state, as clicks on a StatusItemDouble, or as
 * direct calls to togglePopover. Results are read back from glyphStyle, toolTip, menuForTesting
 * and panel, where a null panel means the popover is closed. Tests that script the icon's frame,
 * panel ink or clicks first replace the controller from SetUp with one that owns a double. Popups
 * and repaints may need the event loop, hence waitUntil around those checks.
 */
#include "MenuBar/StatusItemController.h"

#include "Platform/StatusItemDouble.h"
#include "application/State/AppStateTestSupport.h"
#include "support/MenuTitles.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::AppStateTest;
using appstatetest::srgb8;
using testing::titles;
using testing::waitUntil;

class StatusItemTest : public AppStateTest {
protected:
    // Built on *state, so it has to go before the base fixture tears the state down.
    std::unique_ptr<StatusItemController> status;

    void SetUp() override {
        AppStateTest::SetUp();
        // GTEST_SKIP returns from SetUp here, so status stays null. TearDown still runs after a
        // skip, and its reset of a null pointer does nothing.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        Workspace::setSharedForTesting(&workspace);
        makeState();
        status = std::make_unique<StatusItemController>(*state);
    }
    void TearDown() override {
        // The controller goes first, while the state and the shared workspace it was set up with
        // are still in place. The shared pointer is cleared next, so it does not outlive this
        // fixture.
        status.reset();
        Workspace::setSharedForTesting(nullptr);
        AppStateTest::TearDown();
    }
    QStringList menuAsShown() {
        // The rebuild hangs on aboutToShow, so emitting it by hand refreshes the actions without
        // putting a menu on the screen.
        emit status->menuForTesting()->aboutToShow();
        return titles(status->menuForTesting());
    }
};

TEST_F(StatusItemTest, MenuIsRebuiltWithItsTitlesEachTimeItOpens) {
    // Alt+letter keys as the desktop's menus have, each letter once; an
    // ampersand in a version is shown as one.
    EXPECT_EQ(menuAsShown(), (QStringList{"&Pick Color", "&Open Tessik", "Show Color &Dock", "-",
                                          "&Settings…", "-", "&Quit Tessik"}));
    settings.setDockEnabled(true);
    state->setAvailableUpdate(QStringLiteral("2.1"));
    EXPECT_EQ(menuAsShown(), (QStringList{"&Update to Tessik 2.1…", "-", "&Pick Color", "&Open Tessik",
                                          "Hide Color &Dock", "-", "&Settings…", "-", "&Quit Tessik"}));
    state->setAvailableUpdate(QStringLiteral("2.1 R&D"));
    EXPECT_EQ(menuAsShown().value(0), "&Update to Tessik 2.1 R&&D…");
    state->setAvailableUpdate(QStringLiteral("2.1"));
    emit status->menuForTesting()->aboutToShow();
    // Separators count as actions. With the update row on top, index 0 is the update, 1 a
    // separator, 4 the dock and 6 the settings; without that row each would sit two lower.
    EXPECT_EQ(status->menuForTesting()->actions()[6]->shortcut(), QKeySequence(QStringLiteral("Ctrl+,")));

    // Both callbacks are set after the last rebuild of the menu, yet the triggers below must reach
    // them. The actions therefore have to look the callbacks up when triggered, not copy them when
    // the menu is built.
    int toggles = 0, checks = 0;
    state->toggleDock = [&] { ++toggles; };
    status->checkForUpdates = [&] { ++checks; };
    status->menuForTesting()->actions()[4]->trigger();
    status->menuForTesting()->actions()[0]->trigger();
    EXPECT_EQ(toggles, 1);
    EXPECT_EQ(checks, 1);

    // A right click while the popover is open closes it before the menu shows.
    status->togglePopover();
    ASSERT_TRUE(status->panel());
    menuAsShown();
    EXPECT_FALSE(status->panel());
}

TEST_F(StatusItemTest, GlyphAndTooltipFollowColourVisionAndUpdates) {
    state->setCurrentColor(srgb8(255, 0, 0));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Tessik"));
    EXPECT_FALSE(status->glyphStyle().color); // monochrome: the panel's text colour
    EXPECT_FALSE(status->glyphStyle().badge);

    settings.setMenuBarIcon(MenuBarIcon::lastPick);
    EXPECT_EQ(status->glyphStyle().color, QColor(255, 0, 0));
    settings.setVisionSimulation(ColorVision::achromatopsia);
    // The glyph shows the simulation at once; the tooltip keeps the colour's own value.
    EXPECT_NE(status->glyphStyle().color, QColor(255, 0, 0));
    EXPECT_EQ(status->toolTip(), QStringLiteral("Tessik · #ff0000"));

    // The icon is still in lastPick mode with a colour set, so this also fixes the precedence: the
    // update notice replaces the colour's value in the tooltip.
    state->setAvailableUpdate(QStringLiteral("2.1"));
    EXPECT_TRUE(status->glyphStyle().badge);
    EXPECT_EQ(status->toolTip(), QStringLiteral("Tessik · 2.1 is available"));
}

TEST_F(StatusItemTest, ClicksOnTheIconToggleThePopoverUnderIt) {
    auto item = std::make_unique<StatusItemDouble>();
    // The controller takes ownership of the double below. This reference stays good only as long
    // as that controller lives.
    StatusItemDouble& icon = *item;
    icon.frame = QRect(600, 0, 22, 24);
    status = std::make_unique<StatusItemController>(*state, std::move(item));
    EXPECT_EQ(icon.menu, status->menuForTesting());
    EXPECT_EQ(icon.toolTip, QStringLiteral("Tessik"));
    const int iconChanges = icon.iconChanges;
    state->setAvailableUpdate(QStringLiteral("2.1"));
    EXPECT_GT(icon.iconChanges, iconChanges);
    EXPECT_EQ(icon.toolTip, QStringLiteral("Tessik · 2.1 is available"));

    // A panel the icon cannot see gets a glyph edged in the other tone.
    ASSERT_TRUE(status->glyphStyle().rim);
    // Compares sides of the half-lightness line instead of exact colours: a light ink needs a rim
    // below 0.5, a dark ink one at or above it.
    EXPECT_NE(status->glyphStyle().rim->lightnessF() < 0.5, status->glyphStyle().ink.lightnessF() < 0.5);
    // A dark panel the icon can see: the monochrome glyph is drawn light, with no edge.
    const int before = icon.iconChanges;
    icon.setPanelInk(QColor(0xf2, 0xf2, 0xf2));
    EXPECT_TRUE(waitUntil([&] { return icon.iconChanges > before; }));
    EXPECT_EQ(status->glyphStyle().ink, QColor(0xf2, 0xf2, 0xf2));
    EXPECT_FALSE(status->glyphStyle().rim);

    icon.click(StatusItem::Activation::trigger);
    ASSERT_TRUE(status->panel());
    EXPECT_TRUE(waitUntil([&] { return status->panel()->isVisible(); }));
    // QRect::bottom() is top + height - 1, here 0 + 24 - 1 = 23, so the panel may start at 23 or
    // lower down the screen.
    EXPECT_GE(status->panel()->geometry().top(), icon.frame.bottom());
    // The second press of a quick pair comes as a double click: it closes all the same.
    icon.click(StatusItem::Activation::doubleClick);
    EXPECT_FALSE(status->panel());
    icon.click(StatusItem::Activation::context);
    icon.click(StatusItem::Activation::middleClick);
    EXPECT_FALSE(status->panel());
    // Ctrl held during the click, as the click itself reports it: the menu.
    icon.click(StatusItem::Activation::trigger, Qt::ControlModifier);
    EXPECT_FALSE(status->panel());
    EXPECT_TRUE(waitUntil([&] { return status->menuForTesting()->isVisible(); }))
        << "a Ctrl-click showed no menu";
    status->menuForTesting()->close();
}

TEST_F(StatusItemTest, PopoverTogglesTintsAndClosesOnEscape) {
    settings.setPopoverOpacity(0.4);
    status->togglePopover();
    MenuBarPanel* panel = status->panel();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    EXPECT_DOUBLE_EQ(panel->tintAlphaForTesting(), 0.4);
    // Values outside 0 to 1 are clamped, 3 to 1.0 and -1 to 0.0, and the open panel follows the
    // setting without being reopened.
    settings.setPopoverOpacity(3);
    EXPECT_DOUBLE_EQ(panel->tintAlphaForTesting(), 1.0);
    settings.setPopoverOpacity(-1);
    EXPECT_DOUBLE_EQ(panel->tintAlphaForTesting(), 0.0);
    status->togglePopover();
    EXPECT_FALSE(status->panel());

    // A new panel each time; Escape in it closes it and goes no further.
    status->togglePopover();
    // panel() turns null as soon as the popover closes, but the widget itself is destroyed later.
    // QPointer notices that destruction, where a raw pointer would dangle.
    QPointer<MenuBarPanel> second = status->panel();
    ASSERT_TRUE(second);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_TRUE(QCoreApplication::sendEvent(second->contentForTesting(), &escape) || !status->panel());
    EXPECT_FALSE(status->panel());
    EXPECT_TRUE(waitUntil([&] { return second.isNull(); })); // released once closed
}

TEST_F(StatusItemTest, EscapeInADropDownOfThePopoverClosesOnlyTheDropDown) {
    status->togglePopover();
    MenuBarPanel* panel = status->panel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return panel->isVisible(); }));
    QMenu menu(panel->contentForTesting()); // as "Copy as" opens one
    menu.addAction(QStringLiteral("HEX"));
    menu.popup(panel->geometry().center());
    // The key must not be sent before the menu is the active popup, or the test would not exercise
    // Escape with a drop-down open.
    ASSERT_TRUE(waitUntil([&] { return menu.isVisible() && QApplication::activePopupWidget() == &menu; }));
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !menu.isVisible(); }));
    EXPECT_EQ(status->panel(), panel) << "Escape in the drop-down closed the popover";
    QTest::keyClick(panel->contentForTesting(), Qt::Key_Escape);
    EXPECT_FALSE(status->panel());
}

TEST_F(StatusItemTest, EscapeInAnotherWindowClosesThePopoverAndStillReachesThatWindow) {
    QWidget other;
    other.show();
    int seen = 0;
    // Counts the key presses that arrive at the window itself. Returning false lets each event go
    // on, so the filter does not change what it measures.
    class Counter : public QObject {
    public:
        explicit Counter(int& n) : n(n) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::KeyPress) ++n;
            return false;
        }
        int& n;
    } counter(seen);
    other.installEventFilter(&counter);
    status->togglePopover();
    ASSERT_TRUE(status->panel());
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(&other, &escape);
    EXPECT_FALSE(status->panel());
    EXPECT_EQ(seen, 1);
}

TEST_F(StatusItemTest, ThePanelRemembersTheApplicationItTookTheFocusFrom) {
    // Set before the popover opens, because the application in front is noted at opening.
    workspace.frontmost = appstatetest::editor;
    status->togglePopover();
    ASSERT_TRUE(status->panel());
    EXPECT_EQ(status->panel()->previousAppForTesting(), appstatetest::editor);
    EXPECT_TRUE(status->panel()->anchorFrameForTesting().has_value());
    status->closePopover();

    // A window of ours in front: nothing to hand back to.
    workspace.frontmost = RunningApplication{ownBundleID(), 0x600008, QCoreApplication::applicationPid()};
    status->togglePopover();
    ASSERT_TRUE(status->panel());
    EXPECT_EQ(status->panel()->previousAppForTesting(), std::nullopt);
    status->closePopover();
}

TEST_F(StatusItemTest, AClickHangsThePopoverFromTheClickWhenTheIconsFrameIsElsewhere) {
    auto item = std::make_unique<StatusItemDouble>();
    StatusItemDouble* icon = item.get();
    status = std::make_unique<StatusItemController>(*state, std::move(item));
    // A tray icon not yet placed by its host reports its window at the screen's corner.
    icon->frame = QRect(0, 0, 22, 22);
    icon->pressedAt = QPoint(700, 12);
    icon->click(StatusItem::Activation::trigger);
    ASSERT_TRUE(status->panel());
    EXPECT_EQ(status->panel()->anchorFrameForTesting(), QRect(700, 12, 1, 1));
    // A loose bound that tells the click at x 700 from the corner at 0 without fixing the panel's
    // width.
    EXPECT_GT(status->panel()->x(), 400);
    icon->click(StatusItem::Activation::trigger);
    EXPECT_FALSE(status->panel());

    // This frame spans x 690 to 711 and y 1 to 22, so it contains the press at (700, 12) and
    // becomes the anchor itself.
    icon->frame = QRect(690, 1, 22, 22);
    icon->click(StatusItem::Activation::trigger);
    ASSERT_TRUE(status->panel());
    EXPECT_EQ(status->panel()->anchorFrameForTesting(), icon->frame);
    // The frame's top, its height and a gap of 6 put the panel at y 29.
    EXPECT_EQ(status->panel()->y(), 1 + 22 + 6);
    status->closePopover();
}

TEST_F(StatusItemTest, ADeactivationFromBeforeThePopoverHadTheFocusLeavesItOpen) {
    // There is deliberately no wait for the focus before the signal. Once the panel had taken it,
    // a deactivation could rightly close the popover and the test would cover another case.
    status->togglePopover();
    ASSERT_TRUE(status->panel());
    // Qt's late word that the last popover lost the focus, before this one took it.
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(status->panel());
    status->closePopover();
}

} // namespace
} // namespace tessik
