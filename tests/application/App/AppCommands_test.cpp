// The command functions the delegate installs on the central state.

#include "AppDelegateTestSupport.h"

#include "Color/CSSColorParser.h"
#include "Dock/DockController.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/MainWindowModel.h"
#include "SettingsWindow/SettingsWindowController.h"

#include <QMainWindow>
#include <ostream>

using namespace tessik;
using namespace tessik::apptest;

namespace {

// One row of the zoom table: the zoom to start from, a signed number of steps, and the zoom
// expected. A step count of 0 means a reset, not "stay": 0.6, 1.5 and 3.0 all go to 1.0.
struct ZoomCase {
    double from;
    int steps;
    double to;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ZoomCase. Without it a failing row would be shown as raw bytes instead of, say, "0.9 by 1".
void PrintTo(const ZoomCase& c, std::ostream* os) {
    *os << c.from << " by " << c.steps;
}

class ZoomSteps : public ::testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomSteps, MovesAlongTheFixedSteps) {
    const ZoomCase& c = GetParam();
    EXPECT_DOUBLE_EQ(MainWindowModel::zoomed(c.from, c.steps), c.to);
}

// A start between steps is first placed on a step, then moved. 0.9 counts as 1.0, so one step up
// gives 1.25; 1.7 lies above the last step and counts as 1.5, so one step down gives 1.25. The
// huge step counts check that the move stops at 0.6 or 1.5 however far it is asked to go.
INSTANTIATE_TEST_SUITE_P(Cases, ZoomSteps,
                         ::testing::Values(ZoomCase{0.6, 0, 1.0}, ZoomCase{1.5, 0, 1.0},
                                           ZoomCase{3.0, 0, 1.0}, ZoomCase{1.0, 1, 1.25},
                                           ZoomCase{1.5, 1, 1.5}, ZoomCase{0.6, -1, 0.6},
                                           // Between steps: the first step not below the zoom less 0.001.
                                           ZoomCase{0.9, 1, 1.25}, ZoomCase{1.2, 1, 1.5},
                                           ZoomCase{1.7, -1, 1.25}, ZoomCase{0.8, 3, 1.5},
                                           ZoomCase{1.25, -10, 0.6},
                                           // Within the tolerance a zoom counts as that step.
                                           ZoomCase{1.0009, 1, 1.25}, ZoomCase{0.1, -1, 0.6},
                                           ZoomCase{0.6, 1000000, 1.5}, ZoomCase{1.0, -2147483647, 0.6}));

// Both helpers go through the delegate, so a test may use them only after launch().
class AppCommands : public DelegateTest {
protected:
    MainWindowModel& model() { return delegate->mainWindowForTesting()->model(); }
    // A window that does not exist yet counts as not shown, so a test can ask before anything has
    // opened it.
    bool mainWindowShown() {
        return delegate->mainWindowForTesting()->window() &&
               delegate->mainWindowForTesting()->window()->isVisible();
    }
};

// This checks only that each command is set. The tests below run them, except closePopover, which
// the launch tests call.
TEST_F(AppCommands, EveryCommandIsInstalled) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    EXPECT_TRUE(state().showMainWindow);
    EXPECT_TRUE(state().showSettings);
    EXPECT_TRUE(state().toggleDock);
    EXPECT_TRUE(state().zoomSwatches);
    EXPECT_TRUE(state().exportCurrent);
    EXPECT_TRUE(state().deleteCurrentPalette);
    EXPECT_TRUE(state().closePopover);
    EXPECT_TRUE(state().showExtract);
}

TEST_F(AppCommands, ZoomSwatchesStoresTheZoomWithoutShowingTheWindow) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    state().zoomSwatches(1);
    EXPECT_DOUBLE_EQ(model().gridZoom(), 1.25);
    // Three steps up from 1.25 would pass the end, so the zoom stops at 1.5.
    state().zoomSwatches(3);
    EXPECT_DOUBLE_EQ(model().gridZoom(), 1.5);
    // Read from the stored preferences and not from the model, to show that the zoom would outlast
    // the window.
    EXPECT_EQ(UserDefaults::standard().object(QStringLiteral("gridZoom")).toDouble(), 1.5);
    state().zoomSwatches(0);
    EXPECT_DOUBLE_EQ(model().gridZoom(), 1.0);
    EXPECT_FALSE(mainWindowShown());
}

TEST_F(AppCommands, ShowMainWindowSettingsAndDock) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    // The id belongs to no palette. The route is still taken as given, which lets the next call
    // show that no route means "stay on this page".
    const QUuid id = QUuid::createUuid();
    state().showMainWindow(MainWindowRoute::palette(id));
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(model().route(), MainWindowRoute::palette(id));
    state().showMainWindow(std::nullopt);
    EXPECT_EQ(model().route(), MainWindowRoute::palette(id));

    state().showSettings(SettingsTab::dock);
    EXPECT_EQ(delegate->settingsWindowForTesting()->currentTabForTesting(), SettingsTab::dock);
    // As with the main window, no tab keeps the one already chosen.
    state().showSettings(std::nullopt);
    EXPECT_EQ(delegate->settingsWindowForTesting()->currentTabForTesting(), SettingsTab::dock);
    EXPECT_TRUE(delegate->settingsWindowForTesting()->windowForTesting()->isVisible());

    settings().setPlaySound(true);
    // The starting value is remembered rather than assumed, so the checks hold whether the dock
    // begins on or off.
    const bool dock = settings().dockEnabled();
    // The list of played sounds is shared, so it is emptied for the count below to cover this one
    // toggle.
    Sounds::shared().played.clear();
    state().toggleDock();
    EXPECT_EQ(settings().dockEnabled(), !dock);
    // The dock follows its preference on the next turn of the event loop.
    EXPECT_TRUE(waitUntil([&] { return delegate->dockForTesting()->isShownForTesting() == !dock; }));
    ASSERT_EQ(Sounds::shared().played.size(), 1);
    // The sound tells the new state: a dock that was on plays toggleOff, and the toggle back plays
    // toggleOn.
    EXPECT_EQ(Sounds::shared().played.last().first,
              dock ? Sounds::Event::toggleOff : Sounds::Event::toggleOn);
    state().toggleDock();
    EXPECT_EQ(settings().dockEnabled(), dock);
    EXPECT_EQ(Sounds::shared().played.last().first,
              dock ? Sounds::Event::toggleOn : Sounds::Event::toggleOff);
}

TEST_F(AppCommands, ExportCurrentNeedsAPalettePage) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    // The recent picks page has nothing to export.
    state().exportCurrent();
    EXPECT_FALSE(model().exportPalette());
    EXPECT_FALSE(mainWindowShown());

    // A palette page that names no palette any more: nothing either.
    model().setRoute(MainWindowRoute::palette(QUuid::createUuid()));
    state().exportCurrent();
    EXPECT_FALSE(model().exportPalette());
    EXPECT_FALSE(mainWindowShown());

    // Adding a palette does not have to open its page, so the route is set by hand before the
    // export.
    const Palette palette = library().addPalette(QStringLiteral("Brand"));
    model().setRoute(MainWindowRoute::palette(palette.id));
    state().exportCurrent();
    ASSERT_TRUE(model().exportPalette());
    EXPECT_EQ(model().exportPalette()->id, palette.id);
    // Only an export that has something to show brings up the window.
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(model().route(), MainWindowRoute::palette(palette.id));
}

TEST_F(AppCommands, DeleteCurrentPaletteAsksAndOnlyThenDeletes) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    const Palette parent = library().addPalette(QStringLiteral("Brand"));
    const Palette child = library().addPalette(QStringLiteral("Greys"), parent.id);
    // One turn of the event loop, so that anything the two additions have queued is over before
    // the routes change.
    tessik::testing::nextEventLoopPass();

    // Not a palette page, or a gone palette: no question, nothing deleted.
    for (const auto& route : {MainWindowRoute::scale(), MainWindowRoute::history(),
                              MainWindowRoute::palette(QUuid::createUuid())}) {
        model().setRoute(route);
        state().deleteCurrentPalette();
    }
    EXPECT_TRUE(dialogs.alerts.isEmpty());
    const qsizetype count = library().palettes().size();

    // Cancelled: the library stays.
    model().setRoute(MainWindowRoute::palette(child.id));
    dialogs.nextButton = 1;
    state().deleteCurrentPalette();
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts.first().message, QStringLiteral("Delete \u201cGreys\u201d?"));
    EXPECT_EQ(dialogs.alerts.first().buttons.value(0), QStringLiteral("Delete"));
    EXPECT_TRUE(library().palette(child.id));
    EXPECT_EQ(model().route(), MainWindowRoute::palette(child.id));

    // Confirmed on the parent's page: it goes with its sub-palette, and the
    // window leaves the page.
    dialogs.nextButton = 0;
    model().setRoute(MainWindowRoute::palette(parent.id));
    state().deleteCurrentPalette();
    EXPECT_FALSE(library().palette(parent.id));
    EXPECT_FALSE(library().palette(child.id));
    // palettes() lists top-level palettes. Two palettes are gone, but the child was never in the
    // count, so it drops by one only.
    EXPECT_EQ(library().palettes().size(), count - 1);
    EXPECT_EQ(model().route(), MainWindowRoute::history());
    // Neither the question nor the change of page may bring up the window.
    EXPECT_FALSE(mainWindowShown());
    // One undo step brings both back.
    library().undoManager().undo();
    EXPECT_TRUE(library().palette(parent.id));
    EXPECT_TRUE(library().palette(child.id));
}

TEST_F(AppCommands, ShowExtractOpensTheWindowOnItsPageWithTheSheet) {
    TESSIK_RUN_ISOLATED(notFirstRun);
    launch();
    ExtractRequest request;
    request.source = ExtractRequest::Source::website;
    request.url = QUrl(QStringLiteral("https://example.com"));
    state().showExtract(request);
    EXPECT_TRUE(mainWindowShown());
    EXPECT_EQ(model().route(), MainWindowRoute::history());
    ASSERT_TRUE(model().extractRequest());
    // Comparing ids shows that the model holds this very request and not a new one with the same
    // source.
    EXPECT_EQ(model().extractRequest()->id, request.id);
    EXPECT_EQ(model().extractRequest()->source, ExtractRequest::Source::website);
}

} // namespace
