/*
 * Drives the real popover widgets and checks that they follow the shared state, settings and
 * library. A test typically records picks or sets a colour, builds a MenuBarView on the state,
 * changes something and then reads the view back through its ForTesting accessors. Effects that
 * leave the view, such as copies and removals, are read from the pasteboard and the history. Some
 * tests compare rendered pixels, and those that need a real menu or pointer run only on the xcb
 * platform. The last of these moves the pointer through the X server, so it depends on the event
 * loop running between its steps.
 */
#include "Formats/FormatRenderer.h"
#include "MenuBar/HistoryStrip.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarView.h"
#include "Platform/Appearance.h"
#include "Views/DestructiveMenuStyle.h"
#include "Views/ScrollingMenuList.h"

#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/Legibility.h"
#include "support/WaitUntil.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWidgetAction>
#include <QWindow>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace tessik {
namespace {

using appstatetest::AppStateTest;
using appstatetest::srgb8;
using testing::artifactPath;
using testing::waitUntil;

// The views take the state by reference, so it is made here before a test can build one.
class MenuBarViewTest : public AppStateTest {
protected:
    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
    }
};

TEST_F(MenuBarViewTest, AChipsMenuRemovesThePickInRed) {
    library->recordPick(srgb8(10, 20, 30));
    library->recordPick(srgb8(200, 20, 30));
    MenuBarView view(*state);
    QMenu menu;
    // The first chip is the newest pick, the one with red 200, so triggering Remove must leave the
    // older pick with red 10.
    view.chipsForTesting().first()->fillMenu(menu);
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Use as current"));
    EXPECT_FALSE(isDestructive(menu.actions()[0]));
    EXPECT_EQ(menu.actions()[1]->text(), QStringLiteral("Remove"));
    EXPECT_TRUE(isDestructive(menu.actions()[1]));
    menu.actions()[1]->trigger();
    ASSERT_EQ(library->history().entries.size(), 1);
    EXPECT_EQ(library->history().entries[0].color, srgb8(10, 20, 30));
}

// The factor 8 keeps the components in range and the 30 colours distinct: the last pick has red 8
// * 29 = 232 and blue 255 - 232 = 23. The strip ends at the 24th newest, i = 6.
TEST_F(MenuBarViewTest, ShowsTheNewest24PicksAndCopiesOnAClick) {
    for (int i = 0; i < 30; ++i)
        library->recordPick(srgb8(8 * i, 100, 255 - 8 * i));
    state->setCurrentColor(library->history().entries[0].color);
    MenuBarView view(*state);
    const QList<HistoryChip*> chips = view.chipsForTesting();
    ASSERT_EQ(chips.size(), 24);
    EXPECT_EQ(chips.first()->entry().color, srgb8(8 * 29, 100, 255 - 8 * 29));
    EXPECT_EQ(chips.last()->entry().color, srgb8(8 * 6, 100, 255 - 8 * 6));
    EXPECT_EQ(chips.first()->accessibleDescription(), QStringLiteral("Copies the color"));

    // The format changes after the view was built, so the click has to use the setting as it is at
    // that moment.
    settings.setDefaultFormatID(QStringLiteral("css-rgb"));
    chips[2]->click();
    const QString text = FormatRenderer::render(ColorFormat::builtIn(QStringLiteral("css-rgb"))->templateText,
                                                chips[2]->entry().color);
    EXPECT_EQ(pasteboard.contents, text);
    EXPECT_EQ(view.readoutTextForTesting(), QStringLiteral("Copied ") + text);

    // A picture of the whole panel needs a window on a screen, so this part runs on xcb only. The
    // short wait gives the panel time to paint before it is grabbed.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        MenuBarPanel panel(new MenuBarView(*state), 0);
        panel.showUnder(QRect(500, 0, 20, 22));
        ASSERT_TRUE(waitUntil([&] { return panel.isVisible(); }));
        QTest::qWait(50);
        panel.grab().save(artifactPath(QStringLiteral("popover.png")));
        EXPECT_EQ(panel.width(), 300);
        panel.closePanel();
    }
}

// A pick, a re-pick of a colour already in the strip and a removal keep the
// chips of the picks still shown; the strip then looks as one built afresh.
TEST_F(MenuBarViewTest, HistoryChangesKeepTheChipsOfPicksStillShown) {
    for (int i = 0; i < 30; ++i)
        library->recordPick(srgb8(8 * i, 100, 255 - 8 * i));
    MenuBarView view(*state);
    view.show();
    // Ids tell which picks are shown. The comparisons of the chip lists themselves are by pointer,
    // so they show that the same widgets were kept and not replaced by equal ones.
    auto entriesOf = [](const QList<HistoryChip*>& chips) {
        QList<QUuid> ids;
        for (HistoryChip* chip : chips)
            ids.append(chip->entry().id);
        return ids;
    };
    auto historyIDs = [&] {
        QList<QUuid> ids;
        for (const Swatch& entry : library->history().entries.mid(0, 24))
            ids.append(entry.id);
        return ids;
    };

    QList<HistoryChip*> before = view.chipsForTesting();
    library->recordPick(srgb8(1, 2, 3));
    QList<HistoryChip*> after = view.chipsForTesting();
    ASSERT_EQ(after.size(), 24);
    // The new pick takes the front and the 24th chip drops out, so the first 23 widgets move up by
    // one index.
    EXPECT_EQ(after.mid(1), before.mid(0, 23)) << "the older chips stay, one place on";
    EXPECT_EQ(entriesOf(after), historyIDs());

    // A colour picked again moves to the front: its old chip goes.
    before = after;
    // The colour is copied out before the pick, because the old chip may be gone afterwards. From
    // then on before[5] serves only as an address to compare and must not be dereferenced.
    const ColorValue again = before[5]->entry().color;
    library->recordPick(again);
    after = view.chipsForTesting();
    EXPECT_EQ(entriesOf(after), historyIDs());
    EXPECT_EQ(after.first()->entry().color, again);
    EXPECT_FALSE(after.contains(before[5]));
    // Chips 0 to 4 move one place on into the gap left by chip 5, and those from 6 on keep their
    // places: 1 + 5 + 18 = 24.
    EXPECT_EQ(after.mid(1, 5), before.mid(0, 5));
    EXPECT_EQ(after.mid(6), before.mid(6));

    // A removal in the middle lets the 25th pick in at the end.
    before = after;
    library->removeFromHistory(before[3]->entry().id);
    after = view.chipsForTesting();
    EXPECT_EQ(entriesOf(after), historyIDs());
    EXPECT_EQ(after.mid(0, 3), before.mid(0, 3));
    // Chips 4 to 23, twenty in all, move one place forward to 3 to 22. Index 23 holds the chip
    // that came in.
    EXPECT_EQ(after.mid(3, 20), before.mid(4));

    MenuBarView fresh(*state);
    fresh.show();
    // The sizes must agree first, as images of different sizes could never be equal and the
    // message below would mislead.
    ASSERT_EQ(fresh.size(), view.size());
    const QImage kept = view.grab().toImage(), built = fresh.grab().toImage();
    kept.save(artifactPath(QStringLiteral("popover-strip-kept.png")));
    EXPECT_TRUE(kept == built) << "the strip kept through the changes differs from one built afresh";
}

// A pick of the popover's own grey keeps an edge against it, light and dark,
// alone in the strip (rounded both ends) or between two others.
TEST_F(MenuBarViewTest, AChipOfThePopoversGreyHasAnEdge) {
    // The history is not emptied between the two rounds, so each round records its own three picks
    // and reads only the newest three.
    for (const bool dark : {false, true}) {
        const QPalette palette = dark ? QtAppearance::darkPalette() : QtAppearance::lightPalette();
        const QColor ground = palette.color(QPalette::Window);
        library->recordPick(srgb8(20, 40, 200));
        library->recordPick(srgb8(ground.red(), ground.green(), ground.blue()));
        library->recordPick(srgb8(200, 30, 30));
        const QList<Swatch> newest = library->history().entries.mid(0, 3);
        // Newest first, the three are red, grey and blue. The grey pick is therefore index 1,
        // taken alone by mid(1, 1) and in the middle of the full list.
        for (const QList<Swatch>& entries : {newest.mid(1, 1), newest}) {
            HistoryStrip strip(*state);
            strip.setPalette(palette);
            strip.resize(240, HistoryStrip::height);
            strip.setEntries(entries);
            const QImage image = strip.grab().toImage();
            const QString name = QStringLiteral("popover-grey-chip-%1-%2.png")
                                     .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                                     .arg(entries.size());
            image.save(artifactPath(name));
            const QRect chip =
                entries.size() == 1 ? strip.chips()[0]->geometry() : strip.chips()[1]->geometry();
            const int x = chip.center().x(), bottom = chip.bottom();
            // The middle of the chip is exactly the ground colour, so only its edge can set it
            // apart.
            EXPECT_EQ(image.pixelColor(x, chip.center().y()), ground) << name.toStdString();
            // QRect::bottom() is the last row inside the chip, so both rows lie on the chip
            // itself. Lightness runs from 0 to 255, and a difference of 20 is the least accepted.
            for (const int y : {0, bottom}) {
                const QColor edge = image.pixelColor(x, y);
                EXPECT_GE(std::abs(edge.lightness() - ground.lightness()), 20)
                    << name.toStdString() << " y " << y << ": " << edge.name().toStdString();
            }
            // Only a chip standing alone has its own outer side at the left; in the row of three,
            // the neighbours are there.
            if (entries.size() == 1) {
                const QColor side = image.pixelColor(chip.left(), chip.center().y());
                EXPECT_GE(std::abs(side.lightness() - ground.lightness()), 20) << name.toStdString();
            }
        }
    }
}

TEST_F(MenuBarViewTest, TheCurrentColourTileCopiesOnALeftClickOnly) {
    state->setCurrentColor(srgb8(255, 0, 0));
    MenuBarView view(*state);
    view.show();
    QWidget* tile = view.currentTileForTesting();
    ASSERT_TRUE(tile);
    // Counting writes from here also catches a copy that would put the same text on the pasteboard
    // again.
    const int writes = pasteboard.writes;
    QTest::mouseClick(tile, Qt::RightButton);
    QTest::mouseClick(tile, Qt::MiddleButton);
    QTest::mousePress(tile, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseRelease(tile, Qt::LeftButton, {}, QPoint(tile->width() + 40, 2)); // dragged off
    EXPECT_EQ(pasteboard.writes, writes);
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(pasteboard.writes, writes + 1);
    // The copied text has upper-case digits, from the default format, while the row in the view
    // shows its hex in lower case.
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#FF0000"));
}

TEST_F(MenuBarViewTest, AnEmptyHistoryShowsNoStripNorItsDivider) {
    MenuBarView view(*state);
    // A child of a window that is not shown reports isVisible() as false. Without this call the
    // first check would pass for the wrong reason and the second could not pass.
    view.show();
    EXPECT_FALSE(view.historySectionForTesting()->isVisible());
    library->recordPick(srgb8(1, 2, 3));
    EXPECT_TRUE(view.historySectionForTesting()->isVisible());
    EXPECT_EQ(view.chipsForTesting().size(), 1);
}

TEST_F(MenuBarViewTest, CurrentColourRowNamesAndWarns) {
    MenuBarView view(*state);
    state->setCurrentColor(srgb8(255, 0, 0));
    EXPECT_EQ(view.hexTextForTesting(), QStringLiteral("#ff0000"));
    EXPECT_EQ(view.nameTextForTesting(), QStringLiteral("Red"));
    EXPECT_FALSE(view.showsOutsideWarningForTesting());
    // The full red of Display P3 lies outside sRGB: converted, its red goes above 1 and its green
    // and blue below 0.
    state->setCurrentColor(ColorValue::displayP3(1, 0, 0));
    EXPECT_TRUE(view.showsOutsideWarningForTesting());

    // A design token near the colour replaces the name; "≈ " marks an inexact match.
    addPalette(QStringLiteral("Brand"), QStringLiteral("blue-500"), srgb8(0, 0, 200));
    settings.setMatchTokens(true);
    state->setCurrentColor(srgb8(0, 0, 200));
    EXPECT_EQ(view.nameTextForTesting(), QStringLiteral("blue-500 · Brand"));
    // Three steps of blue away from the token is near enough to match but not exact, so the name
    // gets the sign.
    state->setCurrentColor(srgb8(0, 0, 203));
    EXPECT_TRUE(view.nameTextForTesting().startsWith(QStringLiteral("≈ blue-500")))
        << view.nameTextForTesting().toStdString();
}

TEST_F(MenuBarViewTest, CopyAsMenuSetsTheDefaultFormat) {
    MenuBarView view(*state);
    EXPECT_EQ(view.copyAsButtonForTesting()->text(), QStringLiteral("Copy as Hex"));
    // An id that no format has still gives the button a title, but the menu must not tick Hex in
    // its place, as the count of checked items shows.
    settings.setDefaultFormatID(QStringLiteral("no-such-format"));
    EXPECT_EQ(view.copyAsButtonForTesting()->text(), QStringLiteral("Copy as Hex"));
    QMenu* menu = view.copyAsButtonForTesting()->menu();
    // The signal is sent by hand so that the menu prepares its items as it would before opening,
    // without a popup on screen.
    emit menu->aboutToShow();
    QAction* rgb = nullptr;
    int checked = 0;
    QStringList sections;
    for (QAction* action : menu->actions()) {
        // A separator with a text is a section heading, and one without is a plain divider.
        if (action->isSeparator() && !action->text().isEmpty()) sections << action->text();
        if (action->isChecked()) ++checked;
        if (action->data().toString() == QLatin1String("css-rgb")) rgb = action;
    }
    EXPECT_EQ(checked, 0);
    EXPECT_EQ(sections.first(), QStringLiteral("Web"));
    ASSERT_TRUE(rgb);
    const QString name = rgb->text();
    // Chosen in the list the menu shows its items through.
    ScrollingMenuList* list = ScrollingMenuList::ofForTesting(menu);
    ASSERT_TRUE(list);
    // Goes through the list's own choose(), as a user's choice does, instead of triggering the
    // action directly.
    for (int row = 0; row < list->count(); ++row)
        if (list->actionAt(row) == rgb) list->choose(row);
    EXPECT_EQ(settings.defaultFormatID(), QStringLiteral("css-rgb"));
    EXPECT_EQ(view.copyAsButtonForTesting()->text(), QStringLiteral("Copy as ") + name);
    // A second opening must move the tick to the new format.
    emit menu->aboutToShow();
    for (QAction* action : menu->actions()) {
        if (qobject_cast<QWidgetAction*>(action)) continue; // the list's holder
        EXPECT_EQ(action->isChecked(), action->data().toString() == QLatin1String("css-rgb"));
        // The others draw no empty box.
        EXPECT_EQ(action->isCheckable(), action->isChecked()) << action->text().toStdString();
    }
}

// One custom format with a long name among the built-in ones, on a screen
// too short for them all: the menu stays one column that scrolls, about as
// wide as the popover, the name shortened in the middle and whole on hover.
TEST_F(MenuBarViewTest, TheCopyAsMenuStaysOneNarrowColumnOnScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs a screen to open a menu on";
    // Fixes the looks so the saved picture does not depend on the desktop's scheme.
    testing::useLooks(ColorScheme::light);
    const QString longName =
        QStringLiteral("Brand tokens for the marketing site, print and the mobile apps (v2)");
    library->saveCustomFormat(ColorFormat(ColorFormat::makeCustomID(), longName, QStringLiteral("{{hex}}"),
                                          QStringLiteral("Custom"), false));
    MenuBarView view(*state);
    QMenu* menu = view.copyAsButtonForTesting()->menu();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    menu->popup(screen.topLeft() + QPoint(40, 40));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QTest::qWait(50);
    menu->grab().save(testing::artifactPath(QStringLiteral("popover-copy-as-menu.png")));

    EXPECT_LE(menu->height(), screen.height());
    // The popover's width plus 40 is the most the menu may take, so the long name cannot stretch
    // it.
    EXPECT_LE(menu->width(), MenuBarView::width + 40);
    QAction* custom = nullptr;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        // QMenu starts further columns when its items do not fit the height, and those have a
        // larger x. Equal x for each item therefore means one column.
        EXPECT_EQ(menu->actionGeometry(action).x(), menu->actionGeometry(menu->actions().first()).x())
            << action->text().toStdString() << " is in a second column";
        // The item is found by its tooltip because its text is shortened. QAction::toolTip()
        // returns the text when no tooltip was set, which is how the short name is checked further
        // down.
        if (action->toolTip() == longName) custom = action;
    }
    ASSERT_TRUE(custom) << "the long name has no tooltip";
    EXPECT_NE(custom->text(), longName);
    // 0x2026 is the ellipsis character. With the start and the end of the name both kept, the cut
    // must lie in the middle.
    EXPECT_TRUE(custom->text().contains(QChar(0x2026)));
    EXPECT_TRUE(custom->text().startsWith(QStringLiteral("Brand"))) << custom->text().toStdString();
    EXPECT_TRUE(custom->text().endsWith(QStringLiteral("(v2)"))) << custom->text().toStdString();
    // A short name carries no tooltip of its own.
    for (QAction* action : menu->actions())
        if (action->data().toString() == QLatin1String("hex")) EXPECT_EQ(action->toolTip(), action->text());
    menu->close();
}

// The pointer and its buttons as a user moves them, through the X server.
struct XPointer {
    // The native interface exists only on X11 and is null elsewhere, so a test must check for xcb
    // before it makes an XPointer.
    Display* display = qApp->nativeInterface<QNativeInterface::QX11Application>()->display();
    // The position is in global screen coordinates, and -1 means the screen the pointer is on.
    // XSync waits until the server has handled the request, but Qt sees the event only when its
    // own loop runs.
    void moveTo(QPoint at) {
        XTestFakeMotionEvent(display, -1, at.x(), at.y(), CurrentTime);
        XSync(display, False);
    }
    // X numbers the buttons from 1 for the left to 3 for the right. Press and release are sent
    // together, so the widget gets both in one run of the loop.
    void click(unsigned button) {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XSync(display, False);
    }
};

// Hover a chip, remove it through its own menu, move away: the readout
// no longer names the removed pick.
TEST_F(MenuBarViewTest, TheReadoutForgetsAChipRemovedThroughItsMenu) {
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the pointer of an X display";
    library->recordPick(srgb8(10, 20, 30));
    library->recordPick(srgb8(0x20, 0x60, 0xC0));
    library->recordPick(srgb8(0xFF, 0x40, 0x80));
    auto* content = new MenuBarView(*state);
    MenuBarView& view = *content;
    MenuBarPanel panel(content, 0);
    panel.showUnder(QRect(500, 0, 20, 22));
    // The window handle is null until the window has been created, so it is tested first. Pointer
    // events reach the panel only once it is exposed.
    ASSERT_TRUE(waitUntil([&] { return panel.windowHandle() && panel.windowHandle()->isExposed(); }));
    XPointer pointer;
    HistoryChip* chip = view.chipsForTesting().first();
    // Placed by the window manager meanwhile: the pointer goes where the chip is now.
    ASSERT_TRUE(waitUntil([&] {
        // Moves again on each try, since the panel may still shift. The text awaited belongs to
        // the newest pick, 0xFF 0x40 0x80, which is the first chip.
        pointer.moveTo(chip->mapToGlobal(chip->rect().center()));
        return view.readoutTextForTesting() == QStringLiteral("#FF4080");
    })) << view.readoutTextForTesting().toStdString();

    // The menu runs its own loop: it is driven from the timer, as a user would.
    bool chosen = false;
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        // Ticks before the menu has opened, and those after the click, do nothing.
        if (!menu || !menu->isVisible() || chosen) return;
        QAction* remove = menu->actions().last();
        // The first ticks only move the pointer. The click waits until the menu itself has made
        // the item active, otherwise it could land before the menu has seen the move.
        if (menu->activeAction() != remove) {
            pointer.moveTo(menu->mapToGlobal(menu->actionGeometry(remove).center()));
            return;
        }
        // Set before the click so that a later tick cannot click again while the menu is closing.
        chosen = true;
        pointer.click(1);
    });
    // The timer has to run before the right click, because once the menu's loop has started, the
    // lines below are not reached until it ends.
    driver.start();
    pointer.click(3);
    ASSERT_TRUE(waitUntil([&] { return view.chipsForTesting().size() == 2; }));
    ASSERT_EQ(library->history().entries.size(), 2);
    // The target is 80 pixels below the panel, so the pointer cannot come to rest on another chip,
    // whose own text would keep the readout filled.
    pointer.moveTo(panel.mapToGlobal(QPoint(MenuBarView::width / 2, panel.height() + 80)));
    EXPECT_TRUE(waitUntil([&] { return view.readoutTextForTesting().isEmpty(); }))
        << view.readoutTextForTesting().toStdString();
}

TEST_F(MenuBarViewTest, FooterFollowsTheDockAndThePickKey) {
    MenuBarView view(*state);
    EXPECT_EQ(view.dockButtonForTesting()->toolTip(), QStringLiteral("Show Color Dock"));
    // The view already exists, so it has to follow the change of the setting by itself.
    settings.setDockEnabled(true);
    EXPECT_EQ(view.dockButtonForTesting()->toolTip(), QStringLiteral("Hide Color Dock"));
    EXPECT_EQ(view.pickButtonForTesting()->text(), AppSettings::defaultPickHotKey().displayString());
    // Without a hot key there is no text to show, and the button keeps only its icon.
    settings.setPickHotKey(std::nullopt);
    EXPECT_EQ(view.pickButtonForTesting()->toolButtonStyle(), Qt::ToolButtonIconOnly);

    int toggles = 0;
    // The button calls this hook on the state, so a counter in its place shows that one click
    // means one call.
    state->toggleDock = [&] { ++toggles; };
    view.dockButtonForTesting()->click();
    EXPECT_EQ(toggles, 1);
    // The view is never shown in this test, so isVisible() would be false in both cases.
    // isVisibleTo() tells whether the row would show along with the view.
    EXPECT_FALSE(view.updateRowForTesting()->isVisibleTo(&view));
    state->setAvailableUpdate(QStringLiteral("2.1"));
    EXPECT_TRUE(view.updateRowForTesting()->isVisibleTo(&view));
}

} // namespace
} // namespace tessik
