/*
 * Checks the frame around the panes: the search over tab names, the window's size limits, the
 * controller's handling of repeated showings, and the sidebar. A request goes from the controller
 * or the state's showSettings to the model's tab, and from there to the pane on screen and the
 * selected row. Typing in the sidebar changes the model's query, which filters the rows but leaves
 * the tab alone. The tests for tab lookup and sizes need no window; the others start from the one
 * that the fixture opens.
 */
#include "SettingsWindowSupport.h"

#include "SettingsWindow/SettingsForm.h"

#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSignalSpy>

namespace tessik::settingstest {
namespace {

// A blank query matches all panes. Spaces and tabs around the text are dropped and case is
// ignored, so " \tZoom " finds the same as "zoom". A spelling variant must neither lose panes nor
// add any.
TEST(SettingsTab, SearchFindsPanesByTitleAndKeyword) {
    const struct {
        const char* query;
        QList<SettingsTab> panes;
    } cases[] = {
        {"   ", {allSettingsTabs().begin(), allSettingsTabs().end()}},
        {" \tZoom ", {SettingsTab::shortcuts, SettingsTab::picker}},
        {"dock", {SettingsTab::shortcuts, SettingsTab::dock}},
        {"p3", {SettingsTab::color}},
        {"recent", {SettingsTab::general, SettingsTab::dock}},
        {"FORMATS", {SettingsTab::formats}},
        {"zoom in", {}},
        // Spelling variants find what the keywords' own spelling finds.
        {"hot key", {SettingsTab::shortcuts}},
        {"Hot-Key", {SettingsTab::shortcuts}},
        {"colour dock", {SettingsTab::shortcuts, SettingsTab::dock}},
        {"tray", {SettingsTab::general}},
        {"window class", {SettingsTab::formats}},
        {"-", {}},
        {"xyz", {}},
        // Line breaks are not trimmed: they are part of the query.
        {"zoom\n", {}},
    };
    for (const auto& c : cases) {
        QList<SettingsTab> found;
        // Matches are gathered in the order of the tabs, so the expected lists must follow that
        // order too.
        for (SettingsTab tab : allSettingsTabs())
            if (settingsTabMatches(tab, QString::fromUtf8(c.query))) found.append(tab);
        EXPECT_EQ(found, c.panes) << c.query;
    }
}

// The raw name is not the title: the pane is "dock" by name and "Color Dock" on screen. A wrong
// case or an unknown name gives no tab instead of a default one.
TEST(SettingsTab, RawValuesAreExactCaseNames) {
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("general")), SettingsTab::general);
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("dock")), SettingsTab::dock);
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("General")), std::nullopt);
    EXPECT_EQ(settingsTabFromRawValue(QStringLiteral("colordock")), std::nullopt);
    EXPECT_EQ(settingsTabTitle(SettingsTab::dock), QStringLiteral("Color Dock"));
}

TEST(SettingsWindowSize, WidthIsFixedAndHeightHasAFloor) {
    const int floor = SettingsWindowSize::titleBarHeight + 380;
    // Both limits at work: 900 is brought down to the fixed 753, and 300 is raised to the floor.
    EXPECT_EQ(SettingsWindowSize::allowed({900, 300}), QSize(753, floor));
    // A width that is too small is widened in the same way, and the height has no upper limit at
    // 2000.
    EXPECT_EQ(SettingsWindowSize::allowed({400, 2000}), QSize(753, 2000));
    EXPECT_EQ(SettingsWindowSize::allowed({753, floor + 1}), QSize(753, floor + 1));
}

TEST_F(SettingsWindowTest, KeepsItsWidthUnderEveryResize) {
    if (!onX11()) GTEST_SKIP() << "needs an X display";
    controller->show(std::nullopt);
    ASSERT_TRUE(shownAndExposed());
    EXPECT_EQ(window().size(), QSize(753, 560));
    const int floor = SettingsWindowSize::titleBarHeight + 380;
    // Wrong in both directions: too wide, and lower than the floor.
    window().resize(1000, 200);
    // The size settles through events, so it is waited for and not read at once.
    EXPECT_TRUE(testing::waitUntil([&] { return window().size() == QSize(753, floor); }));
    // Through the window manager too, as a user's drag would go.
    window().windowHandle()->resize(QSize(600, 900));
    EXPECT_TRUE(testing::waitUntil([&] { return window().height() == 900; }));
    // Checked after the new height has arrived, so this is not just the width from before the
    // request.
    EXPECT_EQ(window().width(), 753);
    window().showMaximized();
    // The result is ignored on purpose: a window manager may refuse to maximize, and the width has
    // to hold either way.
    testing::waitUntil([&] { return window().isMaximized(); });
    EXPECT_EQ(window().width(), 753);
}

TEST_F(SettingsWindowTest, ShowKeepsThePaneWithoutATab) {
    EXPECT_EQ(controller->currentTabForTesting(), SettingsTab::general);
    controller->show(SettingsTab::formats);
    EXPECT_EQ(controller->viewForTesting()->paneTitleForTesting()->titleForTesting(),
              QStringLiteral("Formats"));
    // Closing hides the window and keeps the controller's tab, which is why showing it again
    // without a tab returns to Formats.
    window().close();
    EXPECT_FALSE(window().isVisible());
    controller->show(std::nullopt);
    EXPECT_EQ(controller->currentTabForTesting(), SettingsTab::formats);
    EXPECT_TRUE(window().isVisible());

    // The same pane again changes nothing and flashes once, for the showing only.
    QSignalSpy tabChanges(&model(), &SettingsModel::tabChanged);
    // Earlier showings have flashed already, so the checks below count from here.
    const int flashes = controller->flashCountForTesting();
    QWidget* shownPane = pane();
    controller->show(SettingsTab::formats);
    EXPECT_EQ(tabChanges.count(), 0);
    EXPECT_EQ(controller->flashCountForTesting(), flashes + 1);
    EXPECT_EQ(pane(), shownPane);
    // Another pane: a fresh pane, and one flash for the change plus one for the showing.
    controller->show(SettingsTab::about);
    EXPECT_EQ(tabChanges.count(), 1);
    // Three in all: one from showing Formats again and two from the change to About.
    EXPECT_EQ(controller->flashCountForTesting(), flashes + 3);
    EXPECT_NE(pane(), shownPane);
}

TEST_F(SettingsWindowTest, SidebarSearchAndSelection) {
    sidebar().searchFieldForTesting()->setText(QStringLiteral(" Zoom "));
    // The model keeps the text as typed, spaces included; trimming happens when it is matched.
    // Otherwise the field would lose characters under the user's hands.
    EXPECT_EQ(model().query(), QStringLiteral(" Zoom "));
    EXPECT_EQ(sidebar().rowTitlesForTesting(), QStringList({"Shortcuts", "Picker"}));
    // The selected pane stays on screen while the search hides its row.
    EXPECT_EQ(controller->currentTabForTesting(), SettingsTab::general);
    EXPECT_EQ(controller->viewForTesting()->paneTitleForTesting()->titleForTesting(),
              QStringLiteral("General"));

    sidebar().searchFieldForTesting()->setText(QStringLiteral("xyz"));
    EXPECT_EQ(sidebar().rowTitlesForTesting(), QStringList({"No matches"}));
    // "No matches" is an ordinary list item, so it must not be selectable, or a click on it would
    // select a row that has no pane.
    EXPECT_FALSE(sidebar().listForTesting()->item(0)->flags().testFlag(Qt::ItemIsSelectable));

    // The full list of eight rows has to be back before the next step, since row 4 is Color Dock
    // only there.
    sidebar().searchFieldForTesting()->clear();
    EXPECT_EQ(sidebar().rowTitlesForTesting().size(), 8);
    sidebar().listForTesting()->item(4)->setSelected(true);
    EXPECT_EQ(controller->currentTabForTesting(), SettingsTab::dock);
    // A deselection (a click on empty list space) keeps the pane selected.
    sidebar().listForTesting()->clearSelection();
    EXPECT_EQ(controller->currentTabForTesting(), SettingsTab::dock);
    // The list itself must select the row again, not just the model keep its tab, or the sidebar
    // would show no selection.
    ASSERT_EQ(sidebar().listForTesting()->selectedItems().size(), 1);
    EXPECT_EQ(sidebar().listForTesting()->selectedItems().first()->text(), QStringLiteral("Color Dock"));

    // The search survives closing and reopening the window.
    sidebar().searchFieldForTesting()->setText(QStringLiteral("dock"));
    window().close();
    controller->show(std::nullopt);
    EXPECT_EQ(sidebar().searchFieldForTesting()->text(), QStringLiteral("dock"));
    EXPECT_EQ(sidebar().rowTitlesForTesting(), QStringList({"Shortcuts", "Color Dock"}));
}

// A pane opened by name (tessik://settings/<pane>) while a search is typed
// shows its row in the sidebar, selected.
TEST_F(SettingsWindowTest, APaneAskedForByNameClearsASearchThatHidesItsRow) {
    // Leaves Shortcuts and Picker in the list, so the first request below finds its row and the
    // second, for Library, does not.
    sidebar().searchFieldForTesting()->setText(QStringLiteral("zoom"));
    ASSERT_EQ(sidebar().rowTitlesForTesting(), QStringList({"Shortcuts", "Picker"}));
    // A search that shows the pane's row stays.
    state->showSettings(SettingsTab::picker);
    EXPECT_EQ(sidebar().searchFieldForTesting()->text(), QStringLiteral("zoom"));
    ASSERT_EQ(sidebar().listForTesting()->selectedItems().size(), 1);
    EXPECT_EQ(sidebar().listForTesting()->selectedItems().first()->text(), QStringLiteral("Picker"));

    state->showSettings(SettingsTab::library);
    EXPECT_EQ(controller->viewForTesting()->paneTitleForTesting()->titleForTesting(),
              QStringLiteral("Library"));
    // The query is cleared because it would hide the Library row, and all eight rows return with
    // that one selected.
    EXPECT_TRUE(sidebar().searchFieldForTesting()->text().isEmpty());
    EXPECT_EQ(sidebar().rowTitlesForTesting().size(), 8);
    ASSERT_EQ(sidebar().listForTesting()->selectedItems().size(), 1);
    EXPECT_EQ(sidebar().listForTesting()->selectedItems().first()->text(), QStringLiteral("Library"));

    // Without a pane the search is the user's own and stays.
    sidebar().searchFieldForTesting()->setText(QStringLiteral("xyz"));
    // No pane is asked for, so there is no row to reveal, even though the search hides them all.
    state->showSettings(std::nullopt);
    EXPECT_EQ(sidebar().rowTitlesForTesting(), QStringList({"No matches"}));
    if (onX11()) {
        // The search still reads "xyz" here, which hides About too, so the picture shows the
        // sidebar after the search was cleared.
        state->showSettings(SettingsTab::about);
        ASSERT_TRUE(shownAndExposed());
        screenshot(QStringLiteral("settings-by-name-after-search.png"));
    }
}

TEST_F(SettingsWindowTest, ScrollViewsAreFoundDepthFirst) {
    QWidget root;
    auto* outer = new QScrollArea(&root);
    auto* inner = new QScrollArea;
    // setWidget() makes inner a descendant of outer, which then owns it.
    outer->setWidget(inner);
    auto* second = new QScrollArea(&root);
    // Depth first means going down into outer before moving on to its sibling. Breadth first would
    // give outer, second, inner.
    const QList<QAbstractScrollArea*> found = SettingsWindowController::scrollViews(&root);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(found[0], outer);
    EXPECT_EQ(found[1], inner);
    EXPECT_EQ(found[2], second);
}

} // namespace
} // namespace tessik::settingstest
