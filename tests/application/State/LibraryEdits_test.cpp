// Every edit with its undo name, unique names and the reordering rules.
#include "LibraryTestSupport.h"

#include <QMap>
#include <QThread>
#include <functional>

using namespace tessik;
using namespace tessik::testing;

namespace {

// Keeps the order of the list, so comparing the result checks the sequence as well as the members.
QStringList names(const QList<Swatch>& swatches) {
    QStringList out;
    for (const Swatch& s : swatches)
        out.append(s.name);
    return out;
}

QStringList names(const QList<Palette>& palettes) {
    QStringList out;
    for (const Palette& p : palettes)
        out.append(p.name);
    return out;
}

} // namespace

// The cases share one library and run in order: each is undone and then redone, so the next one
// starts from its result.
TEST_F(LibraryTest, EveryEditFormsOneStepUnderItsNameAndUndoesExactly) {
    Library& lib = open();
    const Palette p = lib.addPalette("P");
    const Palette q = lib.addPalette("Q");
    const Palette child = lib.addPalette("Child", p.id);
    const Swatch a = lib.addSwatch(rgb(1, 0, 0), "a", p.id);
    const Swatch b = lib.addSwatch(rgb(2, 0, 0), "b", p.id);
    lib.recordPick(rgb(7, 7, 7));
    QThread::msleep(2); // history entries carry the wall-clock time
    lib.recordPick(rgb(6, 6, 6));
    clock.advance(2000);
    // Closes the undo step that the setup edits belong to. Otherwise the first case could join it,
    // and its undo would take the setup back too.
    tessik::testing::nextEventLoopPass();

    struct Case {
        QString name;
        std::function<void()> edit;
    };
    const Palette extra(QUuid::createUuid(), "Extra", QString(), {}, {}, clock.now(), clock.now());
    // The order matters. "Remove Pick" reads entries[0] when it runs, so it has to come before the
    // history is cleared, and it leaves one of the two picks for "Clear Recent Picks" to remove.
    // Deleting Child leaves P without children, so the later moveChildren call has offset 0
    // pointing at nothing, and it must still form a step.
    const QList<Case> cases = {
        {"Add Color", [&] { lib.addSwatch(rgb(3, 0, 0), "c", child.id); }},
        {"Edit Color", [&] { lib.updateSwatch(a.id, p.id, "Edit Color", [](Swatch& s) { s.name = "A"; }); }},
        {"Delete Color", [&] { lib.removeSwatch(b.id, p.id); }},
        {"Move Color", [&] { lib.moveSwatches({b.id}, p.id, a.id); }},
        {"Move 2 Colors",
         [&] {
             // The redone "Delete Color" has already taken b out, so only a can move here. The
             // step's name still says 2, because it counts the ids passed in and not the swatches
             // found.
             lib.moveSwatches({b.id, a.id}, p.id, std::nullopt);
         }},
        {"New Palette", [&] { lib.addPalette("New palette"); }},
        {"New Palette", [&] { lib.addPalette("Sub", child.id); }},
        {"Add Palette", [&] { lib.insert(extra, "Add Palette"); }},
        {"Rename Palette",
         [&] { lib.updatePalette(q.id, "Rename Palette", std::nullopt, [](Palette& x) { x.name = "R"; }); }},
        {"Delete Palette", [&] { lib.deletePalette(child.id); }},
        {"Delete Palette", [&] { lib.deletePalette(q.id); }},
        {"Move Palette", [&] { lib.movePalettes({0}, 2); }},
        {"Move Palette", [&] { lib.moveChildren(p.id, {0}, 0); }},
        {"Remove Pick", [&] { lib.removeFromHistory(lib.history().entries[0].id); }},
        {"Clear Recent Picks", [&] { lib.clearHistory(); }},
        {"Restore Sevranta",
         [&] {
             // The name of this step is built from the palette's own name, "Restore " and then
             // "Sevranta".
             lib.restoreStarterPalette(
                 Palette(QUuid::createUuid(), "Sevranta", {}, {}, {}, clock.now(), clock.now()));
         }},
    };
    for (const Case& c : cases) {
        QThread::msleep(2); // palettes stamp their own modification time
        // Palettes and history are both captured for every case, so an edit of one that disturbs
        // the other on undo or redo fails too.
        const QList<Palette> palettes = lib.palettes();
        const QList<Swatch> history = lib.history().entries;
        const qsizetype steps = lib.undoManager().undoCountForTesting();
        c.edit();
        // The step is complete only after the event loop has turned, so the count is read after
        // this pass.
        tessik::testing::nextEventLoopPass();
        EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps + 1) << c.name.toStdString();
        EXPECT_EQ(lib.undoManager().undoActionName(), c.name);
        // Taken before the undo, so that the redo is compared with what the edit itself produced.
        const QList<Palette> editedPalettes = lib.palettes();
        const QList<Swatch> editedHistory = lib.history().entries;
        lib.undoManager().undo();
        EXPECT_TRUE(lib.palettes() == palettes) << c.name.toStdString();
        EXPECT_TRUE(lib.history().entries == history) << c.name.toStdString();
        lib.undoManager().redo();
        EXPECT_TRUE(lib.palettes() == editedPalettes) << c.name.toStdString();
        EXPECT_TRUE(lib.history().entries == editedHistory) << c.name.toStdString();
        clock.advance(1500);
    }

    // Operations that form no step.
    const qsizetype steps = lib.undoManager().undoCountForTesting();
    lib.recordPick(rgb(8, 8, 8));
    lib.nameLatestHistoryEntry(rgb(8, 8, 8), "Named");
    // The history was cleared by the last redo and holds one new pick, so a limit of 10 drops
    // nothing and clearHistory still has an entry to remove.
    lib.setHistoryLimit(10);
    lib.clearHistory(); // the one new pick: this one is a step
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps + 1);
}

TEST_F(LibraryTest, UnknownIdsChangeNothing) {
    Library& lib = open();
    lib.addPalette("P");
    const qsizetype steps = lib.undoManager().undoCountForTesting();
    const QUuid nowhere = QUuid::createUuid();
    // The caller gets the swatch it asked for even though no palette took it, so a returned swatch
    // is no proof that it was stored.
    const Swatch made = lib.addSwatch(rgb(1, 1, 1), "lost", nowhere);
    EXPECT_EQ(made.name, "lost");
    lib.updateSwatch(nowhere, nowhere, "Edit Color", [](Swatch&) {});
    lib.removeSwatch(nowhere, nowhere);
    lib.moveSwatches({nowhere}, nowhere, std::nullopt);
    lib.updatePalette(nowhere, "Edit Palette", std::nullopt, [](Palette&) {});
    lib.deletePalette(nowhere);
    lib.moveChildren(nowhere, {0}, 0);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps);

    // A parent that does not exist: added at the top level.
    const Palette top = lib.addPalette("p", nowhere);
    // The fallback to the top level comes with that level's naming rule: "P" is taken whatever the
    // case, so "p" gets a number but keeps its own spelling.
    EXPECT_EQ(top.name, "p 2");
    EXPECT_EQ(lib.palettes().size(), 2);
}

TEST_F(LibraryTest, NamesAreUniqueCaseInsensitivelyAmongSiblings) {
    // Numbering starts at 2 and takes the first free number: "Blues" collides with "blues", "Blues
    // 2" is taken as well, so 3 is left.
    EXPECT_EQ(Library::uniqueName("Blues", {"blues", "Blues 2"}), "Blues 3");
    // The numbered candidates are compared without regard to case too, so "grey 2" blocks "Grey
    // 2".
    EXPECT_EQ(Library::uniqueName("Grey", {"Grey", "grey 2"}), "Grey 3");
    EXPECT_EQ(Library::uniqueName("Reds", {"Blues"}), "Reds");

    Library& lib = open();
    const Palette parent = lib.addPalette("Blues");
    lib.addPalette("Blues", parent.id); // a sub-palette does not count at the top
    EXPECT_EQ(lib.addPalette("blues").name, "blues 2");
    lib.addPalette("Grey", parent.id);
    EXPECT_EQ(lib.addPalette("GREY", parent.id).name, "GREY 2");
    // Both greys so far are under the parent. The siblings here are "Blues" and "blues 2", so the
    // name stays as it is.
    EXPECT_EQ(lib.addPalette("Grey").name, "Grey"); // top-level names do not count below
}

TEST_F(LibraryTest, AddingToASubPaletteRefreshesDatesUpThePath) {
    Library& lib = open();
    const Palette top = lib.addPalette("Top");
    const Palette mid = lib.addPalette("Mid", top.id);
    const QDateTime before = lib.palette(top.id)->updatedAt;
    // The dates come from real time and not from the test's clock. Without the pause the new dates
    // could equal the old one, and the strict comparisons below would fail.
    QThread::msleep(2);
    lib.addSwatch(rgb(1, 2, 3), "x", mid.id);
    EXPECT_GT(lib.palette(mid.id)->updatedAt, before);
    // Only Mid was edited, but the palette that contains it must get a newer date as well.
    EXPECT_GT(lib.palette(top.id)->updatedAt, before);
}

TEST_F(LibraryTest, MoveSwatchesKeepsPaletteOrderAndFallsBackToTheEnd) {
    Library& lib = open();
    const Palette p = lib.addPalette("P");
    QMap<QString, QUuid> id;
    for (const char* n : {"a", "b", "c", "d"})
        id[n] = lib.addSwatch(rgb(1, 1, 1), n, p.id).id;

    struct Case {
        QList<QUuid> moving;
        std::optional<QUuid> before;
        QStringList expected;
    };
    // The moved swatches are taken out first and put back in palette order, whatever order the ids
    // came in. In the first case c and a leave b, d, and go in before d as a, c. In the third the
    // target b is itself taken out, so no place is left to insert before and the pair goes to the
    // end. An unknown id moves nothing.
    const QList<Case> cases = {
        {{id["c"], id["a"]}, id["d"], {"b", "a", "c", "d"}},
        {{id["c"], id["a"]}, std::nullopt, {"b", "d", "a", "c"}},
        {{id["a"], id["b"]}, id["b"], {"c", "d", "a", "b"}}, // the target moves itself
        {{QUuid::createUuid()}, id["a"], {"a", "b", "c", "d"}},
    };
    // Separates the first move from the adding of the four swatches, so that undoing it does not
    // remove them.
    tessik::testing::nextEventLoopPass();
    const SwatchArray original = lib.palette(p.id)->swatches;
    for (const Case& c : cases) {
        QThread::msleep(2);
        const qsizetype steps = lib.undoManager().undoCountForTesting();
        lib.moveSwatches(c.moving, p.id, c.before);
        tessik::testing::nextEventLoopPass();
        EXPECT_EQ(names(lib.palette(p.id)->swatches.toList()), c.expected);
        EXPECT_EQ(lib.undoManager().undoCountForTesting(),
                  steps + 1); // the date changed even when nothing moved
        lib.undoManager().undo();
        // Each undo restores the starting order, so every case begins from a, b, c, d.
        EXPECT_EQ(lib.palette(p.id)->swatches, original);
    }
    // An empty list of ids is not ignored: it forms a step whose name counts zero.
    lib.moveSwatches({}, p.id, std::nullopt);
    EXPECT_EQ(lib.undoManager().undoActionName(), "Move 0 Colors");
}

TEST_F(LibraryTest, MovingPalettesWritesSortIndexOnlyWhereItChanged) {
    Library& lib = open();
    const Palette a = lib.addPalette("A");
    const Palette b = lib.addPalette("B");
    const Palette c = lib.addPalette("C");
    lib.movePalettes({}, 0); // gives every palette its index
    clock.advance(400);
    // With the files gone, one that exists later must have been written by a later save.
    for (const Palette& p : lib.palettes())
        forget(p.id);

    const qsizetype steps = lib.undoManager().undoCountForTesting();
    lib.movePalettes({1}, 1); // in place, indexes match: nothing at all
    // A destination is a gap in the list as it was before the move. Gap 2 lies directly after
    // index 1, so B stays where it is, just as with gap 1.
    lib.movePalettes({1}, 2);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps);
    clock.advance(400);
    EXPECT_FALSE(hasFile(a.id) || hasFile(b.id) || hasFile(c.id));

    // Gap 3 is the end of the list. A goes from index 0 to 2, B from 1 to 0 and C from 2 to 1, so
    // all three files have to be written again.
    lib.movePalettes({0}, 3);
    EXPECT_EQ(names(lib.palettes()), QStringList({"B", "C", "A"}));
    for (qsizetype i = 0; i < 3; ++i)
        EXPECT_EQ(lib.palettes()[i].sortIndex, std::optional<qint64>(i));
    clock.advance(400);
    EXPECT_TRUE(hasFile(a.id) && hasFile(b.id) && hasFile(c.id));
    Library& reopened = open();
    EXPECT_EQ(names(reopened.palettes()), QStringList({"B", "C", "A"}));

    // The list is B, C, A. Offsets 2 and 0 pick A and B, which keep their list order as B, A. Gap
    // 1 lies between B and C, so the pair lands before C.
    reopened.movePalettes({2, 0}, 1);
    EXPECT_EQ(names(reopened.palettes()), QStringList({"B", "A", "C"}));
}

TEST_F(LibraryTest, OutOfRangeMoveOffsetsAreIgnored) {
    Library& lib = open();
    const Palette parent = lib.addPalette("Parent");
    for (const char* n : {"x", "y", "z"})
        lib.addPalette(n, parent.id);
    lib.addPalette("Second");
    const QList<Palette> before = lib.palettes();
    const qsizetype steps = lib.undoManager().undoCountForTesting();

    // With two palettes at the top the valid gaps are 0 to 2, and with three children 0 to 3. A
    // destination outside them cancels the whole move and forms no step.
    lib.movePalettes({0}, 7);
    lib.movePalettes({0}, -1);
    lib.moveChildren(parent.id, {1}, 4);
    EXPECT_TRUE(lib.palettes() == before);
    EXPECT_EQ(lib.undoManager().undoCountForTesting(), steps);

    // Invalid offsets among valid ones are dropped; the rest still moves.
    lib.moveChildren(parent.id, {-3, 0, 99}, 3);
    // Only offset 0 is valid, so x alone moves to the end, gap 3.
    EXPECT_EQ(names(lib.palette(parent.id)->children), QStringList({"y", "z", "x"}));
}

TEST_F(LibraryTest, NamingTheLatestPickMatchesByHexOnly) {
    Library& lib = open();
    lib.recordPick(rgb(255, 0, 0));
    lib.recordPick(rgb(0, 255, 0));
    // The half-transparent red finds the opaque red pick because alpha plays no part in the match.
    // The newest pick is green and has to stay unnamed.
    lib.nameLatestHistoryEntry(ColorValue::sRGB8(255, 0, 0, 0.5), "Red");
    EXPECT_EQ(lib.history().entries[1].name, "Red");
    EXPECT_EQ(lib.history().entries[0].name, "");
    const History before = lib.history();
    lib.nameLatestHistoryEntry(rgb(1, 2, 3), "Nobody");
    EXPECT_EQ(lib.history(), before);
    clock.advance(400);
    // Naming a pick forms no undo step, but it must still reach the disk.
    EXPECT_EQ(store->loadHistory().entries[1].name, "Red");
}

TEST_F(LibraryTest, NoEditMakesATreeDeeperThanTheReadersTakeAndOneAtTheCapSurvivesARestart) {
    Library& lib = open();
    const Palette root = lib.addPalette("Level 1");
    QUuid deepest = root.id;
    for (int level = 2; level <= maximumPaletteDepth; ++level) {
        ASSERT_TRUE(lib.canAddSubPalette(deepest)) << level;
        deepest = lib.addPalette(QString::number(level), deepest).id;
        // A refused palette comes back with a null id, so this check shows that each level was
        // really added.
        ASSERT_FALSE(deepest.isNull()) << level;
    }
    lib.addSwatch(rgb(10, 20, 30), "kept", deepest);
    const QString undoName = lib.undoManager().undoActionName();

    // The next level is refused wherever it would come from.
    EXPECT_FALSE(lib.canAddSubPalette(deepest));
    EXPECT_TRUE(lib.addPalette("Too deep", deepest).id.isNull());
    const Palette tooDeep(QUuid::createUuid(), "Too deep", QString(), {}, {}, clock.now(), clock.now());
    // An edit through the closure could get around the check in addPalette, so the resulting tree
    // is measured and the edit dropped if it is too deep.
    lib.updatePalette(deepest, "Edit Palette", std::nullopt, [&](Palette& p) { p.children.append(tooDeep); });
    Palette deepTop = top(root.id);
    deepTop.id = QUuid::createUuid();
    // Puts the full tree under a new top, which makes it one level deeper than the cap.
    deepTop.children = {top(root.id)};
    lib.insert(deepTop, "Import");
    EXPECT_EQ(lib.palettes().size(), 1);
    EXPECT_EQ(top(root.id).levels(), maximumPaletteDepth);
    // The last step is still the adding of the swatch, so none of the refused edits left an undo
    // step behind.
    EXPECT_EQ(lib.undoManager().undoActionName(), undoName);
    EXPECT_FALSE(lib.canAddSubPalette(QUuid::createUuid()));

    clock.advance(2000);
    Library& again = open();
    ASSERT_EQ(again.palettes().size(), 1);
    const auto kept = again.palette(deepest);
    ASSERT_TRUE(kept);
    EXPECT_EQ(names(kept->swatches.toList()), QStringList{"kept"});
}

TEST_F(LibraryTest, UndoingARemovalPutsPicksBackInTheirPlaces) {
    // Stored dates keep whole seconds, so picks of one second tie on their
    // dates; the newest pick of another second shows the sort still runs.
    const QDateTime second = QDateTime::fromSecsSinceEpoch(1700000000, Qt::UTC);
    QList<Swatch> entries;
    for (int i = 0; i < 5; ++i)
        entries.append(Swatch(QUuid::createUuid(), rgb(i, 0, 0), QString::number(i), QString(), second));
    store->save(History(entries, 200));
    Library& lib = open();
    ASSERT_EQ(names(lib.history().entries), QStringList({"0", "1", "2", "3", "4"}));

    const struct {
        const char* label;
        QList<int> removed;
    } cases[] = {{"two in the middle", {1, 3}}, {"first and last", {0, 4}}, {"three together", {1, 2, 3}}};
    for (const auto& c : cases) {
        // The transaction joins the removals into one step, so a single undo has to put all of
        // them back together.
        lib.transaction("Remove Picks", [&] {
            for (int i : c.removed)
                lib.removeFromHistory(entries[i].id);
        });
        lib.undoManager().undo();
        // All five dates are equal, so sorting by date cannot find the places; the undo has to
        // restore them from the positions the picks had.
        EXPECT_EQ(names(lib.history().entries), QStringList({"0", "1", "2", "3", "4"})) << c.label;
        lib.undoManager().redo();
        lib.undoManager().undo();
        EXPECT_EQ(names(lib.history().entries), QStringList({"0", "1", "2", "3", "4"}))
            << c.label << " after redo";
    }

    // A later pick comes first; a pick taken before it and put back goes to
    // its date's place, not to its old index.
    lib.removeFromHistory(entries[0].id);
    // Recording a pick forms no step, so the undo below takes back the removal and leaves this
    // pick in the history.
    lib.recordPick(rgb(9, 9, 9));
    lib.undoManager().undo();
    EXPECT_EQ(lib.history().entries.size(), 6);
    // Its old index 0 would put it ahead of the new pick. By date it comes after that one, and it
    // goes first among the four it ties with.
    EXPECT_EQ(lib.history().entries[1].name, "0");
}
