// Deleting a palette: the question, one undo step, the sound and leaving
// the page it showed.

#include "MainWindow/MainWindowModel.h"
#include "MainWindow/PaletteDeletion.h"
#include "Platform/ConfirmDestructive.h"
#include "application/State/AppStateTestSupport.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// The fixture fills the library with a tree three levels deep and one unrelated palette. Its tests
// choose the answer in advance through the dialog double, call the deletion and then compare the
// library, the route, the recorded question and the played sounds. The last test does without the
// fixture and answers the real message box with keys.
class DeletionTest : public appstatetest::AppStateTest {
protected:
    std::unique_ptr<MainWindowModel> model;
    Palette root, child, grandchild, other;

    void SetUp() override {
        AppStateTest::SetUp();
        makeState();
        model = std::make_unique<MainWindowModel>(defaults);
        const QDateTime at = clock.now();
        const Swatch swatch(QUuid::createUuid(), ColorValue::sRGB8(9, 9, 9), "Ink", {}, at);
        // The tree is built from the inside out, because a palette takes copies of its children: a
        // later change to grandchild would not reach root.
        grandchild = Palette(QUuid::createUuid(), "Deep", {}, {swatch}, {}, at, at);
        child = Palette(QUuid::createUuid(), "Child", {}, {}, {grandchild}, at, at);
        // Root and grandchild hold one colour each and child none, so the question has to count
        // the whole tree to arrive at 2.
        root = Palette(QUuid::createUuid(), "Brand", {},
                       {Swatch(QUuid::createUuid(), swatch.color, "A", {}, at)}, {child}, at, at);
        other = Palette(QUuid::createUuid(), "Other", {}, {}, {}, at, at);
        library->insert(root, QStringLiteral("Add"));
        library->insert(other, QStringLiteral("Add"));
        testing::waitUntil([] { return false; }, 20);
        settings.setPlaySound(true);
        // The record of sounds is shared by the whole process, so entries from earlier steps are
        // dropped before a test counts.
        Sounds::shared().played.clear();
    }
    void TearDown() override {
        model.reset();
        AppStateTest::TearDown();
    }
};

TEST_F(DeletionTest, ConfirmedDeletionIsOneStepWithTheSoundAndLeavesThePage) {
    struct Case {
        // A function rather than a value, as the IDs are read when it is called: once to set the
        // route and again to compare it.
        std::function<std::optional<MainWindowRoute>()> route;
        bool leaves;
    };
    // Only the deleted palette and its direct child lead back to history. A deeper descendant
    // keeps its route although its palette is gone, and routes outside the tree are untouched.
    const std::vector<Case> cases{
        {[&] { return MainWindowRoute::palette(root.id); }, true},
        {[&] { return MainWindowRoute::palette(child.id); }, true},
        {[&] { return MainWindowRoute::palette(grandchild.id); }, false}, // shows "Palette not found" then
        {[&] { return MainWindowRoute::palette(other.id); }, false},
        {[&] { return MainWindowRoute::scale(); }, false},
        {[&] { return std::optional<MainWindowRoute>(); }, false},
    };
    for (const Case& c : cases) {
        // The records start empty in each round, so exactly one question and one sound can be
        // expected every time.
        dialogs.alerts.clear();
        // The number is the position in the list of buttons: 0 is Delete, 1 is Cancel.
        dialogs.nextButton = 0;
        Sounds::shared().played.clear();
        model->setRoute(c.route());
        deletePaletteWithConfirmation(root, *state, *model);
        EXPECT_FALSE(library->palette(root.id));
        EXPECT_EQ(model->route(), c.leaves ? std::optional(MainWindowRoute::history()) : c.route());
        EXPECT_EQ(soundsPlayed(), QList<Sounds::Event>{Sounds::Event::delete_});
        ASSERT_EQ(dialogs.alerts.size(), 1);
        EXPECT_EQ(dialogs.alerts[0].message, QStringLiteral("Delete “Brand”?"));
        EXPECT_EQ(
            dialogs.alerts[0].informativeText,
            QStringLiteral("This palette and its 2 colors will be deleted. You can undo this with Ctrl+Z."));
        EXPECT_EQ(dialogs.alerts[0].buttons, (QStringList{"Delete", "Cancel"}));
        testing::waitUntil([] { return false; }, 20);
        EXPECT_EQ(library->undoManager().undoActionName(), QStringLiteral("Delete Palette"));
        // A single undo has to restore all three levels. It also prepares the next round, which
        // deletes the same root again, so a failure here ends the test.
        library->undoManager().undo();
        ASSERT_TRUE(library->palette(grandchild.id)); // the whole tree comes back
    }
}

TEST_F(DeletionTest, CancelledOrAlreadyGoneChangesNothing) {
    model->setRoute(MainWindowRoute::palette(other.id));
    dialogs.nextButton = 1;
    deletePaletteWithConfirmation(other, *state, *model);
    EXPECT_TRUE(library->palette(other.id));
    EXPECT_TRUE(soundsPlayed().isEmpty());

    // Already gone (deleted elsewhere while the question was open): no sound, no page change.
    dialogs.nextButton = 0;
    // Deleting through the library directly plays no sound and leaves the route on the palette's
    // page.
    library->deletePalette(other.id);
    // The question is still asked, since its text comes from the palette passed in. Confirming it
    // then finds nothing to delete, so neither the sound nor the change of page follows.
    deletePaletteWithConfirmation(other, *state, *model);
    EXPECT_TRUE(soundsPlayed().isEmpty());
    EXPECT_EQ(model->route(), MainWindowRoute::palette(other.id));
    EXPECT_EQ(
        dialogs.alerts.last().informativeText,
        QStringLiteral("This palette and its 0 colors will be deleted. You can undo this with Ctrl+Z."));

    // With sounds off the deletion happens all the same, silently.
    settings.setPlaySound(false);
    // The answer is still 0 from above, so this deletion is confirmed.
    model->setRoute(MainWindowRoute::palette(root.id));
    deletePaletteWithConfirmation(root, *state, *model);
    EXPECT_FALSE(library->palette(root.id));
    EXPECT_EQ(model->route(), MainWindowRoute::history());
    EXPECT_TRUE(soundsPlayed().isEmpty());
}

TEST(ConfirmDestructive, EscapeAndClosingAnswerNo) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
    // The real alert: answered by keys once it is open.
    const auto answer = [](int key) {
        // confirmDestructive() does not return until the box is answered, so the key press has to
        // be scheduled beforehand. The timer fires in the event loop of the box and waits until
        // the box is the active modal window.
        QTimer::singleShot(0, [key] {
            testing::waitUntil([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); });
            if (QWidget* box = QApplication::activeModalWidget()) QTest::keyClick(box, Qt::Key(key));
        });
        return confirmDestructive(QStringLiteral("Delete “X”?"), QStringLiteral("Gone for good."),
                                  QStringLiteral("Delete"));
    };
    EXPECT_FALSE(answer(Qt::Key_Escape));
    EXPECT_TRUE(answer(Qt::Key_Return)); // the destructive button is the default
}

} // namespace
} // namespace tessik
