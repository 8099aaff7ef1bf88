#include "Foundation/UndoManager.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tessik;

namespace {

// A counter whose changes register their own inverse, the way the library does.
struct Counter {
    UndoManager& undo;
    int value = 0;
    void add(int amount, const QString& name) {
        value += amount;
        undo.registerUndo([this, amount, name] { add(-amount, name); });
        undo.setActionName(name);
    }
};

} // namespace

TEST(UndoManager, RegistrationsDuringUndoBecomeRedoAndBackAgain) {
    UndoManager undo;
    Counter counter{undo};
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo");

    counter.add(2, "Add Color");
    counter.add(5, "Add 3 Colors");
    EXPECT_EQ(undo.undoMenuItemTitle(), "Undo Add 3 Colors");

    undo.undo();
    EXPECT_EQ(counter.value, 2);
    EXPECT_EQ(undo.redoMenuItemTitle(), "Redo Add 3 Colors");
    EXPECT_EQ(undo.undoActionName(), "Add Color");

    for (int round = 0; round < 3; ++round) { // alternates without limit
        undo.redo();
        EXPECT_EQ(counter.value, 7);
        EXPECT_FALSE(undo.canRedo());
        undo.undo();
        EXPECT_EQ(counter.value, 2);
    }
    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_FALSE(undo.canUndo());
    EXPECT_EQ(undo.redoCount(), 2);

    // A fresh change drops what could be redone.
    counter.add(1, "Add Color");
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoCount(), 1);
}

TEST(UndoManager, NestedGroupsFormOneStepAndEmptyOnesVanish) {
    UndoManager undo;
    Counter counter{undo};
    undo.beginUndoGrouping();
    counter.add(1, "Inner");
    undo.beginUndoGrouping();
    counter.add(10, "Inner");
    undo.endUndoGrouping();
    undo.setActionName("Save Design System");
    EXPECT_FALSE(undo.canUndo()); // still open
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoActionName(), "Save Design System");

    undo.beginUndoGrouping();
    undo.endUndoGrouping();
    EXPECT_EQ(undo.undoCount(), 1);

    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(undo.redoCount(), 1);
    undo.redo();
    EXPECT_EQ(counter.value, 11);
}

TEST(UndoManager, AThrowingHandlerLeavesTheManagerUsable) {
    UndoManager undo;
    Counter counter{undo};
    counter.add(1, "Fine");
    undo.registerUndo([] { throw std::runtime_error("boom"); });
    EXPECT_THROW(undo.undo(), std::runtime_error);
    EXPECT_FALSE(undo.isUndoing());
    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_TRUE(undo.canRedo());
}

TEST(UndoManager, RemoveAllActionsEmptiesBothStacksAndAnnouncesIt) {
    UndoManager undo;
    Counter counter{undo};
    counter.add(1, "A");
    counter.add(1, "B");
    undo.undo();
    QSignalSpy spy(&undo, &UndoManager::changed);
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(spy.count(), 1);
}
