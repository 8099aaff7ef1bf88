// The scale page: the step table's columns, contrast cells and selection
// rules, save and update with their undo steps, start fresh, the hand-over
// to the design-system generator, and the page drawn in the window.

#include "MainWindow/Generators/GeneratorActions.h"
#include "MainWindow/Generators/GeneratorParts.h"
#include "MainWindow/Generators/ScaleGenerator.h"
#include "MainWindow/Generators/ScaleGeneratorPage.h"
#include "MainWindow/Generators/ScaleStrip.h"
#include "MainWindow/Generators/StepTable.h"
#include "MainWindow/Generators/StepTableView.h"
#include "MainWindow/MainWindowModel.h"
#include "State/ScaleRules.h"
#include "application/MainWindow/MainWindowSupport.h"
#include "application/State/AppStateTestSupport.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::srgb8;
using StepTable::Level;
using StepTable::Modifiers;

// Both limits are inclusive: lightness joins at 400 and contrast at 640, and the widths one below
// each still leave the column out. Contrast never appears without lightness in these cases.
TEST(StepTable, ColumnsAppearByWidth) {
    struct Case {
        double width;
        bool lightness, contrast;
    };
    for (const Case& c :
         {Case{399, false, false}, Case{400, true, false}, Case{639, true, false}, Case{640, true, true}}) {
        EXPECT_EQ(StepTable::columns(c.width), (StepTable::Columns{c.lightness, c.contrast})) << c.width;
    }
}

TEST(StepTable, ContrastCells) {
    // Black on white is the largest possible ratio: (1 + 0.05) / (0 + 0.05) = 21.
    const auto blackOnWhite = StepTable::contrast(srgb8(0, 0, 0), ColorValue::white());
    EXPECT_EQ(blackOnWhite.ratioText, QStringLiteral("21.0:1"));
    EXPECT_EQ(blackOnWhite.levelText, QStringLiteral("AAA"));
    const auto whiteOnWhite = StepTable::contrast(srgb8(255, 255, 255), ColorValue::white());
    EXPECT_EQ(whiteOnWhite.ratioText, QStringLiteral("1.0:1"));
    // A ratio below 3 meets no level, so the cell shows a dash in place of a level name.
    EXPECT_EQ(whiteOnWhite.levelText, QStringLiteral("—"));
    EXPECT_TRUE(whiteOnWhite.tertiary);
    // Symmetric: the lighter colour is always on top.
    EXPECT_DOUBLE_EQ(StepTable::contrast(ColorValue::white(), srgb8(0, 0, 0)).ratio, blackOnWhite.ratio);
    struct Case {
        double ratio;
        Level level;
    };
    // Each limit belongs to the better level, and the ratio is not rounded before it is compared:
    // 6.99 would print as 7.0 but stays AA.
    for (const Case& c : {Case{7, Level::aaa}, Case{6.99, Level::aa}, Case{4.5, Level::aa},
                          Case{4.49, Level::aaLarge}, Case{3, Level::aaLarge}, Case{2.99, Level::fail}}) {
        EXPECT_EQ(StepTable::levelFor(c.ratio), c.level) << c.ratio;
    }
    // Lightness is written on a scale up to 100, without decimals for white.
    EXPECT_EQ(StepTable::lightnessText(ColorValue::white()), QStringLiteral("100"));
}

TEST(StepSelection, ClicksToggleExtendAndReplace) {
    StepTable::Selection selection;
    // A click takes the row, the modifiers and the current number of rows. It returns the row when
    // exactly one is selected afterwards, and nothing when the selection holds several rows or
    // none.
    EXPECT_EQ(selection.click(4, {}, 11), 4);
    EXPECT_EQ(selection.click(5, {.toggle = true}, 11), std::nullopt);
    EXPECT_EQ(selection.click(8, {.toggle = true}, 11), std::nullopt);
    selection.click(4, {.toggle = true}, 11); // removes 4: rows 5 and 8 stay
    EXPECT_EQ(selection.rowsForTesting(), (std::set<int>{5, 8}));
    // The range runs from 5 to 2, so the anchor is now row 5: row 4 was removed and can no longer
    // serve as one. Row 8 drops out because a range replaces the selection and does not add to it.
    selection.click(2, {.extend = true}, 11);
    EXPECT_EQ(selection.rowsForTesting(), (std::set<int>{2, 3, 4, 5}));
    // Toggling down to one row reports it; down to none reports nothing.
    StepTable::Selection two;
    two.click(1, {}, 11);
    two.click(3, {.toggle = true}, 11);
    EXPECT_EQ(two.click(1, {.toggle = true}, 11), 3);
    EXPECT_EQ(two.click(3, {.toggle = true}, 11), std::nullopt);
    EXPECT_TRUE(two.rowsForTesting().empty());
    // Shift with nothing selected selects the row alone.
    EXPECT_EQ(two.click(6, {.extend = true}, 11), 6);
}

// A menu opened on a selected row acts on the whole selection, and one opened on another row acts
// on that row alone.
TEST(StepSelection, MenuTargets) {
    StepTable::Selection selection;
    selection.click(7, {}, 11);
    selection.click(2, {.toggle = true}, 11);
    selection.click(4, {.toggle = true}, 11);
    // The rows were picked in the order 7, 2, 4 but come back ascending, so whatever uses the
    // targets follows the order of the scale.
    EXPECT_EQ(selection.targets(4, 11), (std::vector<int>{2, 4, 7}));
    EXPECT_EQ(selection.targets(5, 11), std::vector<int>{5});
}

TEST(StepSelection, StepsBeyondAShortenedScaleAreNeverUsed) {
    StepTable::Selection selection;
    selection.click(9, {}, 11);
    // The selection now holds rows 1 and 9. It isn't told when the scale gets shorter; each call
    // passes the current row count, and the valid rows are those below it.
    selection.click(1, {.toggle = true}, 11);
    // The scale now has 5 steps: row 9 is gone.
    EXPECT_EQ(selection.within(5), std::vector<int>{1});
    EXPECT_EQ(selection.targets(1, 5), std::vector<int>{1});
    // Row 9 is still in the selection, but with 5 rows it does not exist, so not even a menu asked
    // for on that row gets a target.
    EXPECT_TRUE(selection.targets(9, 5).empty());
    // Removing row 1 leaves nothing, not the missing step 9.
    EXPECT_EQ(selection.click(1, {.toggle = true}, 5), std::nullopt);
    // Asking with the full 11 rows shows that step 9 was really dropped by the click, not just
    // filtered out. Otherwise it would come back selected once the scale grew again.
    EXPECT_TRUE(selection.within(11).empty());
    // A Shift range starts from an existing step only.
    selection.click(9, {}, 11);
    // Row 9 is the anchor but lies outside the 5 rows, so Shift behaves as if nothing were
    // selected: row 2 is chosen alone and reported.
    EXPECT_EQ(selection.click(2, {.extend = true}, 5), 2);
}

// Drives the generator without its page. The tests read the results from the window model, the
// library and its undo stack, and the list of sounds played.
class ScaleGeneratorTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    std::unique_ptr<ScaleGenerator> generator;

    void SetUp() override {
        AppStateTest::SetUp();
        // The state has to exist before the generator, which is built on it and on the model.
        makeState();
        settings.setPlaySound(true);
        model = std::make_unique<MainWindowModel>(defaults);
        // Starting on the scale route makes the later move to the saved palette visible.
        model->setRoute(MainWindowRoute::scale());
        generator = std::make_unique<ScaleGenerator>(*state, *model);
    }
    void TearDown() override {
        // The generator is built on the model and the state, so it goes first, then the model, and
        // the base fixture clears up last.
        generator.reset();
        model.reset();
        AppStateTest::TearDown();
    }
    // Saves what the generator currently shows, as the button on the page would, and returns the
    // id of the new palette.
    QUuid save() {
        const CurrentScale scale = generator->current();
        return generator->save(scale.colors, scale.labels);
    }
};

TEST_F(ScaleGeneratorTest, SaveMakesAPaletteWithTheRecipeAsOneStep) {
    // This id belongs to no swatch. It stands for a selection left over from another palette,
    // which saving has to clear before the new palette is shown.
    model->setSelectedSwatchIDs({QUuid::createUuid()});
    const QUuid id = save();
    const auto palette = library->palette(id);
    ASSERT_TRUE(palette);
    // No name was typed, so the palette gets the one derived from the base colour.
    EXPECT_EQ(palette->name, ScaleRules::scaleName(QString(), srgb8(13, 117, 238)));
    ASSERT_EQ(palette->swatches.size(), 11);
    QStringList names;
    for (const Swatch& swatch : palette->swatches)
        names.append(swatch.name);
    EXPECT_EQ(names, ScaleSteps::names());
    EXPECT_EQ(palette->swatches.first().name, QStringLiteral("50"));
    EXPECT_EQ(palette->swatches.last().name, QStringLiteral("950"));
    ASSERT_TRUE(palette->recipe && palette->recipe->isScale());
    // The recipe keeps the base colour, the number of steps and the range, which is what is needed
    // to make the same scale again.
    EXPECT_EQ(std::get<PaletteRecipe::ScaleRecipe>(palette->recipe->value),
              (PaletteRecipe::ScaleRecipe{srgb8(13, 117, 238), 11, ScaleRange::full}));

    EXPECT_EQ(model->scaleSourceID(), id);
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());
    EXPECT_EQ(model->route(), MainWindowRoute::palette(id));
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});
    // The saved palette becomes the source, so the page goes on to offer an update of it.
    EXPECT_EQ(generator->sourcePalette()->id, id);

    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Save Scale"));
    // A single undo removes the palette and leaves the stack empty, which proves that the
    // swatches, the name and the recipe went in as one step.
    library->undoManager().undo();
    EXPECT_FALSE(library->palette(id));
    EXPECT_FALSE(library->undoManager().canUndo());
}

TEST_F(ScaleGeneratorTest, TypedNamesAreTrimmedAndSavingAgainMakesAUniqueName) {
    model->setGeneratorName(QStringLiteral("  Brand blue\t"));
    const QUuid first = save();
    EXPECT_EQ(library->palette(first)->name, QStringLiteral("Brand blue"));
    testing::nextEventLoopPass();
    // The typed name is still in the model and already taken in the library, so the second palette
    // gets a number. The first palette stays as it is, and the source link moves to the new one.
    const QUuid second = save(); // "Save as New Palette"
    EXPECT_NE(first, second);
    EXPECT_EQ(library->palette(second)->name, QStringLiteral("Brand blue 2"));
    EXPECT_EQ(model->scaleSourceID(), second);
}

TEST_F(ScaleGeneratorTest, UpdateRewritesTheSourceAsOneStep) {
    const QUuid id = save();
    // The note and the child palette are not part of the scale. They are added here to show that
    // an update replaces the swatches, name and recipe and leaves everything else alone.
    library->updatePalette(id, QStringLiteral("Edit"), std::nullopt, [](Palette& p) {
        p.note = QStringLiteral("kept");
        p.children.append(Palette(QUuid::createUuid(), QStringLiteral("child"), {}, {}, {}, {}, {}));
    });
    testing::nextEventLoopPass();
    // This is a copy by value, so it keeps the old swatches and name for comparison after the
    // update changes the library.
    const Palette before = *library->palette(id);
    model->setGeneratorSteps(5);
    model->setGeneratorName(QStringLiteral("Sky"));
    // Saving moved the window to the palette. Going back to the scale page is needed to see that
    // the update moves it there again.
    model->setRoute(MainWindowRoute::scale());
    // Drops the sound of the first save, so that the list checked below holds just the one from
    // the update.
    Sounds::shared().played.clear();

    const CurrentScale scale = generator->current();
    EXPECT_TRUE(generator->update(*generator->sourcePalette(), scale.colors, scale.labels));
    const Palette after = *library->palette(id);
    EXPECT_EQ(after.name, QStringLiteral("Sky"));
    EXPECT_EQ(after.note, QStringLiteral("kept"));
    EXPECT_EQ(after.children.size(), 1);
    EXPECT_EQ(after.createdAt, before.createdAt);
    ASSERT_EQ(after.swatches.size(), 5);
    // Five steps use other names than eleven: the first is 100, not 50.
    EXPECT_EQ(after.swatches.first().name, QStringLiteral("100"));
    // The swatches are made anew and get new ids, so an id remembered from before the update no
    // longer finds a swatch in this palette.
    EXPECT_NE(after.swatches.first().id, before.swatches.first().id);
    EXPECT_EQ(std::get<PaletteRecipe::ScaleRecipe>(after.recipe->value).steps, 5);
    EXPECT_EQ(model->route(), MainWindowRoute::palette(id));
    EXPECT_EQ(model->scaleSourceID(), id);
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::success});

    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Update Scale"));
    // One undo brings back both the eleven swatches and the old name, so the update must not be
    // split into several steps.
    library->undoManager().undo();
    EXPECT_EQ(library->palette(id)->swatches.size(), 11);
    EXPECT_EQ(library->palette(id)->name, before.name);
}

TEST_F(ScaleGeneratorTest, UpdatingADeletedPaletteChangesNothingAndStaysPut) {
    const QUuid id = save();
    // The copy is taken while the palette still exists, because sourcePalette() finds nothing
    // after the deletion. It plays the part of a page that still holds the palette when it asks
    // for the update.
    const Palette source = *generator->sourcePalette();
    testing::nextEventLoopPass();
    library->deletePalette(id);
    testing::nextEventLoopPass();
    model->setRoute(MainWindowRoute::scale());
    Sounds::shared().played.clear();
    // Counted after the deletion, which adds a step of its own, so any difference below could come
    // only from the failed update.
    const auto undoSteps = library->undoManager().undoCountForTesting();

    const CurrentScale scale = generator->current();
    // A failed update returns false and has no side effects: no palette is made again, no undo
    // step is added, no sound is played and the route stays the same.
    EXPECT_FALSE(generator->update(source, scale.colors, scale.labels));
    EXPECT_FALSE(library->palette(id));
    EXPECT_EQ(library->undoManager().undoCountForTesting(), undoSteps);
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(model->route(), MainWindowRoute::scale());
    // The page falls back to saving a new palette.
    EXPECT_FALSE(generator->sourcePalette());
}

TEST_F(ScaleGeneratorTest, StartFreshExportAndExpand) {
    save();
    model->setGeneratorName(QStringLiteral("Ocean"));
    // Starting fresh cuts the link to the source and clears the name. The steps are kept, as the
    // export below still has all eleven.
    generator->startFresh();
    EXPECT_FALSE(model->scaleSourceID());
    EXPECT_TRUE(model->generatorName().isEmpty());

    generator->exportScale();
    ASSERT_TRUE(model->exportPalette());
    EXPECT_EQ(model->exportPalette()->swatches.size(), 11);
    // The palette handed to the export is a temporary one. It carries no recipe and is not added
    // to the library.
    EXPECT_FALSE(model->exportPalette()->recipe);
    EXPECT_FALSE(library->palette(model->exportPalette()->id));

    model->setGeneratorBase(srgb8(200, 40, 80));
    // These values stand for an earlier design system. Expanding must replace the seeds with the
    // one base colour and clear the name and source, or the new system would be tied to the old
    // palette. The hue count is a setting and survives.
    model->setSystemSeeds({srgb8(1, 2, 3), srgb8(4, 5, 6)});
    model->setSystemName(QStringLiteral("Old"));
    model->setSystemSourceID(QUuid::createUuid());
    model->setSystemHueCount(8);
    generator->expandIntoSystem();
    EXPECT_EQ(model->systemSeeds(), std::vector<ColorValue>{srgb8(200, 40, 80)});
    EXPECT_TRUE(model->systemName().isEmpty());
    EXPECT_FALSE(model->systemSourceID());
    EXPECT_EQ(model->systemHueCount(), 8);
    EXPECT_EQ(model->route(), MainWindowRoute::system());
}

// The page in the library window, driven as a user would.
class ScaleGeneratorWindow : public mainwindowtest::WindowTest {};

TEST_F(ScaleGeneratorWindow, SavingTurnsTheToolbarIntoUpdate) {
    open().show(MainWindowRoute::scale());
    ASSERT_TRUE(shownAndExposed());
    ASSERT_TRUE(place(QRect(available().topLeft() + QPoint(20, 20), QSize(1040, 720))));
    ScaleGeneratorPage* page = nullptr;
    // The page appears some time after the route is set, so the test has to wait for it and cannot
    // look it up at once.
    ASSERT_TRUE(
        testing::waitUntil([&] { return (page = window().findChild<ScaleGeneratorPage*>()) != nullptr; }));
    EXPECT_EQ(page->saveControlForTesting()->buttonForTesting()->text(), QStringLiteral("Save as palette"));
    EXPECT_FALSE(page->editingLineForTesting()->isVisible());
    EXPECT_EQ(page->stripForTesting()->colorsForTesting().size(), 11u);
    screenshot(QStringLiteral("scale-page-1040.png"));

    page->saveControlForTesting()->buttonForTesting()->click();
    // The source id is set as soon as the click returns, while the route and the page are waited
    // for.
    const auto id = model().scaleSourceID();
    ASSERT_TRUE(id);
    ASSERT_TRUE(testing::waitUntil([&] { return model().route() == MainWindowRoute::palette(*id); }));
    // The old page must be gone before the route goes back. Otherwise the next search could find
    // it again, and the pointer would dangle once it is deleted.
    ASSERT_TRUE(testing::waitUntil([&] { return window().findChild<ScaleGeneratorPage*>() == nullptr; }));
    model().setRoute(MainWindowRoute::scale());
    ASSERT_TRUE(
        testing::waitUntil([&] { return (page = window().findChild<ScaleGeneratorPage*>()) != nullptr; }));
    EXPECT_EQ(page->saveControlForTesting()->buttonForTesting()->text(), QStringLiteral("Update palette"));
    // With a source there are two ways to save, so the button now carries a menu: update first,
    // then save as new.
    ASSERT_TRUE(page->saveControlForTesting()->buttonForTesting()->menu());
    const auto items = page->saveControlForTesting()->buttonForTesting()->menu()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0]->text(),
              QStringLiteral("Update “") + library->palette(*id)->name + QStringLiteral("”"));
    EXPECT_EQ(items[1]->text(), QStringLiteral("Save as New Palette"));
    // isVisibleTo(page) asks whether the line is hidden within the page, whatever the state of the
    // window around it.
    EXPECT_TRUE(page->editingLineForTesting()->isVisibleTo(page));
    // The rows of a page made again span the table.
    auto* scroll = page->tableForTesting()->findChild<QScrollArea*>(QStringLiteral("stepScroll"));
    EXPECT_TRUE(testing::waitUntil([&] { return scroll->widget()->width() == scroll->viewport()->width(); }));
    screenshot(QStringLiteral("scale-page-editing-1040.png"));

    // Without a source there is nothing to update, so the button and the editing line return to
    // their first state on the same page.
    page->editingLineForTesting()->startFreshButtonForTesting()->click();
    EXPECT_EQ(page->saveControlForTesting()->buttonForTesting()->text(), QStringLiteral("Save as palette"));
    EXPECT_FALSE(page->editingLineForTesting()->isVisibleTo(page));
}

TEST_F(ScaleGeneratorWindow, TheTableActsOnlyOnExistingSteps) {
    open().show(MainWindowRoute::scale());
    ASSERT_TRUE(shownAndExposed());
    ScaleGeneratorPage* page = nullptr;
    ASSERT_TRUE(
        testing::waitUntil([&] { return (page = window().findChild<ScaleGeneratorPage*>()) != nullptr; }));
    StepTableView* table = page->tableForTesting();
    // The scale starts with 11 steps, so rows 9 and 10 exist here. A plain click leaves one row
    // selected, and its colour becomes the current colour.
    table->clickRow(9, {});
    EXPECT_EQ(state->currentColor(), table->colors()[9]);
    table->clickRow(10, {.toggle = true});
    model().setGeneratorSteps(4);
    EXPECT_EQ(table->colors().size(), 4u);
    // Asking for 12 rows covers more than the table ever had, so rows 9 and 10 would show up here
    // if they had merely been hidden by the shorter scale.
    EXPECT_TRUE(table->selectionForTesting().within(12).empty());
    QMenu menu;
    // Nothing is selected, so the menu is for row 2 alone and starts with the single copy.
    table->fillMenu(menu, 2);
    EXPECT_EQ(menu.actions().first()->text(), QStringLiteral("Copy Hex"));

    table->clickRow(0, {});
    // Selects rows 0 to 2. The menu below opens on row 1, which lies inside, so it offers one
    // entry for all three.
    table->clickRow(2, {.extend = true});
    QMenu several;
    table->fillMenu(several, 1);
    ASSERT_EQ(several.actions().size(), 1);
    EXPECT_EQ(several.actions().first()->text(), QStringLiteral("Copy 3 values"));
    several.actions().first()->trigger();
    EXPECT_EQ(pasteboard.contents.split(QLatin1Char('\n')).size(), 3);
    // The copy starts with row 0, although the menu was opened on row 1: values are written in the
    // order of the scale, one to a line.
    EXPECT_TRUE(pasteboard.contents.startsWith(QLatin1Char('#') + table->colors()[0].hex().toUpper()));

    // A click below the rows clears the selection.
    table->clickRow(40, {});
    EXPECT_TRUE(table->selectionForTesting().rowsForTesting().empty());
}

TEST_F(ScaleGeneratorWindow, TheHeaderStaysOverItsColumnsWhenTheRowsScroll) {
    // The table is built on its own, outside the window, so that the test can set its size freely.
    StepTableView table(*state, [](const ColorValue&) {});
    std::vector<ColorValue> colors;
    QStringList labels;
    for (int i = 0; i < 20; ++i) {
        // With i up to 19 the product reaches 228, so red ends at 228 and blue at 27, and both
        // stay within 0 to 255.
        colors.push_back(srgb8(12 * i, 100, 255 - 12 * i));
        labels.append(QString::number((i + 1) * 50));
    }
    table.setScale(colors, labels, 5);
    // At 900 the table is wide enough for the contrast columns, which need 640, and at 240 it is
    // too low for 20 rows, which forces the scroll bar that the test is about.
    table.resize(900, 240);
    table.show();
    auto* scroll = table.findChild<QScrollArea*>(QStringLiteral("stepScroll"));
    ASSERT_TRUE(testing::waitUntil([&] { return scroll->verticalScrollBar()->isVisible(); }));
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    using Column = StepTableView::Column;
    for (Column column :
         {Column::step, Column::value, Column::lightness, Column::blackText, Column::whiteText}) {
        // Row -1 stands for the header and row 19 is the last one. Both must give the same left
        // edge and width, although the header does not scroll.
        const QRectF header = table.columnRect(column, -1), cell = table.columnRect(column, 19);
        EXPECT_EQ(header.left(), cell.left()) << int(column);
        EXPECT_EQ(header.width(), cell.width()) << int(column);
        // The viewport is narrower than the table by the scroll bar. A header laid out over the
        // full table width would slip out of line with the cells.
        EXPECT_LE(header.right(), scroll->viewport()->width()) << int(column);
    }
    table.grab().save(testing::artifactPath(QStringLiteral("step-table-scrolled.png")));
}

} // namespace
} // namespace tessik
