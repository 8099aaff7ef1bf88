/*
 * Runs a real dock on an X display and checks its place on the screen, the card that opens on
 * hover, copying, dragging, scrolling, accessibility, menus and shadow. The fixture builds the
 * application state and open() puts a controller on top of it. The tests then send events to the
 * view and read the effect from the panel, the settings, the library and the pasteboard. Refreshes
 * and window changes arrive through the event loop, so such results are waited for, while the
 * effect of an event sent straight to the view can be read at once.
 */
#include "Dock/DockController.h"
#include "Dock/DockMenus.h"
#include "Dock/DockPanel.h"
#include "Dock/DockView.h"
#include "Platform/Compositor.h"

#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/MenuTitles.h"
#include "support/WaitUntil.h"

#include <QAccessible>
#include <QAction>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMenu>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::AppStateTest;
using appstatetest::srgb8;
using testing::artifactPath;
using testing::waitUntil;

using testing::titles;

class DockTest : public AppStateTest {
protected:
    std::unique_ptr<DockController> dock;

    void SetUp() override {
        AppStateTest::SetUp();
        // The skip returns from SetUp before any state is made, and the test body does not run.
        // TearDown still does, with dock empty.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        makeState();
    }
    void TearDown() override {
        // The controller is built on *state, so it has to go before the base class tears down.
        // Left to the destructor of the member, it would go only after AppStateTest::TearDown.
        dock.reset();
        AppStateTest::TearDown();
    }

    // Colours recorded before this call are there for the first layout. The wait uses EXPECT,
    // since ASSERT cannot be used in a function that returns a value; a dock that never shows is
    // reported and the test goes on.
    DockController& open() {
        settings.setDockEnabled(true);
        dock = std::make_unique<DockController>(*state);
        EXPECT_TRUE(waitUntil([&] { return dock->isShownForTesting(); }));
        return *dock;
    }
    // Needs a living controller: call it after open(), and take the view anew after dock.reset(),
    // which ends the old one.
    DockView& view() { return *dock->viewForTesting(); }
    QRect visibleFrame() const { return QGuiApplication::primaryScreen()->availableGeometry(); }
    void picks(int count) {
        // Red wraps past 255 (i = 13 gives 260 % 256 = 4), but blue drops by one with each pick,
        // so the colours stay distinct.
        for (int i = 0; i < count; ++i)
            library->recordPick(srgb8(20 * i % 256, 120, 200 - i));
    }
    // The event goes straight to the view and is handled before this returns. The real pointer
    // does not move.
    void hover(const QPointF& at) {
        QMouseEvent move(QEvent::MouseMove, at, view().mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(&view(), &move);
    }
    void click(const QPointF& at, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(&view(), button, {}, at.toPoint());
    }
};

TEST_F(DockTest, FirstShowSitsAtTheBottomCentreAndRefreshesOncePerTurn) {
    picks(12);
    open();
    const QRect frame = dock->panelForTesting()->geometry();
    EXPECT_EQ(frame.size(), QSize(230, 30));
    // QRect::bottom() is the last row inside the rectangle, so 1 is added on both sides to compare
    // true edges: the dock ends 8 pixels above the end of the visible frame.
    EXPECT_EQ(frame.bottom() + 1, visibleFrame().bottom() + 1 - 8);
    // One pixel of play allows for the rounding when a width is halved.
    EXPECT_NEAR(frame.center().x(), visibleFrame().center().x(), 1);

    // The count is taken before three changes made in one turn of the event loop: two settings and
    // a new pick. Together they may cause only one refresh.
    const int before = dock->refreshCountForTesting();
    settings.setDockSwatchSize(20);
    settings.setDefaultFormatID(QStringLiteral("css-rgb"));
    library->recordPick(srgb8(1, 2, 3));
    ASSERT_TRUE(waitUntil([&] { return dock->refreshCountForTesting() > before; }));
    // Gives a second queued refresh the chance to run; without this turn the count below could be
    // read too early to notice it.
    QCoreApplication::processEvents();
    EXPECT_EQ(dock->refreshCountForTesting(), before + 1);
    EXPECT_TRUE(waitUntil([&] { return dock->panelForTesting()->height() == 34; }));

    // Hidden, not destroyed; the same panel comes back.
    QWidget* panel = dock->panelForTesting();
    // Turned on only after the dock is open and before the two toggles, whose sounds are compared
    // in order below: first off, then on.
    settings.setPlaySound(true);
    dock->toggle();
    ASSERT_TRUE(waitUntil([&] { return !dock->isShownForTesting(); }));
    dock->toggle();
    ASSERT_TRUE(waitUntil([&] { return dock->isShownForTesting(); }));
    EXPECT_EQ(dock->panelForTesting(), panel);
    EXPECT_EQ(soundsPlayed(), (QList<Sounds::Event>{Sounds::Event::toggleOff, Sounds::Event::toggleOn}));
}

TEST_F(DockTest, WithFewPicksTheCardIsAsWideAsItsLongestValue) {
    picks(3);
    settings.setDefaultFormatID(QStringLiteral("css-oklch"));
    open();
    const QRect barFrame = dock->panelForTesting()->geometry();
    hover(view().itemCenterForTesting(1));
    ASSERT_TRUE(waitUntil([&] { return view().cardForTesting().has_value(); }));
    // 30 is the bar alone and 51 is what the open card adds to the height of the panel.
    ASSERT_TRUE(waitUntil([&] { return dock->panelForTesting()->height() == 30 + 51; }));
    // The bar stays where it was; the card stands out on both sides of it.
    EXPECT_EQ(view().barRectOnScreen().toRect(), barFrame);
    const QFontMetricsF metrics(view().cardFont());
    const double room = view().geometryModel().cardRect()->width() - 18;
    // Each tint is measured with "Copied " in front, the longest text its label has to show, so a
    // click cannot make the text outgrow the card.
    for (const ColorValue& tint : view().cardForTesting()->colors)
        EXPECT_LE(metrics.horizontalAdvance(QStringLiteral("Copied ") + view().rendered(tint)), room);
    const QPointF cell = *view().cardCellCenterForTesting(4);
    hover(cell);
    click(cell);
    ASSERT_TRUE(view().cardForTesting()->copied.has_value());
    view().grab().save(artifactPath(QStringLiteral("dock-card-few-picks-oklch.png")));
    settings.setDefaultFormatID(QStringLiteral("hex"));
}

TEST_F(DockTest, HoverOpensTheCardAndClicksCopy) {
    picks(12);
    open();
    const QRect barFrame = dock->panelForTesting()->geometry();
    hover(view().itemCenterForTesting(2));
    ASSERT_TRUE(waitUntil([&] { return view().cardForTesting().has_value(); }));
    // The card opens above a bar at the bottom; the bar stays where it was.
    EXPECT_EQ(view().cardForTesting()->colors.size(), 11u);
    // The panel grows by 51 while its bottom edge stays, so it must also move up by the same
    // amount. Both are needed for the bar to keep its place.
    ASSERT_TRUE(waitUntil([&] { return dock->panelForTesting()->height() == 30 + 51; }));
    EXPECT_EQ(dock->panelForTesting()->geometry().bottom(), barFrame.bottom());
    EXPECT_EQ(view().barRectOnScreen().toRect(), barFrame);

    // A click on a cell copies that tint and shows "Copied" on the card.
    const QPointF cell = *view().cardCellCenterForTesting(3);
    hover(cell);
    click(cell);
    // Cell and tint share an index: the centre of cell 3 belongs to colors[3].
    const ColorValue tint = view().cardForTesting()->colors[3];
    EXPECT_EQ(pasteboard.contents, ColorFormat::hex().render(tint));
    EXPECT_EQ(view().cardForTesting()->copied, tint);
    EXPECT_EQ(state->lastCopiedColorForTesting(), tint);
    QTest::qWait(50);
    view().grab().save(artifactPath(QStringLiteral("dock-card.png")));
    // The "Copied" mark goes away by itself; nothing is clicked or moved in the meantime.
    ASSERT_TRUE(waitUntil([&] { return !view().cardForTesting()->copied; }, 2000));
    // A long value (OKLCH) shows whole on the card.
    settings.setDefaultFormatID(QStringLiteral("css-oklch"));
    hover(*view().cardCellCenterForTesting(5));
    ASSERT_TRUE(waitUntil([&] { return view().cardForTesting()->hovered == 5; }));
    view().grab().save(artifactPath(QStringLiteral("dock-card-oklch.png")));
    // The checks below compare against the hex form, so the format has to be put back before the
    // next click.
    settings.setDefaultFormatID(QStringLiteral("hex"));

    // A click on a bar swatch copies the true colour, never its simulation.
    settings.setVisionSimulation(ColorVision::achromatopsia);
    // Lets the refresh caused by the new setting run before the click, so the swatch is already
    // drawn in its simulated colour.
    QCoreApplication::processEvents();
    // The recent picks come first in the dock and in the order of the history, so item 2 is
    // entries[2].
    const Swatch third = library->history().entries[2];
    click(view().itemCenterForTesting(2));
    EXPECT_EQ(pasteboard.contents, ColorFormat::hex().render(third.color));
    EXPECT_EQ(hud()->text, ColorFormat::hex().render(third.color));
}

TEST_F(DockTest, LeavingClosesTheCardAfterAQuarterSecond) {
    picks(3);
    open();
    hover(view().itemCenterForTesting(0));
    ASSERT_TRUE(waitUntil([&] { return view().cardForTesting().has_value(); }));
    // The Leave event below does not move the real pointer. Putting it 200 pixels away from the
    // panel makes its true position agree with the event.
    QCursor::setPos(dock->panelForTesting()->geometry().topLeft() - QPoint(200, 200));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&view(), &leave);
    // 150 ms is inside the quarter second, so the card must still be open. The wait after it
    // leaves ample time for the closing.
    QTest::qWait(150);
    EXPECT_TRUE(view().cardForTesting().has_value());
    EXPECT_TRUE(waitUntil([&] { return !view().cardForTesting().has_value(); }, 1000));
    EXPECT_EQ(dock->panelForTesting()->height(), 30);
}

TEST_F(DockTest, DragFromAGapMovesTheDockAndARestartRestoresIt) {
    picks(3);
    open();
    // 12 pixels left of the centre of the first item no swatch is hit, so a press there starts a
    // drag and does not copy.
    const QPoint gap = view().itemCenterForTesting(0).toPoint() - QPoint(12, 0); // the leading margin
    const QPoint start = dock->panelForTesting()->pos();
    QTest::mousePress(&view(), Qt::LeftButton, {}, gap);
    ASSERT_TRUE(view().isDraggingForTesting());
    // The local point stays at the gap and only the global one moves, by 300 left and 200 up. The
    // dock has to follow the global position, because local coordinates shift along with the
    // window.
    QMouseEvent move(QEvent::MouseMove, QPointF(gap), QPointF(view().mapToGlobal(gap) - QPoint(300, 200)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &move);
    EXPECT_EQ(dock->panelForTesting()->pos(), start - QPoint(300, 200));
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, gap);
    // By the time the button is released the centre of the panel is in the settings; the restart
    // below relies on it.
    ASSERT_TRUE(settings.dockCenter().has_value());
    const QPointF saved = *settings.dockCenter();
    EXPECT_EQ(saved, QRectF(dock->panelForTesting()->geometry()).center());

    // Dragging far beyond the screen keeps the dock inside the visible frame.
    QTest::mousePress(&view(), Qt::LeftButton, {}, gap);
    QMouseEvent far(QEvent::MouseMove, QPointF(gap), QPointF(-5000, -5000), Qt::NoButton, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(&view(), &far);
    // The pointer is far up and left of the screen, so the position is held at the top left corner
    // of the visible frame.
    EXPECT_EQ(dock->panelForTesting()->pos(), visibleFrame().topLeft());
    QTest::mouseRelease(&view(), Qt::LeftButton, {}, gap);
    // The second drag ended in a release too, which can store the corner position. The first
    // centre is put back so that the restart is checked against it.
    settings.setDockCenter(saved);

    dock.reset();
    // Built directly and not through open(): the dock must show from the enabled setting that is
    // already stored.
    dock = std::make_unique<DockController>(*state);
    ASSERT_TRUE(waitUntil([&] { return dock->isShownForTesting(); }));
    EXPECT_EQ(QRectF(dock->panelForTesting()->geometry()).center(), saved);
}

TEST_F(DockTest, ASavedCentreOffEveryScreenIsIgnoredButKept) {
    picks(3);
    const QPointF lost(-5000, -5000);
    settings.setDockCenter(lost);
    open();
    const QRect frame = dock->panelForTesting()->geometry();
    EXPECT_EQ(frame.bottom() + 1, visibleFrame().bottom() + 1 - 8);
    // The dock falls back to its default place without overwriting the stored centre, so the
    // centre can serve again when a screen covers it.
    EXPECT_EQ(settings.dockCenter(), lost);

    // Near a corner: the bar is pushed inside, the saved centre stays as it was.
    const QPointF corner(visibleFrame().right() - 2, visibleFrame().top() + 2);
    settings.setDockCenter(corner);
    dock->layout();
    EXPECT_TRUE(waitUntil(
        [&] { return dock->panelForTesting()->geometry().topRight() == visibleFrame().topRight(); }));
    // The place the bar was pushed to is not written back; only the position on the screen is
    // adjusted.
    EXPECT_EQ(settings.dockCenter(), corner);
}

TEST_F(DockTest, ARefreshClosesTheCard) {
    picks(3);
    open();
    hover(view().itemCenterForTesting(0));
    // No wait is needed: the hover event is handled inside the call, and the card opens with it.
    ASSERT_TRUE(view().cardForTesting().has_value());
    settings.setDockOrientation(DockOrientation::vertical);
    ASSERT_TRUE(waitUntil([&] { return !view().cardForTesting().has_value(); }));
    EXPECT_TRUE(waitUntil([&] { return dock->panelForTesting()->width() == 30; }));

    // Beside a vertical bar the card is 260 wide and follows its swatch.
    hover(view().itemCenterForTesting(1));
    ASSERT_TRUE(view().cardForTesting().has_value());
    // 290 is the bar's width of 30 plus the card's 260.
    EXPECT_TRUE(waitUntil([&] { return dock->panelForTesting()->width() == 290; }));
    QTest::qWait(50);
    view().grab().save(artifactPath(QStringLiteral("dock-vertical-card.png")));
}

TEST_F(DockTest, WheelScrollsOverflowingSwatches) {
    const Palette big = library->addPalette(QStringLiteral("Big"));
    // Red runs from 0 to 236 in steps of 4, so all sixty colours are valid and distinct.
    for (int i = 0; i < 60; ++i)
        library->addSwatch(srgb8(i * 4, 10, 10), QString(), big.id);
    settings.setDockPaletteIDs({big.id});
    open();
    // The bar has reached its greatest length, which proves that the swatches overflow. Otherwise
    // there would be nothing to scroll.
    ASSERT_EQ(view().geometryModel().length, view().maxLength());
    const QPointF at = view().itemCenterForTesting(1);
    // An empty pixel delta and an angle of -120 are one notch of a mouse wheel, which scrolls by
    // 10.
    QWheelEvent notch(at, view().mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view(), &notch);
    EXPECT_EQ(view().geometryModel().scrollOffset, 10);
    // A trackpad gives pixels, and these count one to one: 3 more make 13. The movement is
    // sideways, so the horizontal part scrolls the bar as well.
    QWheelEvent trackpad(at, view().mapToGlobal(at), QPoint(-3, 0), QPoint(-3, 0), Qt::NoButton,
                         Qt::NoModifier, Qt::ScrollUpdate, false);
    QCoreApplication::sendEvent(&view(), &trackpad);
    EXPECT_EQ(view().geometryModel().scrollOffset, 13);
    // A hundred notches back would go far below zero; the offset stops at 0.
    QWheelEvent back(at, view().mapToGlobal(at), QPoint(), QPoint(0, 12000), Qt::NoButton, Qt::NoModifier,
                     Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&view(), &back);
    EXPECT_EQ(view().geometryModel().scrollOffset, 0);
}

TEST_F(DockTest, AccessibleButtonsNameEachSwatch) {
    const Palette palette = library->addPalette(QStringLiteral("Brand"));
    library->addSwatch(srgb8(255, 0, 0), QStringLiteral("Signal"), palette.id);
    settings.setDockPaletteIDs({palette.id});
    picks(1);
    open();
    QAccessibleInterface* dockInterface = QAccessible::queryAccessibleInterface(&view());
    ASSERT_NE(dockInterface, nullptr);
    EXPECT_EQ(dockInterface->text(QAccessible::Name), QStringLiteral("Color Dock"));
    // One recent pick, one palette swatch and the menu button, in that order.
    ASSERT_EQ(dockInterface->childCount(), 3);
    const ColorValue pick = library->history().entries[0].color;
    EXPECT_EQ(dockInterface->child(0)->text(QAccessible::Name), pick.roughDescription() + ", #" + pick.hex());
    EXPECT_EQ(dockInterface->child(1)->text(QAccessible::Name), QStringLiteral("Signal, #ff0000"));
    EXPECT_EQ(dockInterface->child(1)->text(QAccessible::Help), QStringLiteral("Copies the color"));
    EXPECT_EQ(dockInterface->child(1)->role(), QAccessible::Button);
    EXPECT_EQ(dockInterface->child(2)->text(QAccessible::Name), QStringLiteral("Dock menu"));
    // Pressing through the accessibility interface copies just as a click does. The pasteboard
    // gets the hex form in capitals, while the spoken name has it in small letters.
    dockInterface->child(1)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(pasteboard.contents, QStringLiteral("#FF0000"));
}

TEST_F(DockTest, MenusCarryTheirTitlesAndMarks) {
    const Palette brand = library->addPalette(QStringLiteral("Brand"));
    library->addSwatch(srgb8(1, 1, 1), QString(), brand.id);
    const Palette blue = library->addPalette(QStringLiteral("Blue"), brand.id);
    library->addSwatch(srgb8(0, 0, 200), QString(), blue.id);
    const Palette red = library->addPalette(QStringLiteral("Red"), brand.id);
    library->addSwatch(srgb8(200, 0, 0), QString(), red.id);
    // Only Red is in the dock, not Blue and not the colours of Brand itself, which is why the mark
    // on Brand is "mixed" below.
    settings.setDockPaletteIDs({red.id});

    // The menu comes back as a plain pointer, and the test takes ownership of it.
    std::unique_ptr<QMenu> main(DockMenus::mainMenu(*state));
    EXPECT_EQ(titles(main.get()),
              (QStringList{"Pick Color", "-", "Palettes", "Orientation", "-", "Open Library",
                           "Color Dock Settings…", "-", "Hide Color Dock"}));
    // actions() counts separators too: "Pick Color" is 0, the line is 1 and "Palettes" is 2.
    // Adding an entry to a menu shifts the indices used below.
    QMenu* palettes = main->actions()[2]->menu();
    EXPECT_EQ(titles(palettes), (QStringList{"Brand", "-", "Hide All"}));
    QAction* brandItem = palettes->actions()[0];
    EXPECT_EQ(DockMenus::markForTesting(brandItem), QStringLiteral("mixed"));
    QMenu* brandMenu = brandItem->menu();
    EXPECT_EQ(titles(brandMenu),
              (QStringList{"Brand (own colors)", "-", "Blue", "Red", "-", "Show All", "Hide All"}));
    EXPECT_TRUE(brandMenu->actions()[5]->isEnabled());
    brandMenu->actions()[5]->trigger(); // Show All keeps Red first and appends Blue
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{red.id, blue.id}));
    // The menu is not built again between the triggers, so an action must work on the list as it
    // is now. Brand goes behind both Red and Blue, although Blue was not there when the menu was
    // made.
    brandMenu->actions()[0]->trigger(); // the palette's own colours go last
    EXPECT_EQ(settings.dockPaletteIDs(), (QList<QUuid>{red.id, blue.id, brand.id}));
    // "Hide All" in the outer menu, past the separator, empties the whole list.
    palettes->actions()[2]->trigger();
    EXPECT_TRUE(settings.dockPaletteIDs().isEmpty());

    QMenu* orientation = main->actions()[3]->menu();
    EXPECT_EQ(titles(orientation), (QStringList{"Horizontal", "Vertical"}));
    EXPECT_TRUE(orientation->actions()[0]->isChecked());
    orientation->actions()[1]->trigger();
    EXPECT_EQ(settings.dockOrientation(), DockOrientation::vertical);

    // 255, 136 and 0 are FF, 88 and 00 in hex, the title of the first entry.
    std::unique_ptr<QMenu> swatch(DockMenus::swatchMenu(srgb8(255, 136, 0), *state));
    EXPECT_EQ(titles(swatch.get()),
              (QStringList{"Copy #FF8800", "Copy as", "-", "Use as Current Color", "Add to Palette"}));
    QMenu* add = swatch->actions()[4]->menu();
    EXPECT_EQ(titles(add->actions()[0]->menu()), (QStringList{"Brand", "-", "Blue", "Red"}));
    // Within the submenu of Brand, index 2 is Blue, after "Brand" and the separator. Blue had one
    // swatch and now has two, and the change can be undone under its own name.
    add->actions()[0]->menu()->actions()[2]->trigger();
    EXPECT_EQ(library->palette(blue.id)->swatches.size(), 2);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Add Color"));
}

// A plain white window with a counter of the presses it gets from the X server.
class WhiteBackdrop : public QWidget {
public:
    // White gives the highest grey value, so even a soft shadow shows as a drop. With no frame
    // there is no title bar to take a click or change the colour under a tested point.
    WhiteBackdrop() : QWidget(nullptr, Qt::FramelessWindowHint) {
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
        setAutoFillBackground(true);
    }
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Grey of one screen pixel (global coordinates).
int greyAt(const QPoint& point) {
    // Window 0 is the whole screen, so the pixel holds what is really shown there, shadows of
    // other windows included. The result runs from 0 for black to 255 for white.
    return qGray(
        QGuiApplication::primaryScreen()->grabWindow(0, point.x(), point.y(), 1, 1).toImage().pixel(0, 0));
}

// A click as the X server delivers it, to whichever window takes it there.
bool realClick(const QPoint& at) {
    // The call blocks until the tool ends, and a tool that cannot start gives a negative code, so
    // the result is false then too. The press itself reaches this process only when the event loop
    // turns again, so callers have to wait for its effect.
    return QProcess::execute(QStringLiteral("xdotool"),
                             {QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()),
                              QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

TEST_F(DockTest, CastsAShadowThatLetsClicksThroughOnlyWhereACompositorRuns) {
    if (QStandardPaths::findExecutable(QStringLiteral("xcompmgr")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        GTEST_SKIP() << "needs xcompmgr and xdotool";
    // The first half needs a screen without a compositor, and the test must be able to start and
    // stop its own.
    if (compositorRunning()) GTEST_SKIP() << "a compositor runs already";
    picks(12);
    WhiteBackdrop backdrop;
    // Inset by 100 on the left, top and right but reaching down to the lower edge, the backdrop
    // lies behind the dock, beside it and in the 8 pixels below it.
    backdrop.setGeometry(visibleFrame().adjusted(100, 100, -100, 0));
    backdrop.show();
    ASSERT_TRUE(waitUntil([&] { return backdrop.windowHandle() && backdrop.windowHandle()->isExposed(); }));

    // Without a compositor: no margin, the window is cut to the dock.
    open();
    EXPECT_EQ(dock->panelForTesting()->margin(), 0);
    EXPECT_EQ(dock->panelForTesting()->geometry(), QRect(view().mapToGlobal(QPoint(0, 0)), view().size()));
    // With no compositor the corners cannot be see-through, so a mask has to cut the window to
    // shape.
    EXPECT_FALSE(dock->panelForTesting()->mask().isEmpty());
    const QRect plainBar = view().barRectOnScreen().toRect();
    // Four pixels under the bar is still above the screen edge and on the backdrop. White there
    // means that no shadow is drawn.
    EXPECT_TRUE(
        waitUntil([&] { return greyAt(plainBar.bottomLeft() + QPoint(plainBar.width() / 2, 4)) > 245; }));
    // The dock is made anew once the compositor runs, so the second half looks at a panel that
    // found it from the start.
    dock.reset();

    // If an assertion ends the test early, the destructor of QProcess kills the compositor, so it
    // does not run on into later tests.
    QProcess compositor;
    compositor.start(QStringLiteral("xcompmgr"), {});
    ASSERT_TRUE(waitUntil([] { return compositorRunning(); }));
    open();
    DockPanel& panel = *dock->panelForTesting();
    const int m = DockPanel::shadowMargin;
    EXPECT_EQ(panel.margin(), m);
    // The panel is larger than the view by the shadow margin on each side; the view itself keeps
    // its size.
    EXPECT_EQ(panel.geometry(),
              QRect(view().mapToGlobal(QPoint(0, 0)), view().size()).adjusted(-m, -m, m, m));
    EXPECT_TRUE(panel.mask().isEmpty());
    // The bar stays where it was; a soft shadow shows just below it, none beyond the margin.
    const QRect bar = view().barRectOnScreen().toRect();
    EXPECT_EQ(bar, plainBar);
    const QPoint underBar = bar.bottomLeft() + QPoint(bar.width() / 2, 4);
    // Shadow counts as below 235 and plain backdrop as above 245, so a pixel in between passes for
    // neither.
    EXPECT_TRUE(waitUntil([&] { return greyAt(underBar) < 235; }));
    // A loaded compositor can repaint the backdrop beside the dock after the shadow.
    EXPECT_TRUE(waitUntil([&] { return greyAt(QPoint(bar.left() - m - 4, bar.center().y())) > 245; }));
    QGuiApplication::primaryScreen()
        ->grabWindow(0, panel.x() - 20, panel.y() - 20, panel.width() + 40, panel.height() + 40)
        .save(artifactPath(QStringLiteral("dock-composited.png")));

    // A click on the shadow reaches the window below, as one beside it does.
    ASSERT_TRUE(realClick(QPoint(bar.left() - m - 4, bar.center().y())));
    ASSERT_TRUE(waitUntil([&] { return backdrop.presses == 1; }));
    ASSERT_TRUE(realClick(underBar));
    EXPECT_TRUE(waitUntil([&] { return backdrop.presses == 2; }));

    // The dock goes while the compositor still runs. The compositor is asked to end, killed after
    // two seconds if it has not, and then waited for until it is no longer detected, so that the
    // next test starts without one.
    dock.reset();
    compositor.terminate();
    if (!compositor.waitForFinished(2000)) compositor.kill();
    compositor.waitForFinished(2000);
    waitUntil([] { return !compositorRunning(); }, 2000);
}

} // namespace
} // namespace tessik
