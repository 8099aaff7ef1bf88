// The swatch actions against a real library, each one named undo step, and
// the context menu built from a source and its targets.

#include "Formats/FormatRenderer.h"
#include "MainWindow/Swatches/SwatchActions.h"
#include "MainWindow/Swatches/SwatchSelectionMenu.h"
#include "application/MainWindow/SwatchTestSupport.h"
#include "support/Artifacts.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace tessik {
namespace {

using swatchtest::item;
using swatchtest::lines;

// These tests run copy, move, delete, add, duplicate, new palette and scale actions against the
// fixture's library, then build the context menu and trigger its items. The helper `actions` binds
// a set of swatches and their source to the shared state and model, so each test states just what
// is selected and from where. After an action the tests compare palettes, history, selection,
// sounds and the name of the latest undo step, and several undo it to show that one step restores
// everything. The sound and HUD recorders are shared singletons, so tests clear them before the
// calls they measure.
class SwatchActionsTest : public swatchtest::SwatchTest {
protected:
    SwatchActions actions(const QList<Swatch>& swatches, SwatchSource source) {
        return SwatchActions(*state, *model, swatches, source);
    }
    static QList<QUuid> idsOf(const QList<Swatch>& swatches) {
        QList<QUuid> out;
        for (const Swatch& s : swatches)
            out.append(s.id);
        return out;
    }
};

TEST_F(SwatchActionsTest, CopyOneOrSeveralWithAndWithoutPanelAndSound) {
    const ColorFormat hex = ColorFormat::hex();
    const QString t1 = FormatRenderer::render(hex.templateText, b1.color);
    const QString t3 = FormatRenderer::render(hex.templateText, b3.color);
    // With the setting off, the pasteboard and last-copied state must still change; just the panel
    // and the sound go silent.
    for (const bool on : {true, false}) {
        settings.setShowHUD(on);
        settings.setPlaySound(on);
        // The recorders outlive a pass of the loop, so without this reset the second pass would
        // still see the panel and sounds of the first.
        HUDPanel::shared().lastShown.reset();
        Sounds::shared().played.clear();

        actions({b1}, SwatchSource::palette(brand.id)).copy(hex);
        EXPECT_EQ(pasteboard.text(), t1);
        EXPECT_EQ(state->lastCopiedColorForTesting(), b1.color);
        if (on) {
            ASSERT_TRUE(hud());
            EXPECT_EQ(hud()->text, t1);
            EXPECT_EQ(hud()->color, b1.color);
            EXPECT_EQ(hud()->detail, std::nullopt);
        } else {
            EXPECT_FALSE(hud());
        }

        actions({b1, b2, b3}, SwatchSource::palette(brand.id)).copy(hex);
        const QString joined = t1 + "\n" + FormatRenderer::render(hex.templateText, b2.color) + "\n" + t3;
        EXPECT_EQ(pasteboard.text(), joined);
        EXPECT_EQ(state->lastCopiedForTesting(), joined);
        // The value is left over from the single copy of b1 above: copying a list doesn't
        // overwrite it.
        EXPECT_EQ(state->lastCopiedColorForTesting(), b1.color); // a list of colours has no one colour
        if (on) {
            EXPECT_EQ(hud()->text, joined);
            EXPECT_EQ(hud()->color, std::nullopt);
        }
        // Two copy calls per pass give two sounds, one per call and not one per colour: the second
        // call copies three swatches but adds one entry.
        EXPECT_EQ(soundsPlayed(),
                  (on ? QList{Sounds::Event::copy, Sounds::Event::copy} : QList<Sounds::Event>{}));
    }
}

TEST_F(SwatchActionsTest, MoveThreeColorsIsOneStepAndLeavesEveryOwner) {
    settings.setPlaySound(true);
    const Palette before = current(brand);
    // b3 is selected but not moved, so it shows that the move drops just the moved ids from the
    // selection.
    model->setSelectedSwatchIDs({b1.id, l2.id, d1.id, b3.id});
    // The source is brand, yet l2 sits in light and d1 in deep. The move must find each swatch's
    // real owner instead of looking in the source palette alone.
    actions({b1, l2, d1}, SwatchSource::palette(brand.id)).move(other.id);

    const Palette target = current(other);
    ASSERT_EQ(target.swatches.size(), 3);
    const QList<Swatch> movedSwatches{b1, l2, d1};
    for (int i = 0; i < 3; ++i) {
        const Swatch& moved = movedSwatches[i];
        // Moved swatches get new ids, so code holding an old id can't find them in the target.
        // Colour and name carry over, while the note is expected to be empty.
        EXPECT_NE(target.swatches[i].id, moved.id);
        EXPECT_EQ(target.swatches[i].color, moved.color);
        EXPECT_EQ(target.swatches[i].name, moved.name);
        EXPECT_EQ(target.swatches[i].note, QString());
    }
    EXPECT_EQ(idsOf(current(brand).swatches.toList()), (QList{b2.id, b3.id}));
    EXPECT_EQ(idsOf(current(light).swatches.toList()), (QList{l1.id}));
    EXPECT_TRUE(current(deep).swatches.isEmpty());
    EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{b3.id});
    EXPECT_EQ(soundsPlayed(), QList{Sounds::Event::delete_});
    EXPECT_EQ(undoName(), "Move 3 Colors");

    undo();
    // Comparing the whole palette value covers order, ids and notes as well as the count, and this
    // single undo must also empty the target.
    EXPECT_EQ(current(brand), before);
    EXPECT_TRUE(current(other).swatches.isEmpty());
}

TEST_F(SwatchActionsTest, MoveToAVanishedPaletteLosesNothing) {
    settings.setPlaySound(true);
    model->setSelectedSwatchIDs({b1.id, b2.id});
    // The object is created while the target still exists and used after it is gone, so move has
    // to look the target up when it runs.
    const SwatchActions moving = actions({b1, b2}, SwatchSource::palette(brand.id));
    library->deletePalette(other.id); // while the menu was open
    EXPECT_EQ(undoName(), "Delete Palette");
    Sounds::shared().played.clear();

    const Palette before = current(brand);
    // The call is made on a temporary copy, because `moving` is const.
    SwatchActions(moving).move(other.id);
    EXPECT_EQ(current(brand), before);
    EXPECT_EQ(model->selectedSwatchIDs(), (QSet<QUuid>{b1.id, b2.id}));
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(undoName(), "Delete Palette"); // no empty step

    // Add signals the missing target through an empty result, and the unchanged undo name shows
    // that it pushed no step either.
    EXPECT_TRUE(actions({b1}, SwatchSource::palette(brand.id)).add(other.id).isEmpty());
    EXPECT_EQ(undoName(), "Delete Palette");
}

TEST_F(SwatchActionsTest, DeleteAndRemoveAreNamedByCountAndSource) {
    settings.setPlaySound(true);
    const QList<Swatch> history =
        picks({ColorValue::sRGB8(1, 2, 3), ColorValue::sRGB8(4, 5, 6), ColorValue::sRGB8(7, 8, 9)});
    // The expected undo name depends on both fields: the source picks "Delete … Color" or "Remove
    // … Pick", and the number of swatches decides whether a count and a plural appear.
    struct Case {
        QList<Swatch> swatches;
        SwatchSource source;
        QString name;
    };
    // The cases share one library and run in order. The last one removes the whole history,
    // including the entry the third case removed, so it relies on the undo at the end of each
    // pass.
    const std::vector<Case> cases{
        {{b1, l1}, SwatchSource::palette(brand.id), "Delete 2 Colors"},
        {{d1}, SwatchSource::palette(light.id), "Delete Color"},
        {{history[1]}, SwatchSource::history(), "Remove Pick"},
        {history, SwatchSource::history(), "Remove 3 Picks"},
    };
    for (const Case& c : cases) {
        const QList<Palette> palettesBefore = library->palettes();
        const QList<Swatch> historyBefore = library->history().entries;
        Sounds::shared().played.clear();
        // o1 is never deleted here, so it must stay selected while the first deleted swatch leaves
        // the selection.
        model->setSelectedSwatchIDs(QSet<QUuid>{c.swatches.first().id, o1.id});

        actions(c.swatches, c.source).delete_();
        for (const Swatch& gone : c.swatches) {
            // The owner lookup is asked of every listed palette, not just the source, because l1
            // and d1 belong to other palettes than the one named in their case.
            for (const Palette& top : library->palettes())
                EXPECT_FALSE(top.owner(gone.id)) << c.name.toStdString();
            for (const Swatch& entry : library->history().entries)
                EXPECT_NE(entry.id, gone.id) << c.name.toStdString();
        }
        EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{o1.id}) << c.name.toStdString();
        EXPECT_EQ(soundsPlayed(), QList{Sounds::Event::delete_}) << c.name.toStdString();
        EXPECT_EQ(undoName(), c.name);

        undo();
        EXPECT_EQ(library->palettes(), palettesBefore) << c.name.toStdString();
        EXPECT_EQ(library->history().entries, historyBefore) << c.name.toStdString();
    }
}

TEST_F(SwatchActionsTest, DeleteFromAVanishedSourceDoesNothing) {
    settings.setPlaySound(true);
    model->setSelectedSwatchIDs({l1.id});
    library->deletePalette(light.id);
    testing::nextEventLoopPass();
    Sounds::shared().played.clear();
    actions({l1}, SwatchSource::palette(light.id)).delete_();
    // The id stays selected although its palette is gone, which shows that delete returned before
    // touching the selection.
    EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{l1.id});
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(undoName(), "Delete Palette");
}

TEST_F(SwatchActionsTest, AddingPicksCopiesThemAndKeepsTheHistory) {
    library->recordPick(ColorValue::sRGB8(1, 2, 3));
    library->nameLatestHistoryEntry(ColorValue::sRGB8(1, 2, 3), "Brick");
    // The returned list is the whole history, newest first: index 0 is the pick made here and
    // index 1 the earlier one named Brick.
    const QList<Swatch> history = picks({ColorValue::sRGB8(4, 5, 6)});
    model->setSelectedSwatchIDs({history[0].id});

    actions(history, SwatchSource::history()).add(solo.id);
    // Solo already holds one swatch, so skipping it leaves the two added ones, in history order.
    const QList<Swatch> added = current(solo).swatches.mid(1).toList();
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0].color, history[0].color);
    EXPECT_EQ(added[1].name, "Brick");
    EXPECT_NE(added[1].id, history[1].id);
    // Adding from the history copies: the entries keep their ids and place, and the selection
    // stays on the history entry.
    EXPECT_EQ(library->history().entries, history);
    EXPECT_EQ(model->selectedSwatchIDs(), QSet<QUuid>{history[0].id});
    EXPECT_EQ(undoName(), "Add 2 Colors");
}

TEST_F(SwatchActionsTest, DuplicateNewPaletteAndGenerateScale) {
    const Palette before = current(brand);
    SwatchActions::duplicate(*state, brand.id, b1.id);
    const QList<Swatch> own = current(brand).swatches.toList();
    // Three swatches become four, with the copy directly after its original: b1, copy, b2, b3.
    // Unlike a move, a duplicate keeps the note.
    ASSERT_EQ(own.size(), 4);
    EXPECT_EQ(own[0], b1);
    EXPECT_NE(own[1].id, b1.id);
    EXPECT_EQ(own[1].note, "dark text");
    EXPECT_EQ(own[2], b2);
    EXPECT_EQ(undoName(), "Duplicate Color");
    undo();
    EXPECT_EQ(current(brand), before);

    // With this name already taken, the palette made below must come out as "New palette 2".
    library->addPalette("New palette");
    testing::nextEventLoopPass();
    // The action runs inside an outer transaction, and the single undo below must still remove the
    // new palette.
    library->transaction("New Palette", [&] {
        actions({b3, l1}, SwatchSource::palette(brand.id)).newPalette();
    });
    const Palette made = library->palettes().last();
    EXPECT_EQ(made.name, "New palette 2");
    EXPECT_EQ(made.swatches.size(), 2);
    EXPECT_EQ(made.swatches[1].name, "Mist");
    EXPECT_EQ(model->route(), MainWindowRoute::palette(made.id));
    EXPECT_EQ(undoName(), "New Palette");
    undo();
    EXPECT_FALSE(library->palette(made.id));

    // A source is set first so that the later check proves generateScale clears it, rather than
    // finding it empty from the start.
    model->setScaleSourceID(brand.id);
    SwatchActions::generateScale(*model, b3);
    EXPECT_EQ(model->generatorBase(), b3.color);
    EXPECT_EQ(model->generatorName(), "Sky");
    EXPECT_EQ(model->scaleSourceID(), std::nullopt);
    EXPECT_EQ(model->route(), MainWindowRoute::scale());
    SwatchActions::generateScale(*model, b2);
    EXPECT_EQ(model->generatorName(), QString()); // unnamed: the generator names the scale
}

TEST_F(SwatchActionsTest, MenuItemsForEachShapeOfTargets) {
    const QList<Swatch> history = picks({ColorValue::sRGB8(1, 2, 3)});
    const QString format = library->format(settings.defaultFormatID()).name;
    struct Case {
        QList<Swatch> swatches;
        SwatchSource source;
        QStringList expected;
    };
    // In the expected lines "-" is a separator and a trailing " >" marks a submenu. With several
    // swatches the labels carry the count, and "Generate scale" and "Duplicate" drop out. A
    // history source offers no move and says "Remove" instead of "Delete".
    const std::vector<Case> cases{
        {{b1},
         SwatchSource::palette(brand.id),
         {"Copy " + format, "Copy as… >", "-", "Generate scale", "Duplicate", "-", "Add to palette >",
          "Move to palette >", "New palette from color", "-", "Delete…"}},
        {{history[0]},
         SwatchSource::history(),
         {"Copy " + format, "Copy as… >", "-", "Generate scale", "-", "Add to palette >",
          "New palette from color", "-", "Remove…"}},
        {{b1, b2, l1, d1},
         SwatchSource::palette(brand.id),
         {"Copy 4 colors as " + format, "Copy as… >", "-", "Add 4 colors to palette >",
          "Move 4 colors to palette >", "New palette from 4 colors", "-", "Delete 4…"}},
        {{b1, b2},
         SwatchSource::history(), // several picks
         {"Copy 2 colors as " + format, "Copy as… >", "-", "Add 2 colors to palette >",
          "New palette from 2 colors", "-", "Remove 2…"}},
        // a swatch no longer in the page's palette cannot be duplicated
        {{o1},
         SwatchSource::palette(brand.id),
         {"Copy " + format, "Copy as… >", "-", "Generate scale", "-", "Add to palette >", "Move to palette >",
          "New palette from color", "-", "Delete…"}},
    };
    for (const Case& c : cases) {
        QMenu menu;
        SwatchSelectionMenu::build(menu, *state, *model, c.swatches, c.source);
        EXPECT_EQ(lines(menu), c.expected);
    }
}

TEST_F(SwatchActionsTest, MenuCopyAsListsBuiltInsThenCustomAndItemsAct) {
    library->saveCustomFormat(ColorFormat("custom-1", "Mine", "{hex}!", "Custom", false));
    QMenu menu;
    SwatchSelectionMenu::build(menu, *state, *model, {b1, b2}, SwatchSource::palette(brand.id));

    QStringList expected;
    for (const ColorFormat& f : ColorFormat::builtIn())
        expected.append(f.name);
    expected.append("Mine");
    const QMenu* copyAs = item(menu, "Copy as…")->menu();
    EXPECT_EQ(lines(*copyAs), expected);
    // The custom format comes after the built-in ones, so the last action renders each colour
    // through "{hex}!" and joins the results with a line break.
    copyAs->actions().last()->trigger();
    EXPECT_EQ(pasteboard.text(),
              FormatRenderer::render("{hex}!", b1.color) + "\n" + FormatRenderer::render("{hex}!", b2.color));

    QMenu* move = item(menu, "Move 2 colors to palette")->menu();
    // Brand is itself a submenu here, so a palette inside it is reached through a second lookup.
    item(*item(*move, "Brand")->menu(), "Dark")->trigger();
    EXPECT_EQ(current(dark).swatches.size(), 2);
    EXPECT_EQ(undoName(), "Move 2 Colors");

    // The menu was built before the move, which took b1 and b2 out of brand under new ids. This
    // item still yields two swatches, so it works from the swatches handed to the menu when it was
    // built.
    item(menu, "New palette from 2 colors")->trigger();
    EXPECT_EQ(library->palettes().last().name, "New palette");
    EXPECT_EQ(library->palettes().last().swatches.size(), 2);
    EXPECT_EQ(undoName(), "New Palette");
}

TEST_F(SwatchActionsTest, ContextMenuOnScreen) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    QMenu menu;
    SwatchSelectionMenu::build(menu, *state, *model, {l1}, SwatchSource::palette(light.id));
    // popup returns at once instead of blocking as exec would, so the test must wait for the menu
    // to become visible.
    menu.popup({100, 100});
    ASSERT_TRUE(testing::waitUntil([&] { return menu.isVisible(); }));
    // Opened from the keyboard, as a user would: the submenus then stay open together.
    QMenu* move = item(menu, "Move to palette")->menu();
    // The Right key opens the submenu of the active action, so that action has to be set before
    // the key is sent.
    menu.setActiveAction(item(menu, "Move to palette"));
    QTest::keyClick(&menu, Qt::Key_Right);
    ASSERT_TRUE(testing::waitUntil([&] { return move->isVisible(); }));
    QMenu* brandMenu = item(*move, "Brand")->menu();
    move->setActiveAction(item(*move, "Brand"));
    QTest::keyClick(move, Qt::Key_Right);
    ASSERT_TRUE(testing::waitUntil([&] { return brandMenu->isVisible(); }));
    // The condition is never true, so this is a plain pause before the grab, and its result is
    // ignored on purpose.
    testing::waitUntil([] { return false; }, 150);
    // Window 0 means the whole screen, so the coordinates are global. The area starts 10 pixels
    // left of the menu, and the added 20 leaves a similar margin on the right: with the menu at x
    // 100 and the submenu's right edge at 500, it starts at 90 and is 420 wide, ending at 510.
    QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(
        0, menu.x() - 10, menu.y() - 10, brandMenu->geometry().right() - menu.x() + 20,
        std::max(menu.height(), brandMenu->height()) + 20);
    EXPECT_TRUE(shot.save(testing::artifactPath("swatch-context-menu.png")));
    // The menus are closed from the innermost outwards, before the local menu that was popped up
    // goes out of scope.
    brandMenu->close();
    move->close();
    menu.close();
    EXPECT_TRUE(testing::waitUntil([&] { return !menu.isVisible(); }));
}

} // namespace
} // namespace tessik
