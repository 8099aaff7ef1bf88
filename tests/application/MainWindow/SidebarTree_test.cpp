// The sidebar's palette tree without a display: flattening with disclosure,
// revealing a routed palette, reordering among siblings, new palettes and
// the rename rules.

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Sidebar/SidebarTree.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tessik {
namespace {

class SidebarTreeTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    std::unique_ptr<SidebarTree> tree;
    // A ─ A1 ─ A1a
    //   └ A2
    // B
    // C (linked, one colour)
    Palette a, a1, a1a, a2, b, c;

    void SetUp() override {
        AppStateTest::SetUp();
        model = std::make_unique<MainWindowModel>(defaults);
        tree = std::make_unique<SidebarTree>(*library, *model);
        const QDateTime at = clock.now();
        const auto node = [&](const QString& name, QList<Palette> children = {}) {
            return Palette(QUuid::createUuid(), name, {}, {}, std::move(children), at, at);
        };
        a1a = node("A1a");
        a1 = node("A1", {a1a});
        a2 = node("A2");
        a = node("A", {a1, a2});
        b = node("B");
        c = node("C");
        c.sourcePath = QStringLiteral("/home/me/brand/tokens.css");
        c.swatches = {Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), "Ink", {}, at)};
        for (const Palette& p : {a, b, c})
            library->insert(p, QStringLiteral("Add"));
        library->undoManager().removeAllActions();
    }
    void TearDown() override {
        tree.reset();
        model.reset();
        AppStateTest::TearDown();
    }
    QStringList rows() const {
        QStringList names;
        for (const auto& row : tree->visiblePalettes())
            names.append(QString(row.depth, QLatin1Char('-')) + row.palette.name);
        return names;
    }
    QStringList topLevel() const {
        QStringList names;
        for (const Palette& p : library->palettes())
            names.append(p.name);
        return names;
    }
    void settle() {
        testing::waitUntil([] { return false; }, 20);
    } // lets the undo grouping close
};

TEST_F(SidebarTreeTest, ClosedAncestorsHideOpenDescendantsAndBringThemBack) {
    EXPECT_EQ(rows(), (QStringList{"A", "B", "C"}));
    tree->setExpanded(a.id, true);
    EXPECT_EQ(rows(), (QStringList{"A", "-A1", "-A2", "B", "C"}));
    tree->setExpanded(a1.id, true);
    EXPECT_EQ(rows(), (QStringList{"A", "-A1", "--A1a", "-A2", "B", "C"}));
    tree->setExpanded(a.id, false);
    EXPECT_EQ(rows(), (QStringList{"A", "B", "C"}));
    tree->setExpanded(a.id, true);
    EXPECT_EQ(rows(), (QStringList{"A", "-A1", "--A1a", "-A2", "B", "C"}));
    const auto visible = tree->visiblePalettes();
    EXPECT_EQ(visible[2].parentID, a1.id);
    EXPECT_FALSE(visible[0].parentID);
}

TEST_F(SidebarTreeTest, RoutingToANestedPaletteOpensItsAncestorsOnly) {
    tree->revealSelection(MainWindowRoute::palette(a1a.id));
    EXPECT_EQ(tree->expandedForTesting(), (QSet<QUuid>{a.id, a1.id}));
    tree->setExpanded(b.id, true);
    tree->revealSelection(MainWindowRoute::palette(a.id)); // nothing to open, nothing closed
    tree->revealSelection(MainWindowRoute::scale());
    tree->revealSelection(MainWindowRoute::palette(QUuid::createUuid()));
    EXPECT_EQ(tree->expandedForTesting(), (QSet<QUuid>{a.id, a1.id, b.id}));
}

TEST_F(SidebarTreeTest, DraggingATopLevelPaletteStoresEveryPosition) {
    tree->setExpanded(a.id, true);
    auto visible = tree->visiblePalettes(); // A, A1, A2, B, C
    tree->moveVisible(visible, {4}, 0);     // C above the first row
    EXPECT_EQ(topLevel(), (QStringList{"C", "A", "B"}));
    for (qsizetype i = 0; i < library->palettes().size(); ++i)
        EXPECT_EQ(library->palettes()[i].sortIndex, i);
    settle();
    EXPECT_EQ(library->undoManager().undoCountForTesting(), 1);
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Move Palette"));
    library->undoManager().undo();
    EXPECT_EQ(topLevel(), (QStringList{"A", "B", "C"}));
}

TEST_F(SidebarTreeTest, ASubPaletteMovesOnlyAmongItsSiblings) {
    tree->setExpanded(a.id, true);
    auto visible = tree->visiblePalettes(); // A, A1, A2, B, C
    // A2 dropped below B (between other parents' rows): it stays A's last child after A1.
    tree->moveVisible(visible, {2}, 4);
    EXPECT_EQ(rows(), (QStringList{"A", "-A1", "-A2", "B", "C"}));
    // A2 dropped above A1.
    tree->moveVisible(tree->visiblePalettes(), {2}, 1);
    EXPECT_EQ(rows(), (QStringList{"A", "-A2", "-A1", "B", "C"}));
    settle();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Move Palette"));
    // Dropped back where it was: order unchanged. Empty or stray sources do nothing.
    tree->moveVisible(tree->visiblePalettes(), {1}, 1);
    tree->moveVisible(tree->visiblePalettes(), {}, 0);
    tree->moveVisible(tree->visiblePalettes(), {9}, 0);
    EXPECT_EQ(rows(), (QStringList{"A", "-A2", "-A1", "B", "C"}));
}

TEST_F(SidebarTreeTest, NewPalettesAreUniqueRoutedAndRenaming) {
    const Palette first = tree->newPalette(std::nullopt);
    const Palette second = tree->newPalette(std::nullopt);
    EXPECT_EQ(first.name, QStringLiteral("New palette"));
    EXPECT_EQ(second.name, QStringLiteral("New palette 2"));
    EXPECT_EQ(model->route(), MainWindowRoute::palette(second.id));
    EXPECT_EQ(tree->renamingID(), second.id);
    EXPECT_EQ(tree->renameText(), second.name);

    // A sub-palette of a closed palette opens it.
    const Palette sub = tree->newPalette(a1.id);
    EXPECT_EQ(sub.name, QStringLiteral("Sub-palette"));
    EXPECT_TRUE(tree->isExpanded(a.id));
    EXPECT_TRUE(tree->isExpanded(a1.id));
    EXPECT_TRUE(rows().contains(QStringLiteral("--Sub-palette")));
    EXPECT_EQ(tree->renamingID(), sub.id);
}

TEST_F(SidebarTreeTest, RenameRules) {
    struct Case {
        QString typed;
        QString stored;
    };
    for (const Case& c :
         {Case{"  Sunset\t", "Sunset"}, Case{"", "Untitled"}, Case{" \t ", "Untitled"},
          Case{"B", "B"} /* not made unique */, Case{"Two\nlines\n", "Two lines"} /* one line */}) {
        tree->startRename(a2.id);
        tree->setRenameText(c.typed);
        tree->commitRename(a2.id);
        EXPECT_EQ(library->palette(a2.id)->name, c.stored) << c.typed.toStdString();
        EXPECT_FALSE(tree->renamingID());
    }
    settle();
    EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Rename Palette"));

    // Escape stores nothing and adds no step; a later commit of that rename does nothing.
    const qsizetype steps = library->undoManager().undoCountForTesting();
    tree->startRename(b.id);
    tree->setRenameText(QStringLiteral("Changed"));
    tree->cancelRename();
    tree->commitRename(b.id);
    settle();
    EXPECT_EQ(library->palette(b.id)->name, QStringLiteral("B"));
    EXPECT_EQ(library->undoManager().undoCountForTesting(), steps);

    // A palette deleted while being renamed ends the rename without a step.
    tree->startRename(b.id);
    library->deletePalette(b.id);
    tree->commitRename(b.id);
    EXPECT_FALSE(tree->renamingID());
}

TEST_F(SidebarTreeTest, AccessibleLabels) {
    EXPECT_EQ(accessibleLabel(a.name, a.totalCount(), a.isLinked()), QStringLiteral("A, 0 colors"));
    EXPECT_EQ(accessibleLabel(c.name, c.totalCount(), c.isLinked()),
              QStringLiteral("C, 1 color, linked to a file"));
}

} // namespace
} // namespace tessik
