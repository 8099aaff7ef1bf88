// The recent-picks page on screen: day groups, list below 440 points, the
// empty state, the toolbar, and the inspector column for one or several
// selected picks.

#include "MainWindow/ColorPreview.h"
#include "MainWindow/History/HistoryInspector.h"
#include "MainWindow/History/HistoryView.h"
#include "MainWindow/Inspector/MultiSelectionInspector.h"
#include "MainWindow/InspectorPane.h"
#include "MainWindow/Palette/SwatchList.h"
#include "MainWindow/Swatches/SwatchDrag.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "Views/SwatchTile.h"
#include "application/MainWindow/SwatchTestSupport.h"
#include "support/Artifacts.h"

#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using appstatetest::srgb8;
using swatchtest::item;
using testing::artifactPath;

// Shows the real page and inspector in windows and drives them with clicks, keys and menu actions,
// then checks the widgets against the library, the model and the undo stack. Most tests start from
// one history of four picks over three days, loaded through the store, and a page that reads the
// same test clock, so the day groups are predictable. Two later tests change the history under an
// open page: one compares it with a newly opened page, the other compares screen pixels and the
// repainted area with a complete paint. Steps the page finishes later are waited for instead of
// checked at once.
class HistoryViewTest : public swatchtest::SwatchTest {
protected:
    // A pick last month, one yesterday and two today (a P3 one newest), as
    // the store holds them; the history, newest first.
    QList<Swatch> spanningPicks() {
        clock.advance(33LL * 24 * 3600 * 1000); // 5 March 2025, 09:30 UTC
        const QDateTime now = clock.now();
        // Ages count back from the advanced clock: 33 * 24 * 60 minutes before 5 March is 31
        // January, so the oldest pick gets a month group, not a day group.
        const auto pick = [&](const ColorValue& color, qint64 minutesAgo) {
            return Swatch(QUuid::createUuid(), color, QString(), QString(), now.addSecs(-60 * minutesAgo));
        };
        History history({pick(ColorValue(0.8, 0.05, 0.15, 1, ColorProfile::displayP3), 5),
                         pick(srgb8(40, 170, 90), 60), pick(srgb8(230, 120, 20), 24 * 60),
                         pick(srgb8(30, 90, 200), 33 * 24 * 60)},
                        200);
        // The order matters: flush what the library still holds, save over it, then reload. A
        // write left pending could replace the saved history.
        library->flush();
        store->save(history);
        library->reloadFromStoreForTesting();
        testing::nextEventLoopPass();
        // Taken from the library after the reload, so tests compare with what it really holds and
        // not with the list built here.
        return library->history().entries;
    }
    // Clicks go to the viewport, which receives a scroll area's mouse events, at the centre of the
    // tile's rectangle in viewport coordinates. The ASSERT leaves just this helper, so a test
    // carries on after a missing tile, though it is marked failed.
    static void clickPick(HistoryView& view, const QUuid& id, Qt::KeyboardModifiers modifiers = {}) {
        const auto tile = view.gridForTesting()->tileInViewportForTesting(id);
        ASSERT_TRUE(tile);
        QTest::mouseClick(view.gridForTesting()->viewport(), Qt::LeftButton, modifiers,
                          tile->center().toPoint());
    }
    // Width is the caller's choice because it decides between grid and list. The page gets the
    // fixture's clock, so "Today" means the test's day. The exposure check is an EXPECT because
    // gtest's fatal asserts can't be used in a function that returns a value.
    std::unique_ptr<HistoryView> page(int width) {
        auto view = std::make_unique<HistoryView>(*state, *model, nullptr, &clock);
        view->resize(width, 520);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
};

TEST_F(HistoryViewTest, GroupsPicksByDayInTheGridAndListsThemWhenNarrow) {
    const auto picks = spanningPicks();
    auto view = page(900);
    EXPECT_FALSE(view->showsListForTesting());
    ASSERT_EQ(view->groupTitlesForTesting().size(), 3);
    EXPECT_EQ(view->groupTitlesForTesting()[0], "Today");
    EXPECT_EQ(view->groupTitlesForTesting()[1], "Yesterday");
    // Taken from the history's own grouping, since the wording of a month title depends on the
    // locale.
    EXPECT_EQ(view->groupTitlesForTesting()[2], library->history().grouped(clock.now())[2].title);
    QList<Swatch> shown;
    // Joining the sections in display order shows that grouping neither drops a pick nor disturbs
    // the newest-first order.
    for (const SwatchGridSection& section : view->gridForTesting()->sections())
        shown += section.swatches.toList();
    ASSERT_EQ(shown.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(shown[i].color, picks[i].color);
    EXPECT_EQ(view->subtitleLabelForTesting()->text(), "4 colors");
    EXPECT_TRUE(view->saveButtonForTesting()->isEnabled());

    // Click the newest: it is selected and becomes the current colour.
    clickPick(*view, picks[0].id);
    EXPECT_EQ(model->selectedSwatchIDs(), QSet{picks[0].id});
    EXPECT_EQ(state->currentColor(), picks[0].color);
    view->grab().save(artifactPath("history-grid.png"));

    model->setSelectedSwatchIDs({});
    // 430 is just under the 440-point limit. The switch to the list is waited for, as it need not
    // happen within the resize call.
    view->resize(430, 520);
    EXPECT_TRUE(testing::waitUntil([&] { return view->showsListForTesting(); }));
    SwatchList* list = view->listForTesting();
    QStringList headers;
    // headerAt gives a title for header rows and nothing for the rest, so this collects the three
    // group titles from among the four picks.
    for (int row = 0; row < list->count(); ++row)
        if (const auto title = list->headerAt(row)) headers << *title;
    EXPECT_EQ(headers.size(), 3) << headers.join(", ").toStdString();
    // Nearest CSS names stand in for the (empty) names.
    ASSERT_TRUE(list->rowTextAt(list->rowOf(picks[0].id)));
    EXPECT_FALSE(list->rowTextAt(list->rowOf(picks[0].id))->name.isEmpty());
    view->grab().save(artifactPath("history-list.png"));
}

TEST_F(HistoryViewTest, EmptyPageNamesTheHotKeyAndDisablesTheToolbar) {
    // Set before the page opens, then removed at the end while it is still open: the text has to
    // follow the setting live, not just read it on construction.
    settings.setPickHotKey(KeyCombo{8, KeyCombo::option | KeyCombo::command});
    auto view = page(700);
    EXPECT_TRUE(view->showsEmptyStateForTesting());
    EXPECT_EQ(view->emptyTextForTesting()->text(),
              "Press Ctrl+Alt+C to grab a color from anywhere on screen.");
    EXPECT_FALSE(view->saveButtonForTesting()->isEnabled());
    EXPECT_FALSE(view->moreButtonForTesting()->isEnabled());
    view->grab().save(artifactPath("history-empty.png"));
    settings.setPickHotKey(std::nullopt);
    EXPECT_EQ(view->emptyTextForTesting()->text(),
              "Press the Pick button to grab a color from anywhere on screen.");
}

TEST_F(HistoryViewTest, ToolbarSavesOnePaletteAndClearAsksFirst) {
    const auto picks = spanningPicks();
    auto view = page(900);
    const qsizetype before = library->palettes().size();
    view->saveButtonForTesting()->click();
    // The palette exists as soon as the click returns, while the route changes later and is waited
    // for below.
    ASSERT_EQ(library->palettes().size(), before + 1);
    const Palette saved = library->palettes().last();
    EXPECT_EQ(saved.swatches.size(), picks.size());
    EXPECT_TRUE(testing::waitUntil([&] { return model->route() == MainWindowRoute::palette(saved.id); }));
    EXPECT_EQ(undoName(), "Save Recent Picks as Palette");
    undo();
    EXPECT_EQ(library->palettes().size(), before);

    // The menu is never really opened, so the signal an opening would send is emitted by hand
    // before its entry is looked up.
    emit view->moreMenuForTesting()->aboutToShow();
    QAction* clear = item(*view->moreMenuForTesting(), "Clear recent picks…");
    ASSERT_TRUE(clear);
    dialogs.nextButton = 1;
    // The question may come after trigger() returns, so the recorded alert is waited for. Button 1
    // is Cancel, and the picks must still be there afterwards.
    clear->trigger();
    EXPECT_TRUE(testing::waitUntil([&] { return dialogs.alerts.size() == 1; }));
    EXPECT_FALSE(view->showsEmptyStateForTesting());
    dialogs.nextButton = 0;
    clear->trigger();
    EXPECT_TRUE(testing::waitUntil([&] { return view->showsEmptyStateForTesting(); }));
    EXPECT_EQ(undoName(), "Clear Recent Picks");
    undo();
    // The page was showing its empty state, and the undo alone must bring the picks back into
    // view.
    EXPECT_TRUE(testing::waitUntil([&] { return !view->showsEmptyStateForTesting(); }));
}

TEST_F(HistoryViewTest, InspectorShowsOnePickOrTheMultiSelection) {
    const auto picks = spanningPicks();
    // The pane is built with the history route already set, so a selected id is looked up as a
    // pick.
    model->setRoute(MainWindowRoute::history());
    InspectorPane pane(*state, *model);
    pane.resize(340, 700);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));

    model->setSelectedSwatchIDs({picks[0].id});
    // Found straight after the selection change, with no wait: the pane has to swap its content at
    // once.
    auto* one = pane.findChild<HistoryInspector*>();
    ASSERT_TRUE(one);
    EXPECT_EQ(one->hexLabelForTesting()->text(),
              "#" + picks[0].color.hex()); // lower case, unlike the tile caption
    EXPECT_EQ(one->hexLabelForTesting()->text(), one->hexLabelForTesting()->text().toLower());
    EXPECT_EQ(ProfileBadge::textFor(picks[0].color.source), "Display P3");
    EXPECT_FALSE(one->badgeForTesting()->text().isEmpty());
    EXPECT_TRUE(testing::waitUntil([&] { return one->hexLabelForTesting()->isVisible(); }));
    QTest::qWait(30); // let the column lay out before the picture
    pane.grab().save(artifactPath("history-inspector.png"));
    model->setSelectedSwatchIDs({picks[1].id});
    // Looked up again instead of reusing the earlier pointer, which may be gone if the pane built
    // a new inspector for the new selection.
    auto* srgb = pane.findChild<HistoryInspector*>();
    ASSERT_TRUE(srgb);
    // An sRGB pick leaves the badge empty, whereas the Display P3 one above had to fill it.
    EXPECT_TRUE(srgb->badgeForTesting()->text().isEmpty());

    model->setSelectedSwatchIDs({picks[0].id, picks[1].id, picks[2].id});
    auto* many = pane.findChild<MultiSelectionInspector*>();
    ASSERT_TRUE(many);
    EXPECT_EQ(many->countLabelForTesting()->text(), "3 colors selected");
    EXPECT_EQ(many->tilesForTesting().size(), 3);
    // A null pointer: picks belong to no palette, so there is no move menu here.
    EXPECT_FALSE(many->movePullDownForTesting());
    EXPECT_EQ(many->deleteButtonForTesting()->text(), "Remove from recent picks…");
    EXPECT_TRUE(testing::waitUntil([&] { return many->countLabelForTesting()->isVisible(); }));
    QTest::qWait(30);
    pane.grab().save(artifactPath("history-multi-selection.png"));

    many->deleteButtonForTesting()->click();
    // Three of the four picks go, in one undo step. The inspector for several swatches must then
    // disappear, as the swatches it showed no longer exist.
    EXPECT_TRUE(testing::waitUntil([&] { return library->history().entries.size() == 1; }));
    EXPECT_EQ(undoName(), "Remove 3 Picks");
    EXPECT_FALSE(pane.findChild<MultiSelectionInspector*>());
    undo();
    // Compares the whole list, so the picks must return to their old positions as well.
    EXPECT_EQ(library->history().entries, picks);
}

// The grid of picks is the palette pages' grid: the selection keys, the
// marquee and clicks on empty space, Select All and Copy from the Edit menu,
// and picks dragged out carry no palette of their own.
TEST_F(HistoryViewTest, GridSelectsDeletesAndDragsLikeAPalettePage) {
    const auto picks = spanningPicks();
    auto view = page(900);
    SwatchGrid* grid = view->gridForTesting();
    clickPick(*view, picks[0].id);
    // Picks 0 and 2 are not neighbours, so the undo further down has to put each back in its own
    // place and not simply at the front.
    clickPick(*view, picks[2].id, Qt::ControlModifier);
    EXPECT_EQ(model->selectedSwatchIDs(), (QSet{picks[0].id, picks[2].id}));
    // Keys are sent to the grid itself, while mouse events go to its viewport.
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(library->history().entries.size(), 2);
    EXPECT_EQ(undoName(), "Remove 2 Picks");
    undo();
    ASSERT_EQ(library->history().entries, picks);

    // Called by name through Qt's meta-object system. The result of the call is not looked at; a
    // missing method would show up in the selection check that follows.
    QMetaObject::invokeMethod(grid, "selectAll");
    EXPECT_EQ(model->selectedSwatchIDs().size(), 4);
    QTest::keyClick(grid, Qt::Key_Escape);
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());

    // Gives Copy something to copy and leaves a selection for the click on empty space to clear.
    clickPick(*view, picks[1].id);
    QMetaObject::invokeMethod(grid, "copy");
    EXPECT_TRUE(testing::waitUntil([&] { return !pasteboard.text().isEmpty(); }));
    // A click on the empty space right of the last tile clears.
    const QRectF last = *grid->tileInViewportForTesting(picks[3].id);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      QPoint(grid->viewport()->width() - 4, int(last.center().y())));
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());

    // The marquee over the first day's tiles.
    const QRectF first = *grid->tileInViewportForTesting(picks[0].id);
    const QRectF second = *grid->tileInViewportForTesting(picks[1].id);
    // Starts 6 pixels up and left of the first tile, outside it, so that the press begins a
    // marquee and not a click or drag on a tile. It ends at the centre of the second tile, which
    // must be caught although the band covers it only in part.
    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, (first.topLeft() - QPointF(6, 6)).toPoint());
    // Built by hand so that the left button counts as held during the move. The button that caused
    // the event is NoButton, as Qt expects of a move.
    QMouseEvent move(QEvent::MouseMove, second.center(), grid->viewport()->mapToGlobal(second.center()),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid->viewport(), &move);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, second.center().toPoint());
    EXPECT_EQ(model->selectedSwatchIDs(), (QSet{picks[0].id, picks[1].id}));
    grid->grab().save(artifactPath("history-grid-marquee.png"));
}

// The page follows picks, removals and their undo change by change; what it
// shows must be what a page opened afresh shows.
TEST_F(HistoryViewTest, PicksRemovalsAndUndoLeaveThePageAsAFreshOneShowsIt) {
    const auto picks = spanningPicks();
    auto view = page(900);
    // Turns the sections into one string each, made of title, detail and ids, so that a mismatch
    // prints readably.
    const auto described = [](const HistoryView& page) {
        QStringList out;
        for (const SwatchGridSection& section : page.gridForTesting()->sections()) {
            QStringList ids;
            for (const Swatch& swatch : section.swatches)
                ids << swatch.id.toString() + swatch.name;
            out << section.title.value_or(QString()) + " (" + section.detail + "): " + ids.join(' ');
        }
        return out;
    };
    // Opens a second page on the same state, model and clock. It needs the size of the page under
    // test, 900 by 520, since tile frames depend on the width. The EXPECTs print what differs, and
    // the returned bool lets the caller's ASSERT stop the test. Frames are not part of that bool,
    // so a difference in them alone is recorded without stopping.
    const auto matchesAFreshPage = [&] {
        HistoryView fresh(*state, *model, nullptr, &clock);
        fresh.resize(900, 520);
        fresh.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&fresh));
        EXPECT_EQ(described(*view), described(fresh));
        EXPECT_EQ(view->gridForTesting()->frames(), fresh.gridForTesting()->frames());
        return described(*view) == described(fresh);
    };

    for (int i = 0; i < 5; ++i) {
        // Moves on a second before each pick so that their times differ and the order is settled.
        clock.advance(1000);
        library->recordPick(srgb8(10 * i, 20, 30));
    }
    // This was yesterday's sole pick, so that group vanishes too. Today and January remain, which
    // is why removing January's pick below leaves one group and undoing it gives two.
    library->recordPick(picks[2].color); // picked again: it moves up from yesterday
    ASSERT_TRUE(matchesAFreshPage());
    ASSERT_EQ(view->groupTitlesForTesting().first(), "Today");

    library->removeFromHistory(picks[3].id); // last month's only pick: its group goes
    ASSERT_TRUE(matchesAFreshPage());
    EXPECT_EQ(view->groupTitlesForTesting().size(), 1);
    undo();
    ASSERT_TRUE(matchesAFreshPage());
    EXPECT_EQ(view->groupTitlesForTesting().size(), 2);
    // Changes a name and nothing else, so the page must redraw a tile that neither moves nor
    // changes its id.
    library->nameLatestHistoryEntry(picks[2].color, "Again");
    ASSERT_TRUE(matchesAFreshPage());
    // A tile put in lands where a click finds it.
    clickPick(*view, library->history().entries[1].id);
    EXPECT_EQ(model->selectedSwatchIDs(), QSet{library->history().entries[1].id});
    view->grab().save(artifactPath("history-grid-after-edits.png"));
}

} // namespace
} // namespace tessik

namespace tessik {
namespace {

// Counts a widget's paints and keeps the last one's rectangle.
struct PaintSpy : QObject {
    // Qt runs the filter installed last first, so the spy sees the viewport's paints before the
    // scroll area handles them.
    explicit PaintSpy(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            // The filter runs before the widget paints, so a higher count means a paint has begun,
            // not that its pixels are on screen.
            ++count;
            // One rectangle around the whole dirty region: if a lower day were repainted too, the
            // bottom edge would move down with it.
            last = static_cast<QPaintEvent*>(event)->region().boundingRect();
        }
        // Returning false lets the event go on to the widget. Returning true would stop the
        // painting being tested.
        return false;
    }
    int count = 0;
    QRect last;
};

// What the window shows of a widget: the display's own pixels, not a fresh paint.
QImage onScreen(QWidget& widget) {
    // grabWindow counts from the window's corner, so the widget's origin is mapped there first.
    const QPoint at = widget.mapTo(widget.window(), QPoint());
    // Both pictures the test compares are converted to RGB32, so a difference between them is one
    // of pixels and not of image format.
    return widget.window()
        ->screen()
        ->grabWindow(widget.window()->winId(), at.x(), at.y(), widget.width(), widget.height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// A pick repaints the day it went into, not the days below that kept their
// place, and what the screen then shows is what a whole repaint paints.
TEST_F(HistoryViewTest, APickRepaintsItsDayAndTheScreenMatchesAWholePaint) {
    // Advances the test clock by its distance from the real time, before any age is counted from
    // it.
    clock.advance(QDateTime::currentMSecsSinceEpoch() - clock.now().toMSecsSinceEpoch());
    const QDateTime now = clock.now();
    QList<Swatch> entries;
    // Ages grow with i, so the list is newest first. Picks 0 to 4 are 1 to 5 minutes old. Pick 5
    // is 1440 + 5 minutes old, pick 8 is 2 * 1440 + 8, and the last, 39, is 12 * 1440 + 39. That
    // makes three a day for eleven days and two on the twelfth.
    for (int i = 0; i < 40; ++i) {
        // Five today, then a few a day back over two weeks.
        const qint64 minutes = i < 5 ? i + 1 : 24 * 60 * (1 + (i - 5) / 3) + i;
        // The multipliers give neighbouring tiles clearly different colours, so a tile drawn in
        // the wrong place shows up in the pixel comparison.
        entries.append(Swatch(QUuid::createUuid(), srgb8((i * 53) % 256, (i * 29) % 256, 140), QString(),
                              QString(), now.addSecs(-60 * minutes)));
    }
    library->flush();
    store->save(History(entries, 200));
    library->reloadFromStoreForTesting();
    testing::nextEventLoopPass();
    auto view = page(900);
    SwatchGrid* grid = view->gridForTesting();
    ASSERT_FALSE(view->showsListForTesting());
    // More than six columns, so today's five picks and the one to come fit in a single row. A
    // second row would push the days below down and force them to repaint.
    ASSERT_GT(grid->gridLayoutForTesting().sections()[0].columns, 6);
    QWidget* viewport = grid->viewport();
    PaintSpy paints(viewport);
    // Twice: the second paint draws the cells from their kept pictures.
    viewport->repaint();
    viewport->repaint();
    testing::nextEventLoopPass();
    const QImage before = onScreen(*viewport);
    before.save(artifactPath("history-pick-before.png"));

    // Noted before the pick, because the repaint comes through the event loop and has to be told
    // apart from the earlier ones.
    const int paintsBefore = paints.count;
    library->recordPick(srgb8(250, 200, 10));
    ASSERT_TRUE(QTest::qWaitFor([&] { return paints.count > paintsBefore; }));
    // Lets one more pass of the event loop run after the paint before the screen is read.
    testing::nextEventLoopPass();
    // Copied before the grab() further down, which paints the whole viewport and so overwrites the
    // spy's last rectangle.
    const QRect repainted = paints.last;
    const QImage after = onScreen(*viewport);
    after.save(artifactPath("history-pick-after.png"));
    const QImage whole = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    whole.save(artifactPath("history-pick-whole-paint.png"));
    EXPECT_EQ(after, whole);
    // Guards the check above: without it, a picture that never changed could go unnoticed.
    EXPECT_NE(after, before);

    // Today's day kept its one row: the days below were left alone.
    const auto& today = grid->gridLayoutForTesting().sections()[0];
    EXPECT_EQ(grid->sections()[0].swatches.size(), 6);
    // The grid has not been scrolled, so paint and layout coordinates share one origin. The
    // repaint may reach into the gap under today's tiles but must end before the next day begins.
    EXPECT_LT(repainted.bottom(), today.grid.bottom() + SwatchGridLayout::sectionSpacing);
}

} // namespace
} // namespace tessik
