// Selection over synthetic pages: clicks with and without modifiers, the
// marquee over tile frames, the arrow keys over a ragged grid, and the keys
// that act on the selection.

#include "Formats/FormatRenderer.h"
#include "MainWindow/Swatches/SwatchSelection.h"
#include "application/MainWindow/SwatchTestSupport.h"

#include <QKeyEvent>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// Runs the selection rules over a page of ten tiles and reads the results back from the window
// model, the current colour, the pasteboard and the library. The tests speak in tile positions,
// which the fixture's helpers turn into ids and back. Clicks, menu targets and arrow targets are
// mostly tried through static functions that get the page passed in. The marquee, the moves and
// the keys go through one selection object that SetUp has given its swatches and frames. A marquee
// runs as press, dragTo, release, and the selection already changes during the drag.
constexpr auto none = Qt::NoModifier;
constexpr auto ctrl = Qt::ControlModifier;
constexpr auto shift = Qt::ShiftModifier;

// Ten tiles of 50 points, 4 a row, 10 apart: rows of 4, 4 and a ragged 2.
//   0 1 2 3
//   4 5 6 7
//   8 9
class SelectionTest : public swatchtest::SwatchTest {
protected:
    QList<Swatch> tiles;
    QList<QUuid> ids;
    SwatchFrames frames;
    std::unique_ptr<SwatchSelection> selection;

    void SetUp() override {
        SwatchTest::SetUp();
        for (int i = 0; i < 10; ++i) {
            tiles.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i * 20, 100, 200), QString::number(i),
                                {}, clock.now()));
            ids.append(tiles.last().id);
            // Tile 6 is in column 2 of row 1, so it starts at x = 20 + 2 * 60 = 140 and y = 20 +
            // 60 = 80 and ends at 190 and 130. The points in the marquee cases are chosen against
            // these edges.
            frames.insert(ids.last(), QRectF(20 + (i % 4) * 60, 20 + (i / 4) * 60, 50, 50));
        }
        selection = std::make_unique<SwatchSelection>(*state, *model);
        selection->setSwatches(tiles, SwatchSource::palette(brand.id));
        selection->setFrames(frames);
    }
    void TearDown() override {
        // Built on *state and *model, so it goes before the base class tears down.
        selection.reset();
        SwatchTest::TearDown();
    }

    QSet<QUuid> at(QList<int> positions) const {
        QSet<QUuid> out;
        for (int p : positions)
            out.insert(ids[p]);
        return out;
    }
    // Writes to the model directly, so a test can start from states such as an anchor that is not
    // selected. The anchor is set last, so the one given here stands.
    void select(QList<int> positions, std::optional<int> anchor) {
        model->setSelectedSwatchIDs(at(positions));
        model->setSelectionAnchor(anchor ? std::optional(ids[*anchor]) : std::nullopt);
    }
    std::optional<int> anchor() const {
        const auto a = model->selectionAnchor();
        // An anchor that is not one of the ten tiles gives -1, which stays distinct from having no
        // anchor.
        return a ? std::optional(int(ids.indexOf(*a))) : std::nullopt;
    }
};

TEST_F(SelectionTest, ClickRules) {
    struct Case {
        const char* what;
        QList<int> before;
        std::optional<int> anchorBefore;
        int clicked;
        Qt::KeyboardModifiers modifiers;
        QList<int> after;
        std::optional<int> anchorAfter;
    };
    // Ctrl moves the anchor to the clicked tile even when it takes that tile out. Shift adds the
    // range between anchor and click to what was selected: with 9 selected and the anchor at 5, a
    // click on 2 adds 2 to 5 and keeps 9.
    const std::vector<Case> cases{
        {"plain replaces", {1, 2}, 1, 5, none, {5}, 5},
        {"ctrl adds and moves the anchor", {1}, 1, 5, ctrl, {1, 5}, 5},
        {"ctrl takes out", {1, 5}, 1, 5, ctrl, {1}, 5},
        {"ctrl wins over shift", {1, 5}, 1, 5, ctrl | shift, {1}, 5},
        {"shift ranges backwards, anchor stays", {9}, 5, 2, shift, {2, 3, 4, 5, 9}, 5},
        {"shift ranges forwards from the same anchor", {2, 3, 4, 5}, 5, 8, shift, {2, 3, 4, 5, 6, 7, 8}, 5},
        {"shift without anchor selects the tile alone", {3}, std::nullopt, 6, shift, {6}, 6},
    };
    for (const Case& c : cases) {
        select(c.before, c.anchorBefore);
        SwatchSelection::click(*model, ids[c.clicked], ids, c.modifiers);
        EXPECT_EQ(model->selectedSwatchIDs(), at(c.after)) << c.what;
        EXPECT_EQ(anchor(), c.anchorAfter) << c.what;
    }

    // An anchor that is not on this page counts as none.
    model->setSelectedSwatchIDs(at({1}));
    model->setSelectionAnchor(b1.id);
    SwatchSelection::click(*model, ids[4], ids, shift);
    EXPECT_EQ(model->selectedSwatchIDs(), at({4}));
    EXPECT_EQ(anchor(), 4);
}

TEST_F(SelectionTest, ClickAsksForTheInspectorUnlessItEmptiesTheSelection) {
    model->setInspectorShown(false);
    select({3}, 3);
    // Ctrl on the only selected tile leaves nothing selected, yet the anchor stays on that tile.
    SwatchSelection::click(*model, ids[3], ids, ctrl);
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());
    EXPECT_EQ(anchor(), 3);
    EXPECT_FALSE(model->inspectorShown());

    ColorValue seen;
    // The colour is read inside the handler, so the check fails both when no signal comes and when
    // it comes before the new colour is in place.
    QObject::connect(state.get(), &AppState::currentColorChanged, [&] { seen = state->currentColor(); });
    selection->clickTile(ids[7], none);
    EXPECT_TRUE(model->inspectorShown());
    EXPECT_EQ(seen, tiles[7].color);
}

TEST_F(SelectionTest, MenuTargetsFollowTheSelection) {
    select({7, 2, 5}, 7);
    const auto idsOf = [](const QList<Swatch>& list) {
        QList<QUuid> out;
        for (const Swatch& s : list)
            out.append(s.id);
        return out;
    };
    // The selection is a set without order, so the targets must take theirs from the page: 2, 5,
    // 7, however they were selected.
    EXPECT_EQ(idsOf(SwatchSelection::menuTargets(*model, tiles[5], tiles)), (QList{ids[2], ids[5], ids[7]}));
    EXPECT_EQ(idsOf(SwatchSelection::menuTargets(*model, tiles[4], tiles)), QList{ids[4]});
}

TEST_F(SelectionTest, Marquee) {
    struct Case {
        const char* what;
        QList<int> before;
        QPointF from, to;
        Qt::KeyboardModifiers modifiers;
        QList<int> after;
    };
    // In the first case x runs from 60 to 140: tiles 0 and 4 end at 70 and are hit, while tile 2
    // starts at exactly 140 and is not. The flat band has no height, and QRectF::intersects would
    // report no hit for it, yet it must select the row it crosses.
    const std::vector<Case> cases{
        {"covers a block, replacing", {9}, {60, 60}, {140, 100}, none, {0, 1, 4, 5}},
        {"drawn backwards", {9}, {140, 100}, {60, 60}, none, {0, 1, 4, 5}},
        {"shift keeps the earlier selection", {9}, {60, 60}, {140, 100}, shift, {0, 1, 4, 5, 9}},
        {"ctrl keeps it too", {9}, {60, 60}, {140, 100}, ctrl, {0, 1, 4, 5, 9}},
        {"in the gaps and below the ragged row: nothing", {2}, {135, 140}, {300, 190}, none, {}},
        {"a flat band across a row", {}, {0, 45}, {300, 45}, none, {0, 1, 2, 3}},
        {"touching an edge is no hit", {}, {70, 0}, {79, 19.5}, none, {}},
    };
    for (const Case& c : cases) {
        // The anchor is 0 in each case, also where tile 0 is not selected, to show that a marquee
        // leaves it alone.
        select(c.before, 0);
        selection->press(c.from);
        selection->dragTo(c.to, c.modifiers);
        EXPECT_EQ(model->selectedSwatchIDs(), at(c.after)) << c.what;
        ASSERT_TRUE(selection->marquee()) << c.what;
        selection->release();
        EXPECT_FALSE(selection->marquee());
        EXPECT_EQ(model->selectedSwatchIDs(), at(c.after)) << c.what << ": kept after release";
        EXPECT_EQ(anchor(), 0) << c.what;
    }
}

TEST_F(SelectionTest, MarqueeShrinksBackToItsBaseAndAShortPressIsAClick) {
    model->setInspectorShown(false);
    select({9}, 9);
    selection->press({5, 5});
    selection->dragTo({200, 30}, shift); // crosses 0 1 2
    EXPECT_EQ(model->selectedSwatchIDs(), at({0, 1, 2, 9}));
    // The hits are worked out again from the selection the drag began with, so 1 and 2 drop out
    // and 9 stays.
    selection->dragTo({60, 30}, none); // the modifier only counts at the start
    EXPECT_EQ(model->selectedSwatchIDs(), at({0, 9}));
    selection->release();
    EXPECT_FALSE(model->inspectorShown());

    // Less than 4 points is no marquee: the release clears like a click.
    selection->press({5, 5});
    // This is 2.5 points along each axis, about 3.5 in a straight line. Its Manhattan length would
    // be 5, already over the limit.
    selection->dragTo({7.5, 7.5}, none);
    EXPECT_FALSE(selection->marquee());
    EXPECT_EQ(model->selectedSwatchIDs(), at({0, 9}));
    selection->release();
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());
    EXPECT_EQ(anchor(), 9);

    // A tile without a frame is never hit.
    frames.remove(ids[0]);
    selection->setFrames(frames);
    selection->press({0, 0});
    // The rectangle covers the whole grid, which ends at 250 by 190, so only the lack of a frame
    // can leave tile 0 out.
    selection->dragTo({300, 300}, none);
    EXPECT_EQ(model->selectedSwatchIDs(), at({1, 2, 3, 4, 5, 6, 7, 8, 9}));
    selection->release();
}

TEST_F(SelectionTest, ArrowTargets) {
    using D = SwatchSelection::Direction;
    struct Case {
        const char* what;
        QList<int> selected;
        std::optional<int> anchor;
        D direction;
        std::optional<int> target;
    };
    // Left and right follow the page order, up and down the frames. Down from 7, whose centre is
    // at x = 225, the row below offers 8 at 45 and 9 at 105, so 9 is closest. With 6 and 2
    // selected and an anchor that is not, the start is 2, the first in page order, and right gives
    // 3.
    const std::vector<Case> cases{
        {"nothing selected, left: last", {}, std::nullopt, D::left, 9},
        {"nothing selected, up: last", {}, std::nullopt, D::up, 9},
        {"nothing selected, right: first", {}, std::nullopt, D::right, 0},
        {"nothing selected, down: first", {}, std::nullopt, D::down, 0},
        {"right", {5}, 5, D::right, 6},
        {"right from a row's end goes on in order", {3}, 3, D::right, 4},
        {"right at the last: nothing", {9}, 9, D::right, std::nullopt},
        {"left at the first: nothing", {0}, 0, D::left, std::nullopt},
        {"up in the top row: nothing", {2}, 2, D::up, std::nullopt},
        {"down in the bottom row: nothing", {9}, 9, D::down, std::nullopt},
        {"down", {1}, 1, D::down, 5},
        {"up", {9}, 9, D::up, 5},
        {"down into the ragged row, beyond its end: its closest tile", {7}, 7, D::down, 9},
        {"down from the row's middle", {6}, 6, D::down, 9},
        {"an anchor not selected is ignored: the first selected", {6, 2}, 4, D::right, 3},
        {"the anchor when it is selected", {2, 6}, 6, D::left, 5},
    };
    for (const Case& c : cases) {
        QSet<QUuid> selected;
        for (int p : c.selected)
            selected.insert(ids[p]);
        const auto target = SwatchSelection::moveTarget(
            c.direction, ids, selected, c.anchor ? std::optional(ids[*c.anchor]) : std::nullopt, frames);
        EXPECT_EQ(target ? std::optional(int(ids.indexOf(*target))) : std::nullopt, c.target) << c.what;
    }

    // Without a frame, up and down cannot start from a tile nor reach it;
    // left and right still do.
    SwatchFrames partial = frames;
    partial.remove(ids[5]);
    partial.remove(ids[2]);
    const QSet<QUuid> five{ids[5]};
    EXPECT_EQ(SwatchSelection::moveTarget(D::down, ids, five, ids[5], partial), std::nullopt);
    EXPECT_EQ(SwatchSelection::moveTarget(D::right, ids, five, ids[5], partial), ids[6]);
    // Tile 6 has its centre at x = 165, and 1 and 3 are both 60 away from it. The earlier one is
    // taken.
    EXPECT_EQ(SwatchSelection::moveTarget(D::up, ids, {ids[6]}, ids[6], partial), ids[1]); // 2 has no frame
    EXPECT_EQ(SwatchSelection::moveTarget(D::up, {}, {}, std::nullopt, frames), std::nullopt);
}

TEST_F(SelectionTest, ArrowsMoveTheSelectionAnchorAndColour) {
    model->setInspectorShown(false);
    selection->move(SwatchSelection::Direction::down, none);
    EXPECT_EQ(model->selectedSwatchIDs(), at({0}));
    EXPECT_EQ(anchor(), 0);
    EXPECT_EQ(state->currentColor(), tiles[0].color);

    // Unlike a shift click, a shift arrow adds just the tile it reaches and takes the anchor
    // along: 0 to 1, then down from 1 to 5.
    selection->move(SwatchSelection::Direction::right, shift);
    selection->move(SwatchSelection::Direction::down, shift);
    EXPECT_EQ(model->selectedSwatchIDs(), at({0, 1, 5}));
    EXPECT_EQ(anchor(), 5);
    selection->move(SwatchSelection::Direction::up, shift); // back over a selected tile: nothing removed
    EXPECT_EQ(model->selectedSwatchIDs(), at({0, 1, 5}));
    EXPECT_EQ(anchor(), 1);

    // Starts from the anchor at 1 and, without shift, replaces all three selected tiles with tile
    // 0.
    selection->move(SwatchSelection::Direction::left, none);
    EXPECT_EQ(model->selectedSwatchIDs(), at({0}));
    EXPECT_EQ(state->currentColor(), tiles[0].color);
    EXPECT_FALSE(model->inspectorShown());
}

TEST_F(SelectionTest, Keys) {
    const auto press = [&](int key, Qt::KeyboardModifiers modifiers = none) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        // The result tells whether the key was taken. The event goes straight to the selection, so
        // no widget or keyboard focus is needed.
        return selection->keyPress(event);
    };
    // With sounds switched on, an empty list of played sounds shows that nothing was copied, not
    // just that sound was off.
    settings.setPlaySound(true);

    // Nothing selected: Return is passed on, Delete and Copy do nothing.
    pasteboard.setText("before");
    EXPECT_FALSE(press(Qt::Key_Return));
    press(Qt::Key_C, ctrl);
    press(Qt::Key_Delete);
    EXPECT_EQ(pasteboard.text(), "before");
    EXPECT_TRUE(soundsPlayed().isEmpty());

    select({4, 2}, 4);
    const QString format = library->format(settings.defaultFormatID()).templateText;
    EXPECT_TRUE(press(Qt::Key_Return));
    // Copied in page order, 2 before 4, one per line and with no line break at the end.
    EXPECT_EQ(pasteboard.text(), FormatRenderer::render(format, tiles[2].color) + "\n" +
                                     FormatRenderer::render(format, tiles[4].color));
    pasteboard.setText("before");
    EXPECT_TRUE(press(Qt::Key_C, ctrl));
    EXPECT_NE(pasteboard.text(), "before");

    EXPECT_TRUE(press(Qt::Key_Escape));
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());
    EXPECT_EQ(anchor(), 4);

    EXPECT_TRUE(press(Qt::Key_A, ctrl));
    EXPECT_EQ(model->selectedSwatchIDs().size(), 10);
    EXPECT_EQ(anchor(), 4);

    // Goes on from the anchor at 4, which Escape and Ctrl+A both left in place. Had it been lost,
    // the move would start from the first selected tile and end at 1.
    EXPECT_TRUE(press(Qt::Key_Right, shift));
    EXPECT_EQ(anchor(), 5);
    EXPECT_FALSE(press(Qt::Key_Q));
}

TEST_F(SelectionTest, DeleteKeyDeletesTheSelectionAsOneStep) {
    // The page mixes swatches while its source names only brand; the checks below look in both
    // brand and light.
    selection->setSwatches({b1, b2, b3, l1}, SwatchSource::palette(brand.id));
    model->setSelectedSwatchIDs({b1.id, l1.id});
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, none);
    EXPECT_TRUE(selection->keyPress(del));
    EXPECT_EQ(current(brand).swatches.size(), 2);
    EXPECT_EQ(current(light).swatches.size(), 1);
    EXPECT_TRUE(model->selectedSwatchIDs().isEmpty());
    // One undo name counts both swatches, so the deletion is a single step even across palettes.
    EXPECT_EQ(undoName(), "Delete 2 Colors");
}

} // namespace
} // namespace tessik
