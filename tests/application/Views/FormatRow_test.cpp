/*
 * Checks a row that copies a colour in one format when clicked, and the menu item that runs a
 * handler. A copy goes to the pasteboard, is recorded in the app state, plays a sound if the
 * settings allow it, and marks the row as copied until a delayed reset. The fixture ties that
 * delay to the manual clock, so advancing the clock is what fires it.
 */
#include "Views/AfterDelay.h"
#include "Views/FormatRow.h"
#include "Views/MenuAction.h"

#include "Views/ManualAfterDelay.h"
#include "application/State/AppStateTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace tessik {
namespace {

class FormatRowTest : public appstatetest::AppStateTest {
protected:
    ManualAfterDelay delays{clock};
    const ColorValue coral = ColorValue::sRGB8(255, 127, 80);
    const ColorFormat rgb = *ColorFormat::builtIn(QStringLiteral("css-rgb"));

    void SetUp() override {
        AppStateTest::SetUp();
        AfterDelay::setSharedForTesting(&delays);
        settings.setPlaySound(true);
    }
    void TearDown() override {
        // The shared pointer must be cleared here: delays is a member of the fixture and is
        // destroyed after TearDown, and a later test would otherwise reach a dead object.
        AfterDelay::setSharedForTesting(nullptr);
        AppStateTest::TearDown();
    }
};

TEST_F(FormatRowTest, AClickPutsTheValueOnTheClipboardRecordsItAndPlaysTheCopySound) {
    AppState& state = makeState();
    // This test goes through the desktop clipboard itself, and gives it back.
    Pasteboard::setSharedForTesting(nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Only text is saved and put back; other content on the clipboard is not kept.
    const QString before = clipboard->text();

    FormatRow row(state, rgb, coral, 80);
    row.resize(320, 30);
    row.show();
    QTest::mouseClick(&row, Qt::LeftButton);

    const QString value = rgb.render(coral);
    EXPECT_EQ(clipboard->text(), value);
    EXPECT_EQ(state.lastCopiedForTesting(), value);
    EXPECT_EQ(state.lastCopiedColorForTesting(), coral);
    EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::copy});
    EXPECT_EQ(hudShows(), 0);
    EXPECT_EQ(row.toolTip(), QStringLiteral("Copy ") + rgb.name);

    clipboard->setText(before);
}

TEST_F(FormatRowTest, CopiedShowsUntilOneSecondAfterTheFirstClick) {
    AppState& state = makeState();
    FormatRow row(state, rgb, coral, 80);
    row.copy();
    EXPECT_TRUE(row.copiedForTesting().value());
    clock.advance(500);
    row.copy();
    clock.advance(499);
    EXPECT_TRUE(row.copiedForTesting().value());
    clock.advance(1);
    // This is 1000 ms after the first click but only 500 ms after the second, which neither
    // extends nor restarts the time.
    EXPECT_FALSE(row.copiedForTesting().value()); // the first click's reset is not cancelled
    // Now at 1600 ms, past the second click's own reset at 1500 ms, which finds the mark already
    // off.
    clock.advance(600);
    EXPECT_FALSE(row.copiedForTesting().value());
    EXPECT_EQ(pasteboard.writes, 2);
}

TEST_F(FormatRowTest, WithSoundsOffACopyIsSilentButStillRecorded) {
    settings.setPlaySound(false);
    AppState& state = makeState();
    FormatRow row(state, rgb, coral, 80);
    row.copy();
    EXPECT_TRUE(Sounds::shared().played.isEmpty());
    EXPECT_EQ(state.lastCopiedForTesting(), rgb.render(coral));
    EXPECT_EQ(pasteboard.contents, rgb.render(coral));
}

TEST_F(FormatRowTest, AResetAfterTheRowIsGoneChangesNothing) {
    AppState& state = makeState();
    auto* row = new FormatRow(state, rgb, coral, 80);
    row->copy();
    // The reset is still pending when the row goes, so its callback has to notice that the row no
    // longer exists.
    delete row;
    clock.advance(1000); // must not touch the deleted row
    SUCCEED();
}

TEST(MenuActionTest, ChoosingTheItemRunsItsHandlerOnceEvenWithoutATitle) {
    for (const QString& title : {QStringLiteral("Copy as Hex"), QString()}) {
        int runs = 0;
        MenuAction item(title, [&] { ++runs; });
        EXPECT_TRUE(item.isEnabled());
        EXPECT_TRUE(item.shortcut().isEmpty());
        item.trigger();
        EXPECT_EQ(runs, 1);
    }
}

} // namespace
} // namespace tessik
