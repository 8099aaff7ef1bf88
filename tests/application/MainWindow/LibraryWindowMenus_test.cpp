// The library window as a user drives it: context-menu items that replace
// the page or chip whose menu they are in, the sidebar row menu, the
// selection left behind by a new palette, renaming in the list layout, the
// Edit menu's Copy and Select All on the grid and list, drops on empty grid
// space and on the list, and the tiles a screen reader sees.

#include "MainWindow/Generators/DesignSystemPage.h"
#include "MainWindow/Inspector/MultiSelectionInspector.h"
#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindow/Palette/PalettePage.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindow/Swatches/SwatchActions.h"
#include "MainWindow/Swatches/SwatchDrag.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "MainWindowSupport.h"
#include "Settings/AppSettings.h"
#include "State/Library.h"
#include "support/MenuDriving.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace tessik::mainwindowtest {
namespace {

// Builds a small two-level library before the test body runs, opens the window on the parent
// palette and waits until its page has its working width. root and child are the values returned
// when the palettes were added, so the tests use them for their ids and read current contents
// through the library instead.
class LibraryWindowMenus : public WindowTest {
protected:
    Palette root, child;

    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so this override has to
        // notice it and stop before it touches the library.
        if (IsSkipped()) return;
        root = library->addPalette(QStringLiteral("Brand"));
        library->addSwatch(ColorValue::sRGB8(230, 57, 70), QStringLiteral("Crimson"), root.id);
        // The order of these additions matters: the tests address the swatches by index, 0 for
        // Crimson, 1 for this unnamed one and 2 for Navy.
        library->addSwatch(ColorValue::sRGB8(241, 250, 238), QString(), root.id);
        library->addSwatch(ColorValue::sRGB8(29, 53, 87), QStringLiteral("Navy"), root.id);
        child = library->addPalette(QStringLiteral("Blues"), root.id);
        // This swatch belongs to the sub-palette, yet the parent's page shows it too. That is why
        // later counts on the page give 4 swatches while the palette itself holds 3.
        library->addSwatch(ColorValue::sRGB8(69, 123, 157), QStringLiteral("Steel"), child.id);
        testing::nextEventLoopPass();
        open().show(MainWindowRoute::palette(root.id));
        ASSERT_TRUE(shownAndExposed());
        window().resize(1200, 640);
        // Tile positions are read from the live layout, so the resize has to have reached the page
        // before a test aims at a tile. The null check comes first because page() can still be
        // empty here.
        ASSERT_TRUE(testing::waitUntil([this] { return page() && page()->width() >= 480; }));
    }
    // Looks the page up again on each call, because a change of route can replace it. The cast
    // gives null while the detail column shows another kind of page, hence the null checks in the
    // waits.
    PaletteView* page() {
        return qobject_cast<PaletteView*>(controller->viewForTesting()->detail()->pageForTesting());
    }
    // Returns a snapshot taken from the library at the time of the call. It dereferences the
    // palette without a check, so it must not be called once root has been deleted.
    QList<Swatch> swatches() { return library->palette(root.id)->swatches.toList(); }
    // The result is in viewport coordinates, so events aimed with it go to the grid's viewport and
    // not to the grid. The id must belong to a tile the grid shows.
    QPoint tileCentre(const QUuid& id) {
        return page()->gridForTesting()->tileInViewportForTesting(id)->center().toPoint();
    }
    // sendEvent delivers at once: if the handler runs a menu with its own event loop, this call
    // does not return until that menu has closed.
    void contextMenuOn(QWidget* target, const QPoint& at) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QCoreApplication::sendEvent(target, &event);
    }
    // The choice is arranged before the menu is asked for. The other way round, a menu that blocks
    // in its own event loop would wait with nothing there to choose an item.
    void gridMenu(const QUuid& id, const QStringList& path) {
        testing::chooseWhenOpen(path);
        contextMenuOn(page()->gridForTesting()->viewport(), tileCentre(id));
    }
    // Emits the list's own menu signal with the centre of the row, so no mouse event is involved.
    // The id is turned into a row at the time of the call, and the choice is again arranged first.
    void listMenu(const QUuid& id, const QStringList& path) {
        SwatchList* list = page()->listForTesting();
        testing::chooseWhenOpen(path);
        emit list->customContextMenuRequested(
            list->visualRect(list->model()->index(list->rowOf(id), 0)).center());
    }
};

// Each of these used to delete the page (or the chip) while its menu ran.
TEST_F(LibraryWindowMenus, ItemsThatReplaceThePageRunAfterItsMenuHasClosed) {
    // Kept as a value because it is used again after the page it came from has been replaced.
    const Swatch crimson = swatches()[0];
    gridMenu(crimson.id, {QStringLiteral("New palette from color")});
    // palettes() counts the top level: Brand is one, its sub-palette Blues is not, so a single new
    // palette takes the count from 1 to 2.
    ASSERT_TRUE(testing::waitUntil([&] { return library->palettes().size() == 2; }));
    const Palette made = library->palettes().last();
    EXPECT_EQ(made.swatches.size(), 1);
    EXPECT_TRUE(testing::waitUntil([&] { return model().route() == MainWindowRoute::palette(made.id); }));
    // The swatch that came along must not leave a later undo step under another name.
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("New Palette"));

    // The first item moved the window to the new palette, so the route goes back to where Crimson
    // has a tile. Its centre can be asked for again once that grid is visible.
    model().setRoute(MainWindowRoute::palette(root.id));
    ASSERT_TRUE(testing::waitUntil([&] { return page() && page()->gridForTesting()->isVisible(); }));
    gridMenu(crimson.id, {QStringLiteral("Generate scale")});
    EXPECT_TRUE(testing::waitUntil([&] { return model().route() == MainWindowRoute::scale(); }));
    EXPECT_EQ(model().generatorName(), QStringLiteral("Crimson"));

    // Now the same item from the list layout, with Navy as the source; the count goes from 2 to 3.
    model().setSwatchLayout(SwatchLayout::list);
    model().setRoute(MainWindowRoute::palette(root.id));
    ASSERT_TRUE(testing::waitUntil([&] { return page() && page()->showsList(); }));
    listMenu(swatches()[2].id, {QStringLiteral("New palette from color")});
    ASSERT_TRUE(testing::waitUntil([&] { return library->palettes().size() == 3; }));
    EXPECT_TRUE(testing::waitUntil(
        [&] { return model().route() == MainWindowRoute::palette(library->palettes().last().id); }));

    // The seed chips: both items rebuild every chip.
    model().setRoute(MainWindowRoute::system());
    // Blue comes first and red second, so the chip at index 1 is the red one, and making it the
    // brand color must bring red to the front.
    model().setSystemSeeds({ColorValue::sRGB8(13, 117, 238), ColorValue::sRGB8(220, 38, 38)});
    DesignSystemPage* system = nullptr;
    // The condition also assigns: once the wait succeeds, system points at the visible page and is
    // used for the rest of the test.
    ASSERT_TRUE(testing::waitUntil(
        [&] { return (system = window().findChild<DesignSystemPage*>()) && system->isVisible(); }));
    // Good for the first menu alone. Choosing its item rebuilds the chips, so the next menu asks
    // the page for its chips again instead of reusing this pointer.
    SeedChip* second = system->chips().at(1);
    testing::chooseWhenOpen({QStringLiteral("Make brand color")});
    contextMenuOn(second, QPoint(5, 5));
    EXPECT_TRUE(
        testing::waitUntil([&] { return model().systemSeeds().front() == ColorValue::sRGB8(220, 38, 38); }));
    // The reorder keeps both seeds, so the page has to be back at two chips before index 1 is
    // read.
    ASSERT_TRUE(testing::waitUntil([&] { return system->chips().size() == 2; }));
    testing::chooseWhenOpen({QStringLiteral("Remove")});
    contextMenuOn(system->chips().at(1), QPoint(5, 5));
    EXPECT_TRUE(testing::waitUntil([&] { return model().systemSeeds().size() == 1; }));
}

// The steps build on each other: the palette has 3 swatches and 1 sub-palette at the start, gains
// one of each on the way, and is deleted last because the other items need it.
TEST_F(LibraryWindowMenus, EverySidebarRowMenuItemDoesItsJob) {
    auto* sidebar = qobject_cast<Sidebar*>(controller->viewForTesting()->sidebar());
    ASSERT_TRUE(sidebar);
    // The row is looked up for each menu, since rows are rebuilt as the library changes. A failed
    // ASSERT_GE leaves this lambda but not the test, so the wait after the call would then fail as
    // well.
    const auto rowMenu = [&](const QString& title) {
        const int row = sidebar->rowOf(MainWindowRoute::palette(root.id));
        ASSERT_GE(row, 0);
        testing::chooseWhenOpen({title});
        emit sidebar->listForTesting()->customContextMenuRequested(
            sidebar->listForTesting()->visualItemRect(sidebar->listForTesting()->item(row)).center());
    };
    rowMenu(QStringLiteral("Rename"));
    QLineEdit* field = nullptr;
    // The live field takes the focus (rebuilt rows leave old ones behind for a while).
    ASSERT_TRUE(testing::waitUntil([&] {
        field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        return field && field->objectName() == QStringLiteral("renameField");
    }));
    // Selecting the old name first makes the typed text replace it instead of joining it; Return
    // then commits the new name.
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("Brand 2"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(
        testing::waitUntil([&] { return library->palette(root.id)->name == QStringLiteral("Brand 2"); }));

    // A color that no other swatch has, so the check on the last swatch proves both what was added
    // and that it went to the end.
    state->setCurrentColor(ColorValue::sRGB8(1, 2, 3));
    rowMenu(QStringLiteral("Add current color"));
    EXPECT_TRUE(testing::waitUntil([&] { return swatches().size() == 4; }));
    EXPECT_EQ(swatches().last().color, ColorValue::sRGB8(1, 2, 3));

    rowMenu(QStringLiteral("New sub-palette"));
    EXPECT_TRUE(testing::waitUntil([&] { return library->palette(root.id)->children.size() == 2; }));

    rowMenu(QStringLiteral("Show in Color Dock"));
    // The item must do two things: put the palette among the dock's palettes and leave the dock
    // itself enabled.
    EXPECT_TRUE(testing::waitUntil([&] { return settings.dockPaletteIDs().contains(root.id); }));
    EXPECT_TRUE(settings.dockEnabled());

    rowMenu(QStringLiteral("Export…"));
    // The request is optional, so its presence is tested before its id is read.
    EXPECT_TRUE(testing::waitUntil(
        [&] { return model().exportPalette() && model().exportPalette()->id == root.id; }));
    // Withdraws the export request so that it is no longer pending when the next menu item runs.
    model().setExportPalette(std::nullopt);

    // The answer has to be in place before the item runs, because the question comes up as part of
    // it.
    dialogs.nextButton = 0; // "Delete"
    rowMenu(QStringLiteral("Delete…"));
    EXPECT_TRUE(testing::waitUntil([&] { return !library->palette(root.id); }));
}

TEST_F(LibraryWindowMenus, ANewPaletteFromTheSelectionLeavesNoStaleMultiSelection) {
    const QList<Swatch> all = swatches();
    // Two selected swatches are what brings up the inspector for several.
    model().setSelectedSwatchIDs({all[0].id, all[1].id});
    MultiSelectionInspector* multi = nullptr;
    // findChild gives null until the inspector exists, and the assignment inside the condition
    // keeps the pointer for the click that follows.
    ASSERT_TRUE(testing::waitUntil([&] { return (multi = window().findChild<MultiSelectionInspector*>()); }));
    multi->findChild<QPushButton*>(QStringLiteral("newPalette"))->click();
    ASSERT_TRUE(testing::waitUntil([&] { return library->palettes().size() == 2; }));
    ASSERT_TRUE(testing::waitUntil(
        [&] { return model().route() == MainWindowRoute::palette(library->palettes().last().id); }));
    // The old ids are still selected, but none is on the page shown now.
    EXPECT_TRUE(testing::waitUntil([&] { return !window().findChild<MultiSelectionInspector*>(); }));

    // Copying nothing leaves the clipboard as it was and says nothing.
    pasteboard.setText(QStringLiteral("kept"));
    // Built with an empty list of swatches, which is the case under test: the copy has a format
    // but nothing to write.
    SwatchActions(*state, model(), {}, SwatchSource::palette(root.id))
        .copy(library->format(settings.defaultFormatID()));
    EXPECT_EQ(pasteboard.text(), QStringLiteral("kept"));
}

TEST_F(LibraryWindowMenus, RenamingInTheListKeepsTheFieldInUse) {
    model().setSwatchLayout(SwatchLayout::list);
    ASSERT_TRUE(testing::waitUntil([&] { return page() && page()->showsList(); }));
    const Swatch navy = swatches()[2];
    // The selection decides what the inspector shows, so Navy has to be selected before its name
    // field can be used.
    model().setSelectedSwatchIDs({navy.id});
    SwatchInspector* inspector = nullptr;
    ASSERT_TRUE(testing::waitUntil(
        [&] { return (inspector = window().findChild<SwatchInspector*>()) && inspector->isVisible(); }));
    QLineEdit* name = inspector->nameField();
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("Mint"));
    // Return is never pressed here: the name must reach the library from the typing alone.
    EXPECT_TRUE(testing::waitUntil([&] { return swatches()[2].name == QStringLiteral("Mint"); }))
        << swatches()[2].name.toStdString();
    // The library changed while the field was in use. If the refresh that follows rebuilt the
    // field or moved the focus, the next key typed would be lost.
    EXPECT_TRUE(name->hasFocus());
}

TEST_F(LibraryWindowMenus, EditMenuCopyAndSelectAllReachTheGridAndTheList) {
    const QList<Swatch> all = swatches();
    SwatchGrid* grid = page()->gridForTesting();
    // The click selects Navy, so the copy below has one known color to look for.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, tileCentre(all[2].id));
    // The Edit menu finds these slots on the focused widget.
    ASSERT_GE(grid->metaObject()->indexOfMethod("copy()"), 0);
    QMetaObject::invokeMethod(grid, "copy");
    // Looks for the hex digits within the text and ignores case, so a format that adds a prefix or
    // uses capitals still passes.
    EXPECT_TRUE(testing::waitUntil([&] {
        return pasteboard.text().contains(all[2].color.hex(), Qt::CaseInsensitive);
    })) << pasteboard.text().toStdString();
    QMetaObject::invokeMethod(grid, "selectAll");
    EXPECT_EQ(model().selectedSwatchIDs().size(), 4); // with the sub-palette's swatch

    model().setSwatchLayout(SwatchLayout::list);
    ASSERT_TRUE(testing::waitUntil([&] { return page() && page()->showsList(); }));
    // Back to a single swatch and an empty clipboard, so that neither the earlier copy nor the
    // earlier selection of 4 can satisfy the checks on the list.
    model().setSelectedSwatchIDs({all[0].id});
    pasteboard.setText(QString());
    QMetaObject::invokeMethod(page()->listForTesting(), "copy");
    EXPECT_TRUE(testing::waitUntil(
        [&] { return pasteboard.text().contains(all[0].color.hex(), Qt::CaseInsensitive); }));
    QMetaObject::invokeMethod(page()->listForTesting(), "selectAll");
    EXPECT_EQ(model().selectedSwatchIDs().size(), 4);
}

TEST_F(LibraryWindowMenus, DropsOnEmptyGridSpaceAreThePagesAndFilesPassUp) {
    SwatchGrid* grid = page()->gridForTesting();
    QWidget* viewport = grid->viewport();
    // A point 6 pixels from the right edge, level with the first row of tiles. The assertion after
    // it makes sure that no tile reaches that far at this window size.
    const QPoint empty(viewport->width() - 6, tileCentre(swatches()[0].id).y());
    ASSERT_FALSE(grid->swatchAt(empty));
    // Plays the start of a drag and tells whether it would be taken: the enter first, then a move
    // if the enter was accepted. Qt directs moves and the drop to the widget that accepted the
    // enter, so a drop below has to follow a successful offer.
    const auto offer = [&](QWidget* target, const QMimeData& data, const QPoint& at) {
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &move);
        return move.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("#00ff88"));
    EXPECT_TRUE(offer(viewport, text, empty));
    QDropEvent drop(QPointF(empty), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &drop);
    EXPECT_TRUE(drop.isAccepted());
    // The 3 swatches from SetUp and the dropped one, which goes last. hex() has no leading #,
    // unlike the dropped text.
    ASSERT_EQ(swatches().size(), 4);
    EXPECT_EQ(swatches().last().color.hex().toLower(), QStringLiteral("00ff88"));

    // Words that hold no colour and the page's own swatches are refused,
    // on the grid's empty space and on the page's header alike.
    QMimeData words;
    words.setText(QStringLiteral("hello there"));
    QMimeData own;
    // The payload names root as the palette the swatch comes from, which is what makes it the
    // page's own.
    own.setData(
        QString::fromLatin1(SwatchDrag::mimeType),
        SwatchDrag::fromSwatches({swatches()[1]}, root.id, library->format(settings.defaultFormatID()))
            .toJSON());
    for (const QMimeData* data : {&words, &own}) {
        EXPECT_FALSE(offer(viewport, *data, empty)) << data->formats().join(',').toStdString();
        EXPECT_FALSE(offer(page(), *data, QPoint(300, 20))) << data->formats().join(',').toStdString();
    }

    // A file carries its path as text too, but it is no colour text: it
    // passes up to the window, whose import takes it.
    QTemporaryDir folder;
    const QString css = folder.filePath(QStringLiteral("tokens.css"));
    QFile out(css);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(":root { --brand-red: #c0392b; --brand-blue: #2980b9; }\n");
    out.close();
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile(css)});
    // Qt offers the addresses of a file drag as text as well, so testing for text is not enough to
    // recognise a color; canRead has to tell the two apart.
    EXPECT_TRUE(file.hasText());
    EXPECT_FALSE(SwatchDrag::canRead(file));
    const qsizetype palettes = library->palettes().size();
    // Aimed at a tile this time, not at empty space, since a tile could also try to claim the
    // drop.
    EXPECT_TRUE(offer(viewport, file, tileCentre(swatches()[0].id)));
    QDropEvent fileDrop(QPointF(tileCentre(swatches()[0].id)), Qt::CopyAction, &file, Qt::LeftButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &fileDrop);
    EXPECT_TRUE(fileDrop.isAccepted());
    // The import finishes after the drop has returned, so the new palette is waited for.
    EXPECT_TRUE(testing::waitUntil([&] { return library->palettes().size() == palettes + 1; }));
    EXPECT_EQ(swatches().size(), 4); // the tile took nothing

    // The list takes swatch drags only to refuse them, so they do not reach
    // the page beneath.
    model().setSwatchLayout(SwatchLayout::list);
    // Importing a file can leave the window on the palette it made, so the route is set back to
    // root.
    model().setRoute(MainWindowRoute::palette(root.id));
    ASSERT_TRUE(testing::waitUntil([&] { return page() && page()->showsList(); }));
    QWidget* rows = page()->listForTesting()->viewport();
    // Sent by hand because offer() returns false for a refused enter and a refused move alike, and
    // here the first must be accepted and the second refused.
    QDragEnterEvent enter(QPoint(20, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(20, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(rows, &move);
    EXPECT_FALSE(move.isAccepted());
}

TEST_F(LibraryWindowMenus, AScreenReaderSeesEveryTileAndTheOpenButton) {
    SwatchGrid* grid = page()->gridForTesting();
    model().setSelectedSwatchIDs({swatches()[0].id});
    // The tiles are not widgets, so the grid's own accessible interface has to supply them as
    // children.
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(grid);
    ASSERT_TRUE(area);
    QStringList labels;
    QList<bool> selected;
    for (int i = 0; i < area->childCount(); ++i) {
        QAccessibleInterface* element = area->child(i);
        // A child with a QObject behind it is a real widget; the tiles have none, which is how the
        // loop tells them apart.
        if (!element || element->object()) continue; // the scroll bars and the viewport
        labels << element->text(QAccessible::Name);
        selected << element->state().selected;
        EXPECT_EQ(element->role(), QAccessible::Button);
        // Accessible rectangles are in screen coordinates, so the grid's is mapped there too.
        // Overlap is enough, as a tile may be partly scrolled out of view.
        EXPECT_TRUE(grid->rect().translated(grid->mapToGlobal(QPoint(0, 0))).intersects(element->rect()));
    }
    const QString crimson = QStringLiteral("Crimson, ") + swatches()[0].color.roughDescription();
    // Three swatches of the palette, the button that opens Blues, and the Steel swatch inside it,
    // in that order. This is an assertion because the checks below index the list.
    ASSERT_EQ(labels.size(), 5) << labels.join(" | ").toStdString();
    EXPECT_EQ(labels[0], crimson);
    EXPECT_TRUE(selected[0]);
    EXPECT_FALSE(selected[1]);
    EXPECT_EQ(labels[3], QStringLiteral("Open Blues"));
    EXPECT_TRUE(labels[4].startsWith(QStringLiteral("Steel, ")));
    // The hit test finds the tile under a point.
    const QPoint at = grid->viewport()->mapToGlobal(tileCentre(swatches()[1].id));
    // childAt takes screen coordinates, and its result is checked here because the next line
    // dereferences it.
    ASSERT_TRUE(area->childAt(at.x(), at.y()));
    EXPECT_EQ(area->childAt(at.x(), at.y())->text(QAccessible::Name), labels[1]);
}

} // namespace
} // namespace tessik::mainwindowtest
