// Named undo transactions: nesting, coalescing, exact restore, file effects.
#include "LibraryTestSupport.h"

#include <stdexcept>

using namespace tessik;
using namespace tessik::testing;

namespace {

// Recolours one swatch, then lets the event loop turn. Without that turn several calls would count
// as one user action, and the tests could not tell folding by run from grouping within a single
// action.
void setRed(Library& lib, const Swatch& s, const Palette& p, int red) {
    lib.updateSwatch(s.id, p.id, "Edit Color", [red](Swatch& x) { x.color = rgb(red, 0, 0); });
    tessik::testing::nextEventLoopPass(); // each edit is a user action of its own
}

// Looks the swatch up afresh, because the Swatch values the tests hold are copies from the moment
// of creation and never show later edits. The palette must exist, as the lookup is dereferenced
// directly; a missing swatch gives a default one.
Swatch swatchIn(const Library& lib, const QUuid& palette, const QUuid& swatch) {
    const auto found = lib.palette(palette);
    for (const Swatch& s : found->swatches)
        if (s.id == swatch) return s;
    return {};
}

} // namespace

// The outer transaction takes in two plain edits and an inner transaction, and hands back what its
// body returns. One undo must therefore empty the list, "Inner" included.
TEST_F(LibraryTest, NestedTransactionsFormOneStepUnderTheOuterName) {
    Library& lib = open();
    const int result = lib.transaction("Save Design System", [&] {
        const Palette p = lib.addPalette("System");
        lib.addSwatch(rgb(1, 2, 3), "a", p.id);
        // This name and key must both give way to the outer transaction; were the name to win, the
        // undo title checked below would differ.
        lib.transaction("New Palette", std::optional<QString>("ignored"), [&] { lib.addPalette("Inner"); });
        return 42;
    });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), 1);
    EXPECT_EQ(lib.undoManager().undoMenuItemTitle(), "Undo Save Design System");
    lib.undoManager().undo();
    EXPECT_TRUE(lib.palettes().isEmpty());
}

// An exception reaches the caller but does not roll the work back: what was done before the throw
// stays as an undoable step. Were the transaction left open, "Next" would be swallowed as a nested
// part of "Broken".
TEST_F(LibraryTest, AThrowingBodyStillClosesItsTransaction) {
    Library& lib = open();
    EXPECT_THROW(lib.transaction("Broken",
                                 [&] {
                                     lib.addPalette("Half done");
                                     throw std::runtime_error("midway");
                                 }),
                 std::runtime_error);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Broken");
    tessik::testing::nextEventLoopPass();
    // The next transaction is outermost again: it has its own name and step.
    lib.addPalette("Next");
    EXPECT_EQ(lib.undoManager().undoActionName(), "New Palette");
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), 2);
    lib.undoManager().undo();
    // The second undo takes back "Half done", which shows that the interrupted step recorded its
    // change as well as its name.
    lib.undoManager().undo();
    EXPECT_TRUE(lib.palettes().isEmpty());
}

// The gap is measured from the previous edit and not from the start of the run, so a run may last
// far longer than a second as long as no single pause reaches one.
TEST_F(LibraryTest, EditsOfOneSwatchFoldWhileTheGapsStayUnderOneSecond) {
    Library& lib = open();
    const Palette p = lib.addPalette("P");
    const Swatch s = lib.addSwatch(rgb(1, 0, 0), "s", p.id);
    tessik::testing::nextEventLoopPass();
    // Counting from here keeps the checks independent of how many steps the set-up above formed.
    const qsizetype base = lib.undoManager().undoCountForTesting();

    for (int i = 0; i < 10; ++i) { // every 0.5 s for 5 s
        clock.advance(500);
        setRed(lib, s, p, 10 + i);
    }
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 1);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Edit Color");
    clock.advance(1000); // a gap of a full second starts a new step
    setRed(lib, s, p, 99);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 2);

    lib.undoManager().undo();
    // The last folded edit had i = 9, so red was 10 + 9 = 19. Undoing the late edit (99) lands
    // there, and undoing the whole run goes back to the 1 the swatch was created with.
    EXPECT_EQ(swatchIn(lib, p.id, s.id).color, rgb(19, 0, 0));
    lib.undoManager().undo();
    EXPECT_EQ(swatchIn(lib, p.id, s.id).color, rgb(1, 0, 0));
}

// The clock never moves here, so a pause cannot be what ends a run: each new step comes from a
// change of swatch, a step without a key, or an undo.
TEST_F(LibraryTest, RunsOfEditsEndAtOtherKeysKeylessStepsAndUndo) {
    Library& lib = open();
    const Palette p = lib.addPalette("P");
    const Swatch a = lib.addSwatch(rgb(1, 0, 0), "a", p.id);
    const Swatch b = lib.addSwatch(rgb(2, 0, 0), "b", p.id);
    tessik::testing::nextEventLoopPass();
    const qsizetype base = lib.undoManager().undoCountForTesting();

    setRed(lib, a, p, 10);
    setRed(lib, b, p, 20); // another swatch: a step of its own
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 2);

    // Swatch a again, but b was edited in between, so this does not rejoin the first run. Steps so
    // far: a 10, b 20, a 11; the rename and a 12 then make five.
    setRed(lib, a, p, 11);
    lib.updatePalette(p.id, "Rename Palette", std::nullopt, [](Palette& x) { x.name = "Q"; });
    tessik::testing::nextEventLoopPass();
    setRed(lib, a, p, 12); // the keyless step ended the run
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 5);

    // A transaction that changes nothing keeps the run going.
    lib.transaction("Nothing", [] {});
    tessik::testing::nextEventLoopPass();
    setRed(lib, a, p, 13);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 5);

    // After an undo the next edit of the same swatch is a new step.
    lib.undoManager().undo();
    setRed(lib, a, p, 14);
    // The undo dropped the step holding 12 and 13, leaving base + 4, and this edit adds one. The
    // count matches the one before the undo, so the redo check that follows is what shows the old
    // step was replaced.
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 5);
    EXPECT_FALSE(lib.undoManager().canRedo());
    lib.undoManager().undo();
    // Back to 11, the colour before the undone run, and not 12 or 13.
    EXPECT_EQ(swatchIn(lib, p.id, a.id).color, rgb(11, 0, 0));
}

// Whole palettes are compared, and the edit sits in a nested child, so the restore must be exact
// at every level of the tree.
TEST_F(LibraryTest, UndoThenRedoRestoresPalettesExactlyDatesIncluded) {
    Library& lib = open();
    const Palette p = lib.addPalette("P");
    const Palette child = lib.addPalette("Child", p.id);
    lib.addSwatch(rgb(1, 2, 3), "one", child.id);
    tessik::testing::nextEventLoopPass();
    const QList<Palette> before = lib.palettes();
    // Moves time on before the edit, so an undo that stamped the current time instead of putting
    // the old dates back would show as a difference.
    clock.advance(2000);
    lib.addSwatch(rgb(4, 5, 6), "two", child.id);
    const QList<Palette> after = lib.palettes();

    lib.undoManager().undo();
    EXPECT_TRUE(lib.palettes() == before);
    EXPECT_EQ(lib.undoManager().redoMenuItemTitle(), "Redo Add Color");
    lib.undoManager().redo();
    EXPECT_TRUE(lib.palettes() == after);
    EXPECT_EQ(lib.undoManager().undoMenuItemTitle(), "Undo Add Color");
}

// Palettes are saved per top-level file, so a change in "Child" belongs to A's file. With both
// files removed by hand, whichever reappears must have been written again.
TEST_F(LibraryTest, UndoingAnEditRewritesOnlyTheChangedTopLevelPalette) {
    Library& lib = open();
    const Palette a = lib.addPalette("A");
    const Palette b = lib.addPalette("B");
    const Palette child = lib.addPalette("Child", a.id);
    tessik::testing::nextEventLoopPass();
    lib.addSwatch(rgb(1, 2, 3), "x", child.id);
    // Lets the saves for the set-up and the added swatch run out first; otherwise a pending one
    // could recreate a file and be mistaken for the undo's write.
    clock.advance(400);
    forget(a.id);
    forget(b.id);

    lib.undoManager().undo();
    EXPECT_TRUE(lib.palette(child.id)->swatches.isEmpty());
    clock.advance(400);
    EXPECT_TRUE(hasFile(a.id));
    EXPECT_FALSE(hasFile(b.id));
}

// Deletion and restoring reach the disk at different times: a delete goes to the writer at once,
// while a palette brought back waits for the delayed save. B is the middle one, so its return to
// index 1 shows that its place is restored too.
TEST_F(LibraryTest, UndoingATopLevelDeletionBringsItBackAndRedoDeletesTheFileAtOnce) {
    Library& lib = open();
    const Palette a = lib.addPalette("A");
    const Palette b = lib.addPalette("B");
    const Palette c = lib.addPalette("C");
    clock.advance(400);
    tessik::testing::nextEventLoopPass();

    lib.deletePalette(b.id);
    lib.waitForWritesForTesting(); // handed to the writer at once, before the delayed save
    EXPECT_FALSE(hasFile(b.id));
    EXPECT_EQ(lib.undoManager().undoActionName(), "Delete Palette");

    lib.undoManager().undo();
    ASSERT_EQ(lib.palettes().size(), 3);
    EXPECT_EQ(lib.palettes()[1].id, b.id);
    EXPECT_FALSE(hasFile(b.id));
    clock.advance(400);
    EXPECT_TRUE(hasFile(b.id));

    lib.undoManager().redo();
    lib.waitForWritesForTesting();
    EXPECT_FALSE(hasFile(b.id));
    EXPECT_EQ(lib.palettes().size(), 2);
    clock.advance(400);
    // Checked again after the save delay, because a save left over from the undo must not write
    // the deleted palette back.
    EXPECT_FALSE(hasFile(b.id));
    EXPECT_TRUE(hasFile(a.id) && hasFile(c.id));
}

// An insert on its own is undone by taking that palette off again (its file
// goes), also when a palette without an undo step came after it; inside a
// transaction it is part of the larger step.
TEST_F(LibraryTest, AnInsertIsUndoneByTakingItsPaletteOffAgain) {
    Library& lib = open();
    const Palette a = lib.addPalette("A");
    tessik::testing::nextEventLoopPass(); // a step of its own
    const Palette added(QUuid::createUuid(), "Added", QString(),
                        {Swatch(QUuid::createUuid(), rgb(1, 2, 3), "s", {}, clock.now())}, {}, clock.now(),
                        clock.now());
    lib.insert(added, "Add Palette");
    tessik::testing::nextEventLoopPass();
    EXPECT_EQ(lib.undoManager().undoActionName(), "Add Palette");
    clock.advance(400);
    EXPECT_TRUE(hasFile(added.id));
    lib.undoManager().undo();
    lib.waitForWritesForTesting();
    EXPECT_FALSE(hasFile(added.id));
    ASSERT_EQ(lib.palettes().size(), 1);
    lib.undoManager().redo();
    ASSERT_EQ(lib.palettes().size(), 2);
    // Kept as given, with its place among palettes made within its second.
    Palette expected = added;
    // The library assigns createdOrder on insert, so it is taken over from the stored palette to
    // let the comparison cover the remaining fields.
    expected.createdOrder = lib.palettes()[1].createdOrder;
    EXPECT_TRUE(expected.createdOrder.has_value());
    EXPECT_TRUE(lib.palettes()[1] == expected);
    clock.advance(400);
    EXPECT_TRUE(hasFile(added.id));
    tessik::testing::nextEventLoopPass();

    const Palette second(QUuid::createUuid(), "Second", QString(), {}, {}, clock.now(), clock.now());
    // The step mixes an insert with an edit of another palette, so taking the inserted palette off
    // is not enough to undo it: A must also get its old name back.
    lib.transaction("Import", [&] {
        lib.insert(second, "ignored");
        lib.updatePalette(a.id, "ignored", std::nullopt, [](Palette& p) { p.name = "A2"; });
    });
    tessik::testing::nextEventLoopPass();
    EXPECT_EQ(lib.undoManager().undoActionName(), "Import");
    lib.undoManager().undo();
    ASSERT_EQ(lib.palettes().size(), 2);
    EXPECT_EQ(lib.palettes()[0].name, "A");
    // Now the earlier insert goes, which shows its own step survived beneath the larger one.
    lib.undoManager().undo();
    EXPECT_EQ(lib.palettes().size(), 1);
}

// Undo and redo of a clear work on the entries that were cleared instead of swapping in an old
// history, so a pick made afterwards survives both directions.
TEST_F(LibraryTest, HistoryStepsPutBackByIdAndKeepLaterPicks) {
    Library& lib = open();
    for (int i = 0; i < 3; ++i) {
        lib.recordPick(rgb(10 * i, 0, 0));
        clock.advance(1000);
    }
    lib.clearHistory();
    EXPECT_EQ(lib.undoManager().undoActionName(), "Clear Recent Picks");
    EXPECT_EQ(lib.history().limit, 200);
    lib.recordPick(rgb(0, 0, 255)); // not a step

    lib.undoManager().undo();
    // Three cleared picks come back beside the blue one. Blue was made last, and the list runs
    // newest first, so it stays at the front.
    ASSERT_EQ(lib.history().entries.size(), 4);
    EXPECT_EQ(lib.history().entries[0].color, rgb(0, 0, 255));
    for (int i = 1; i < 4; ++i)
        EXPECT_GE(lib.history().entries[i - 1].createdAt, lib.history().entries[i].createdAt);

    lib.undoManager().redo();
    // Redo takes away the three picks it cleared before and leaves blue, which was not among them.
    ASSERT_EQ(lib.history().entries.size(), 1);
    EXPECT_EQ(lib.history().entries[0].color, rgb(0, 0, 255));

    lib.undoManager().undo();
    EXPECT_EQ(lib.history().entries.size(), 4);
    clock.advance(400);
    EXPECT_EQ(store->loadHistory().entries.size(), 4);

    // Removing an entry that is not there forms no step.
    const qsizetype steps = lib.undoManager().undoCountForTesting();
    lib.removeFromHistory(QUuid::createUuid());
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps);
}

// An edit of one palette on its own is undone by putting that palette back:
// the list of palettes is not copied for it, nor are the other palettes.
// Edits of a run under one key still fold into one step, whichever
// palettes they change, alone or in a larger step.
TEST_F(LibraryTest, AnEditOfOnePaletteStepsAloneWithoutCopyingTheList) {
    Library& lib = open();
    const Palette a = lib.addPalette("A");
    const Palette b = lib.addPalette("B");
    tessik::testing::nextEventLoopPass();
    // Qt lists share storage until one holder writes. If the undo step kept a copy of the list,
    // the edit below would detach it and move it to a new address, so an unchanged address shows
    // that no copy was held.
    const Palette* storage = lib.palettes().constData();
    const Palette bBefore = lib.palettes()[1];
    const Swatch s = lib.addSwatch(rgb(1, 2, 3), "s", a.id);
    tessik::testing::nextEventLoopPass();
    EXPECT_EQ(lib.palettes().constData(), storage);
    EXPECT_EQ(lib.palettes()[1].swatches, bBefore.swatches);
    // Equal addresses mean B's name still shares its buffer with the copy taken before the edit,
    // so B was not rebuilt; equal text alone would not show that.
    EXPECT_EQ(lib.palettes()[1].name.constData(), bBefore.name.constData());

    // Every rename uses the one key "names", whichever palette it changes, so folding here depends
    // on key and time and not on the palette.
    const auto rename = [&](const QUuid& id, const QString& name) {
        lib.updatePalette(id, "Rename Palette", std::optional<QString>("names"),
                          [&](Palette& p) { p.name = name; });
    };
    const auto renameAlone = [&](const QUuid& id, const QString& name) {
        rename(id, name);
        tessik::testing::nextEventLoopPass(); // each a user action of its own
    };
    // Wraps both renames in a transaction under the same key, so a step covering two palettes has
    // to join a run begun by single-palette steps, and the other way round.
    const auto renameBoth = [&](const QString& aName, const QString& bName) {
        lib.transaction("Rename Both", std::optional<QString>("names"), [&] {
            rename(a.id, aName);
            rename(b.id, bName);
        });
        tessik::testing::nextEventLoopPass();
    };
    const auto names = [&] { return lib.palettes()[0].name + "," + lib.palettes()[1].name; };
    const qsizetype base = lib.undoManager().undoCountForTesting();
    renameAlone(a.id, "A2");
    renameAlone(a.id, "A3");
    renameAlone(b.id, "B2");
    renameBoth("A4", "B3");
    clock.advance(2000); // a new run
    renameAlone(a.id, "A5");
    renameBoth("A6", "B4");
    // The first four actions share one moment and fold into one step; after the 2 s gap the last
    // two form the second.
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), base + 2);

    lib.undoManager().undo();
    EXPECT_EQ(names(), "A4,B3");
    lib.undoManager().undo();
    EXPECT_EQ(names(), "A,B");
    // The swatch was added before the renames as a step of its own, so undoing both runs must
    // leave it in place.
    ASSERT_EQ(lib.palettes()[0].swatches.size(), 1);
    EXPECT_EQ(lib.palettes()[0].swatches[0].id, s.id);
    lib.undoManager().redo();
    lib.undoManager().redo();
    EXPECT_EQ(names(), "A6,B4");
    clock.advance(400);
    lib.waitForWritesForTesting();
    QStringList saved;
    for (const Palette& p : store->loadPalettes())
        saved << p.name;
    // Sorted so that the check is about which names were saved and not about the order they load
    // in.
    saved.sort();
    EXPECT_EQ(saved, QStringList({"A6", "B4"}));
}
