// The recent-picks page's texts and toolbar actions against a real library:
// saving, copying and clearing, each one undo step.

#include "Formats/FormatRenderer.h"
#include "MainWindow/History/HistoryPageActions.h"
#include "application/MainWindow/SwatchTestSupport.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::srgb8;

// Calls the HistoryPage functions directly, without opening a page, and reads the outcome from the
// library, the model's route, the pasteboard, the HUD and the recorded dialogs and sounds. Tests
// that need picks of a certain age write a history to the store and have the library reload it;
// the others use the fixture's picks. Changes are followed by an undo, which has to bring back the
// earlier state and nothing more.
class HistoryPageActionsTest : public swatchtest::SwatchTest {
protected:
    // The store's history, picked the given numbers of minutes before now.
    QList<Swatch> pickedAgo(const QList<std::pair<ColorValue, qint64>>& colorsAndMinutes) {
        // Entries keep the caller's order, so the pairs are given newest first, with the smallest
        // number of minutes at the front.
        QList<Swatch> entries;
        for (const auto& [color, minutes] : colorsAndMinutes)
            entries.append(
                Swatch(QUuid::createUuid(), color, QString(), QString(), clock.now().addSecs(-60 * minutes)));
        // Flush before saving: a library write still pending could otherwise land after this one
        // and replace the history.
        library->flush();
        store->save(History(entries, 200));
        library->reloadFromStoreForTesting();
        testing::nextEventLoopPass();
        return library->history().entries;
    }
};

TEST_F(HistoryPageActionsTest, EmptyStateNamesTheHotKeyOrThePickButton) {
    // No hot key is passed as nullopt, and the text then points at the Pick button instead of a
    // key.
    EXPECT_EQ(HistoryPage::emptyDescription(std::nullopt),
              "Press the Pick button to grab a color from anywhere on screen.");
    // The option and command modifiers are expected to read as Alt and Ctrl.
    const KeyCombo optionCommandC{8, KeyCombo::option | KeyCombo::command};
    EXPECT_EQ(HistoryPage::emptyDescription(optionCommandC),
              "Press Ctrl+Alt+C to grab a color from anywhere on screen.");
    EXPECT_EQ(HistoryPage::subtitle(0), "0 colors");
    EXPECT_EQ(HistoryPage::subtitle(1), "1 colors");
}

TEST_F(HistoryPageActionsTest, GroupsByDayThenMonth) {
    // The LL matters: 33 days are 2,851,200,000 ms, more than a 32-bit int can hold.
    clock.advance(33LL * 24 * 3600 * 1000); // 5 March 2025, 09:30 UTC
    // Seen from 5 March, the three ages fall on 5 March, 4 March and 31 January, hence month 1
    // below.
    const auto picks =
        pickedAgo({{srgb8(1, 2, 3), 5}, {srgb8(4, 5, 6), 24 * 60}, {srgb8(7, 8, 9), 33 * 24 * 60}});
    const auto groups = HistoryPage::groupsForTesting(*library, clock.now());
    QStringList titles;
    for (const auto& group : groups)
        titles << group.title;
    // Fatal, because the lines below index the titles and groups.
    ASSERT_EQ(titles.size(), 3);
    EXPECT_EQ(titles[0], "Today");
    EXPECT_EQ(titles[1], "Yesterday");
    // Localised month and year; the core tests pin the wording.
    EXPECT_TRUE(titles[2].contains(QLocale().monthName(1)) ||
                titles[2].contains(QLocale().standaloneMonthName(1)))
        << titles[2].toStdString();
    EXPECT_EQ(groups[0].entries, QList{picks[0]});
    EXPECT_EQ(groups[2].entries, QList{picks[2]});
}

TEST_F(HistoryPageActionsTest, SaveAsPaletteIsOneStepOldestFirstAndOpensIt) {
    const auto newestFirst = picks({srgb8(10, 0, 0), srgb8(0, 10, 0), srgb8(0, 0, 10)});
    // A palette already holds the name: the new one gets the library's unique variant.
    library->addPalette(HistoryPage::savedPaletteName);
    testing::nextEventLoopPass();
    // Counted after the name-holding palette was added, so the undo below must remove the saved
    // palette and leave that one.
    const qsizetype before = library->palettes().size();

    const auto id = HistoryPage::saveAsPalette(*state, *model);
    ASSERT_TRUE(id);
    const auto saved = library->palette(*id);
    ASSERT_TRUE(saved);
    // The list names just the palette added beforehand. The saved one is in the library by now and
    // must not count as taken when its own name is worked out.
    EXPECT_EQ(saved->name, library->uniqueName("Recent picks", {"Recent picks"}));
    ASSERT_EQ(saved->swatches.size(), 3);
    // The order flips: swatch 0 is newestFirst[2], the oldest pick. Colours carry over, but ids
    // must be new so that a swatch and the pick it came from stay distinct.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(saved->swatches[i].color, newestFirst[2 - i].color);
        EXPECT_TRUE(saved->swatches[i].name.isEmpty());
        EXPECT_NE(saved->swatches[i].id, newestFirst[2 - i].id);
    }
    // The page asked from its own button goes once that button's handler has returned.
    EXPECT_TRUE(testing::waitUntil([&] { return model->route() == MainWindowRoute::palette(*id); }));
    EXPECT_EQ(library->history().entries, newestFirst);
    EXPECT_TRUE(soundsPlayed().isEmpty());

    EXPECT_EQ(undoName(), "Save Recent Picks as Palette");
    undo();
    EXPECT_FALSE(library->palette(*id));
    EXPECT_EQ(library->palettes().size(), before);
    EXPECT_EQ(library->history().entries, newestFirst);
}

TEST_F(HistoryPageActionsTest, SaveWithoutPicksDoesNothing) {
    const qsizetype before = library->palettes().size();
    EXPECT_FALSE(HistoryPage::saveAsPalette(*state, *model));
    EXPECT_EQ(library->palettes().size(), before);
}

TEST_F(HistoryPageActionsTest, CopyAllIsNewestFirstWithoutTrailingLineFeed) {
    settings.setShowHUD(true);
    settings.setDefaultFormatID(ColorFormat::hex().id);
    const auto newestFirst = picks({srgb8(10, 0, 0), srgb8(0, 10, 0)});
    EXPECT_EQ(HistoryPage::copyAllTitle(*state), "Copy all as " + ColorFormat::hex().name);
    HistoryPage::copyAll(*state);
    // Compared as a whole string, so a line feed after the last colour would fail the test.
    const QString expected = FormatRenderer::render(ColorFormat::hex().templateText, newestFirst[0].color) +
                             "\n" +
                             FormatRenderer::render(ColorFormat::hex().templateText, newestFirst[1].color);
    EXPECT_EQ(pasteboard.text(), expected);
    ASSERT_TRUE(hud());
    EXPECT_EQ(hud()->text, expected);
    // The text covers several colours, so the HUD shows no single one.
    EXPECT_EQ(hud()->color, std::nullopt);
}

TEST_F(HistoryPageActionsTest, ClearAsksFirstAndUndoBringsThePicksBack) {
    // With sounds on, the silence checked after Cancel comes from the cancelled action and not
    // from the setting.
    settings.setPlaySound(true);
    const auto newestFirst = picks({srgb8(10, 0, 0), srgb8(0, 10, 0)});
    testing::nextEventLoopPass();
    // Remembered instead of assumed empty, so the check holds whatever step is on top before the
    // clear.
    const QString stepBefore = library->undoManager().undoActionName();

    // nextButton is an index into the alert's buttons, {"Clear", "Cancel"}, so 1 cancels and 0
    // confirms.
    dialogs.nextButton = 1; // Cancel
    EXPECT_FALSE(HistoryPage::clear(*state));
    ASSERT_EQ(dialogs.alerts.size(), 1);
    EXPECT_EQ(dialogs.alerts[0].message, "Clear recent picks?");
    EXPECT_EQ(dialogs.alerts[0].informativeText,
              "All 2 recent picks will be removed. You can undo this with Ctrl+Z.");
    EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{"Clear", "Cancel"}));
    EXPECT_EQ(library->history().entries, newestFirst);
    EXPECT_EQ(undoName(), stepBefore);
    EXPECT_TRUE(soundsPlayed().isEmpty());

    dialogs.nextButton = 0; // Clear
    EXPECT_TRUE(HistoryPage::clear(*state));
    EXPECT_TRUE(library->history().entries.isEmpty());
    EXPECT_EQ(soundsPlayed(), QList{Sounds::Event::delete_});
    EXPECT_EQ(undoName(), "Clear Recent Picks");
    undo();
    EXPECT_EQ(library->history().entries, newestFirst);
}

} // namespace
} // namespace tessik
