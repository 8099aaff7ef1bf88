// The palette page in the library window: title, subtitle and buttons, the
// list and the empty state, the More menu, the page drop; and the sidebar's
// drops and row menu on the real widgets. Screenshots for a person to check.

#include "MainWindow/Palette/PalettePage.h"
#include "MainWindow/Palette/PalettePageActions.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "MainWindowSupport.h"
#include "Views/MiddleElidedLabel.h"

#include <QDropEvent>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tessik::mainwindowtest {
namespace {

// Opens the real library window on a small tree and drives it through the model, the library and
// sent events. Brand holds three colours, Blues below it two, and Deep below that none, so one
// tree gives a full page, a page with a parent and an empty page. SetUp leaves the window wide
// enough for the grid, which several tests take as their starting point.
class PalettePageTest : public WindowTest {
protected:
    // Values as they were when each palette was created. They do not follow later edits, so tests
    // use the ids and ask the library again for the contents.
    Palette root, child, grandchild;

    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base class only returns from the base's own SetUp. Without this check the
        // lines below would run with no window to work on.
        if (IsSkipped()) return;
        root = library->addPalette(QStringLiteral("Brand"));
        library->addSwatch(ColorValue::sRGB8(230, 57, 70), QStringLiteral("Crimson"), root.id);
        // Left without a name, so the page also has an unnamed swatch to show.
        library->addSwatch(ColorValue::sRGB8(241, 250, 238), QString(), root.id);
        library->addSwatch(ColorValue::displayP3(0.1, 0.9, 0.2), QStringLiteral("Vivid green"), root.id);
        child = library->addPalette(QStringLiteral("Blues"), root.id);
        library->addSwatch(ColorValue::sRGB8(69, 123, 157), QStringLiteral("Steel"), child.id);
        library->addSwatch(ColorValue::sRGB8(29, 53, 87), QStringLiteral("Navy"), child.id);
        grandchild = library->addPalette(QStringLiteral("Deep"), child.id);
        library->updatePalette(root.id, QStringLiteral("Edit"), std::nullopt,
                               [](Palette& p) { p.note = QStringLiteral("Marketing site"); });
        // Ends the pass of the setup edits before the window opens.
        testing::nextEventLoopPass();
        open().show(MainWindowRoute::palette(root.id));
        // A failure here ends SetUp as a fatal one, and the test body is then not run.
        ASSERT_TRUE(shownAndExposed());
        window().resize(1200, 640);
        // The new size reaches the page by way of the layout, in the event loop, so the page's own
        // width is waited for and not the window's.
        testing::waitUntil([this] { return page() && page()->width() >= 480; });
    }
    // Looked up anew on each call, as a change of route can bring another page. Null when the
    // detail side shows something that is not a palette page, which is why tests assert it first.
    PaletteView* page() {
        return qobject_cast<PaletteView*>(controller->viewForTesting()->detail()->pageForTesting());
    }
};

TEST_F(PalettePageTest, TitleSubtitleAndButtonsFollowThePalette) {
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->titleLabelForTesting()->text(), QStringLiteral("Brand"));
    // Three colours of its own and two in Blues make 5. Deep is not among the sub-palettes, as it
    // lies one level further down.
    EXPECT_EQ(page()->subtitleLabelForTesting()->text(),
              QStringLiteral("5 colors · 1 sub-palettes · Marketing site"));
    // A top palette has nothing to go back to. isVisibleTo asks about the button's own state
    // inside the page, whatever the window is doing.
    EXPECT_FALSE(page()->backButtonForTesting()->isVisibleTo(page()));
    EXPECT_FALSE(page()->editButtonForTesting()->isVisibleTo(page()));
    EXPECT_FALSE(page()->showsEmptyState());
    EXPECT_FALSE(page()->showsList()); // wide enough for the grid
    screenshot(QStringLiteral("palette-page-grid.png"));

    // Deep has no colours and has a parent, so the empty state, the line of parents and the back
    // button are all checked on one page.
    model().setRoute(MainWindowRoute::palette(grandchild.id));
    ASSERT_TRUE(page());
    EXPECT_TRUE(page()->showsEmptyState());
    EXPECT_EQ(page()->subtitleLabelForTesting()->text(), QStringLiteral("Brand › Blues · 0 colors"));
    EXPECT_EQ(page()->backButtonForTesting()->text(), QStringLiteral("Back to Blues"));
    // There is nothing to export until the first colour is in; the same button is checked again
    // after the add below.
    EXPECT_FALSE(page()->exportButtonForTesting()->isEnabled());
    // A condition that never holds turns the wait into a plain delay.
    testing::waitUntil([] { return false; }, 600); // the sample tiles rise into place
    screenshot(QStringLiteral("palette-page-empty.png"));

    // The empty page's button adds the current colour; the page turns into the list.
    state->setCurrentColor(ColorValue::sRGB8(10, 20, 30));
    page()->emptyStateForTesting()->addButton()->click();
    EXPECT_EQ(library->palette(grandchild.id)->swatches.size(), 1);
    EXPECT_FALSE(page()->showsEmptyState());
    EXPECT_TRUE(page()->exportButtonForTesting()->isEnabled());

    // Something has to be selected first, or the check after going back would pass without the
    // selection ever being cleared.
    model().setSelectedSwatchIDs({library->palette(grandchild.id)->swatches[0].id});
    // Goes one level up, to Blues, and not to the top of the tree.
    page()->backButtonForTesting()->click();
    EXPECT_TRUE(testing::waitUntil([&] { return model().route() == MainWindowRoute::palette(child.id); }));
    EXPECT_TRUE(model().selectedSwatchIDs().isEmpty());
}

TEST_F(PalettePageTest, ALongSubtitleEndsInAnEllipsisWithinThePage) {
    const QString note =
        QStringLiteral("Shades picked for the marketing site and the app, steps kept apart so the "
                       "same shade number means the same lightness in every hue of the system");
    library->updatePalette(root.id, QStringLiteral("Edit"), std::nullopt, [&](Palette& p) { p.note = note; });
    window().resize(1280, 640);
    // The label's text() stays whole, to the last word of the note; only what is drawn gets
    // shortened. Waiting for that last word shows that the edit has reached the page.
    ASSERT_TRUE(testing::waitUntil([this] {
        return page() && page()->subtitleLabelForTesting()->text().endsWith(QStringLiteral("system"));
    }));
    QLabel* subtitle = page()->subtitleLabelForTesting();
    // Until the layout has run the label has no width, and the geometry below would mean nothing.
    ASSERT_TRUE(testing::waitUntil([&] { return subtitle->width() > 0; }));
    // Moved into the page's coordinates, as the label's own position is relative to its direct
    // parent.
    const QRect shown(subtitle->mapTo(page(), QPoint(0, 0)), subtitle->size());
    EXPECT_LE(shown.right(), page()->rect().right());
    // The page hands the label out as a plain QLabel. The cast holds only as long as the page
    // builds it as a MiddleElidedLabel.
    const QString drawn = static_cast<MiddleElidedLabel*>(subtitle)->shownText();
    EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
    // The tool tip carries the full text, so the part cut from the drawing can still be read.
    EXPECT_EQ(subtitle->toolTip(), subtitle->text());
    screenshot(QStringLiteral("palette-page-long-subtitle.png"));
}

TEST_F(PalettePageTest, MoreMenuItemsAndPickIntoPalette) {
    ASSERT_TRUE(page());
    QStringList titles;
    // Separators are listed as dashes, so the check covers the grouping of the items as well as
    // their order.
    for (QAction* action : page()->moreMenuForTesting()->actions())
        titles.append(action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(titles,
              (QStringList{"Rename…", "Edit description…", "—", "New sub-palette", "Add current color",
                           "Add scale of current color", "—", "Sort by hue", "Sort by lightness",
                           "Remove duplicates", "—", "Export…", "Copy all as Hex", "—", "Delete palette…"}));

    // Picks the item by its visible title, waits briefly and returns the name of the latest undo
    // step. An action that makes no step therefore returns the name of the one before it.
    const auto trigger = [&](const QString& title) {
        for (QAction* action : page()->moreMenuForTesting()->actions())
            if (action->text() == title) action->trigger();
        testing::waitUntil([] { return false; }, 20);
        return library->undoManager().undoActionName();
    };
    EXPECT_EQ(trigger(QStringLiteral("Sort by lightness")), QStringLiteral("Sort by Lightness"));
    // The pale swatch was second in Brand; lightest first brings it to the front.
    EXPECT_EQ(library->palette(root.id)->swatches[0].color, ColorValue::sRGB8(241, 250, 238));
    state->setCurrentColor(ColorValue::sRGB8(40, 90, 220));
    EXPECT_EQ(trigger(QStringLiteral("Add scale of current color")), QStringLiteral("Add Scale"));
    // Blues was there before, and the scale comes in as a second sub-palette.
    EXPECT_EQ(library->palette(root.id)->children.size(), 2);
    trigger(QStringLiteral("Copy all as Hex"));
    // One line for each colour in the tree: the 5 from the setup and the 11 steps of the scale
    // just added.
    EXPECT_EQ(pasteboard.text().split('\n').size(), 5 + 11);
    EXPECT_EQ(trigger(QStringLiteral("Export…")), QStringLiteral("Add Scale")); // no step of its own
    // The menu item only leaves the palette to export in the model. It is cleared again so that
    // the rest of the test runs without an export pending.
    ASSERT_TRUE(model().exportPalette());
    model().setExportPalette(std::nullopt);
    screenshot(QStringLiteral("palette-page-after-menu.png"));

    page()->pickButtonForTesting()->click();
    // The button starts a pick by leaving a handler in the state. The test plays the part of the
    // picker and calls it with a colour.
    ASSERT_TRUE(state->pickHandler);
    auto handler = state->pickHandler;
    // Taken out of the state before the call, so the handler runs with no pick pending.
    state->pickHandler = nullptr;
    handler(ColorValue::sRGB8(1, 2, 3));
    EXPECT_EQ(library->palette(root.id)->swatches.last().color, ColorValue::sRGB8(1, 2, 3));
}

TEST_F(PalettePageTest, NarrowOrListChoiceShowsTheListWithSections) {
    ASSERT_TRUE(page());
    model().setSwatchLayout(SwatchLayout::list);
    EXPECT_TRUE(page()->showsList());
    model().setSwatchLayout(SwatchLayout::grid);
    EXPECT_FALSE(page()->showsList());
    window().resize(820, 640); // narrow pages always list
    EXPECT_TRUE(testing::waitUntil([&] { return page()->showsList(); })) << page()->width();
    window().resize(1200, 640);
    // With the list chosen by the user it stays even at a width that would show the grid.
    model().setSwatchLayout(SwatchLayout::list);
    SwatchList* list = page()->listForTesting();
    testing::waitUntil([] { return false; }, 50);
    QStringList headers;
    // headerAt gives a title only for rows that head a section; swatch rows are passed over.
    for (int row = 0; row < list->count(); ++row)
        if (const auto title = list->headerAt(row)) headers.append(*title);
    // Brand's own colours stand at the top without a heading, and Deep, which has no colours, gets
    // none.
    EXPECT_EQ(headers, QStringList{"Blues"});
    list->setFocus();
    // Selecting a swatch also makes its colour the current one, here Steel from the sub-palette.
    model().setSelectedSwatchIDs({library->palette(child.id)->swatches[0].id});
    EXPECT_EQ(state->currentColor(), ColorValue::sRGB8(69, 123, 157));
    screenshot(QStringLiteral("palette-page-list-selected.png"));
}

// A width that crosses between the list and the grid switches them; the one
// that comes back shows the palette as it is now, changed while it was away.
TEST_F(PalettePageTest, AWidthThatCrossesBetweenListAndGridShowsThePaletteAsItIsNow) {
    ASSERT_TRUE(page());
    ASSERT_FALSE(page()->showsList());
    window().resize(640, 640);
    ASSERT_TRUE(testing::waitUntil([&] { return page()->showsList(); }));
    // Added while the list is showing, so the grid has to catch up when it returns.
    const Swatch added = library->addSwatch(ColorValue::sRGB8(10, 20, 30), QStringLiteral("Added"), root.id);
    window().resize(1200, 640);
    ASSERT_TRUE(testing::waitUntil([&] { return !page()->showsList(); }));
    // The frames are keyed by swatch id, so an entry means that the grid has laid out the new
    // swatch.
    EXPECT_TRUE(page()->gridForTesting()->frames().contains(added.id));

    // The same check the other way round: the name changes while the grid is showing and the list
    // is away.
    library->updateSwatch(added.id, root.id, QStringLiteral("Rename"),
                          [](Swatch& s) { s.name = QStringLiteral("Renamed"); });
    window().resize(640, 640);
    ASSERT_TRUE(testing::waitUntil([&] { return page()->showsList(); }));
    QStringList names;
    // Section headings have no row text and give null, so only swatch names are collected.
    for (int row = 0; row < page()->listForTesting()->count(); ++row)
        if (const SwatchRowText* text = page()->listForTesting()->rowTextAt(row)) names.append(text->name);
    EXPECT_TRUE(names.contains(QStringLiteral("Renamed"))) << names.join(QLatin1Char('|')).toStdString();
}

TEST_F(PalettePageTest, SidebarTakesFilesOnceAndShowsTheRowMenu) {
    auto* sidebar = qobject_cast<Sidebar*>(controller->viewForTesting()->sidebar());
    ASSERT_TRUE(sidebar);
    const QString path = dir.filePath(QStringLiteral("tokens.css"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    model().setSwatchLayout(SwatchLayout::list);
    file.write(":root {\n  --ink: #112233;\n  --paper: #fafafa;\n}\n");
    // Closing writes the buffered text to disk. The import opens the file by its path and would
    // otherwise find it short or empty.
    file.close();

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    data.setText(path); // file managers offer the path as text too
    QWidget* viewport = sidebar->listForTesting()->viewport();
    // The drag events are sent straight to the list's viewport, in the order Qt sends them: enter,
    // move, drop.
    QDragEnterEvent enter(QPoint(20, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(20, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QDropEvent drop(QPointF(20, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    // The import may finish after the drop event has returned, so the second top palette is waited
    // for.
    ASSERT_TRUE(testing::waitUntil([&] { return library->palettes().size() == 2; }))
        << library->palettes().size();
    // Gives a second import time to appear. The drop carries the same path as a file and as text,
    // and must still make one palette.
    testing::waitUntil([] { return false; }, 50);
    EXPECT_EQ(library->palettes().size(), 2);
    const Palette linked = library->palettes().last();
    // The palette is named after the file without its ending, while the subtitle below shows the
    // full file name.
    EXPECT_EQ(linked.name, QStringLiteral("tokens"));
    EXPECT_EQ(model().route(), MainWindowRoute::palette(linked.id));
    ASSERT_TRUE(page());
    EXPECT_EQ(page()->subtitleLabelForTesting()->text(), QStringLiteral("2 colors · from tokens.css"));

    const int row = sidebar->rowOf(MainWindowRoute::palette(linked.id));
    ASSERT_GE(row, 0);
    const QPoint at =
        sidebar->listForTesting()->visualItemRect(sidebar->listForTesting()->item(row)).center();
    // Stands in for a right click; the position tells the sidebar which row is meant.
    emit sidebar->listForTesting()->customContextMenuRequested(at);
    QMenu* menu = sidebar->findChild<QMenu*>(QStringLiteral("paletteRowMenu"));
    ASSERT_TRUE(menu);
    ASSERT_TRUE(testing::waitUntil([&] { return menu->isVisible(); }));
    QStringList titles;
    for (QAction* action : menu->actions())
        if (!action->isSeparator()) titles.append(action->text());
    // Offered here because the palette came from a file and still has its path.
    EXPECT_TRUE(titles.contains(QStringLiteral("Show in File Manager")));
    testing::waitUntil([] { return false; }, 100);
    window().grab().save(testing::artifactPath(QStringLiteral("sidebar-row-menu-window.png")));
    menu->grab().save(testing::artifactPath(QStringLiteral("sidebar-row-menu-linked.png")));
    // An open popup would hold the mouse and keyboard while the window is torn down.
    menu->close();
}

TEST_F(PalettePageTest, PageDropCopiesSwatchesAndColourText) {
    ASSERT_TRUE(page());
    model().setSwatchLayout(SwatchLayout::list); // the drop lands on the page, not on a tile
    QMimeData data;
    // Three pieces, parted by a comma and a semicolon. The middle one does not read as a colour
    // and is dropped without stopping the other two.
    data.setText(QStringLiteral("#102030, not a colour; rgb(1 2 3)"));
    QWidget* target = page();
    QDragEnterEvent enter(QPoint(300, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(300, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    const auto swatches = library->palette(root.id)->swatches;
    // The three colours from the setup and the two from the text, which are added at the end.
    ASSERT_EQ(swatches.size(), 5);
    EXPECT_EQ(swatches[3].color.hex(), QStringLiteral("102030"));
    // Text gives a colour but no name, so the new swatch stays unnamed.
    EXPECT_TRUE(swatches[4].name.isEmpty());
    testing::nextEventLoopPass();
    // Both colours form one undo step, and its name carries their number.
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Add 2 Colors"));
}

} // namespace
} // namespace tessik::mainwindowtest
