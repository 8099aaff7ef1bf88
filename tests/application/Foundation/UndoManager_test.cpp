#include "Foundation/UndoManager.h"
#include "support/WaitUntil.h"

#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace tessik;

namespace {

// A counter whose changes register their own inverse, the way the library does.
struct Counter {
    UndoManager& undo;
    int value = 0;
    // One user action: it ends the event loop's pass, so it is a step of its own.
    void add(int amount, const QString& name) {
        change(amount, name);
        tessik::testing::nextEventLoopPass();
    }
    void change(int amount, const QString& name) {
        value += amount;
        undo.registerUndo([this, amount, name] { change(-amount, name); });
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
    EXPECT_EQ(undo.redoCountForTesting(), 2);

    // A fresh change drops what could be redone.
    counter.add(1, "Add Color");
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoCountForTesting(), 1);
}

TEST(UndoManager, EverythingRegisteredInOnePassIsOneStep) {
    UndoManager undo;
    Counter counter{undo};
    // Two imports in one command, the second naming the step.
    counter.change(1, "Import");
    counter.change(10, "Import Palettes");
    EXPECT_EQ(undo.undoCountForTesting(), 1);
    EXPECT_EQ(undo.undoActionName(), "Import Palettes");
    tessik::testing::nextEventLoopPass();
    counter.change(100, "Add Color");
    EXPECT_EQ(undo.undoCountForTesting(), 2);
    undo.undo();
    EXPECT_EQ(counter.value, 11);
    undo.undo();
    EXPECT_EQ(counter.value, 0);
    EXPECT_EQ(undo.redoCountForTesting(), 2);
    // An undo ends the pass: what follows in the same pass is a step of its own.
    undo.redo();
    counter.change(1000, "Add Color");
    EXPECT_EQ(undo.undoCountForTesting(), 2);
}

TEST(UndoManager, AThrowingHandlerLeavesTheManagerUsable) {
    UndoManager undo;
    Counter counter{undo};
    counter.add(1, "Fine");
    undo.registerUndo([] { throw std::runtime_error("boom"); });
    tessik::testing::nextEventLoopPass();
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
