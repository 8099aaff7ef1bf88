// The focus mark on the control a window opens with: shown while the
// keyboard is in use, not after a click.
#include "Views/FocusMark.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* first = new QLineEdit(window.get());
    QLineEdit* second = new QLineEdit(window.get());
    Window() {
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(first);
        column->addWidget(second);
    }
    // Shown and active, with the focus put on its first field as a window
    // that opens does.
    bool open() {
        window->show();
        window->activateWindow();
        if (!testing::waitUntil([&] { return QApplication::activeWindow() == window.get(); })) return false;
        first->setFocus(Qt::OtherFocusReason);
        return testing::waitUntil([&] { return first->hasFocus(); });
    }
};

TEST(FirstFocusMark, AWindowOpenedFromTheKeyboardRingsItsFirstStopAClickedOneDoesNot) {
    showFocusMarkFromFirstStop();
    Window start;
    ASSERT_TRUE(start.open());

    // A key pressed: the next window shows its mark from the start.
    QTest::keyClick(start.second, Qt::Key_A);
    Window fromKeys;
    ASSERT_TRUE(fromKeys.open());
    EXPECT_TRUE(showsFocusMark(fromKeys.first));

    // A click: the next one does not.
    QTest::mouseClick(start.second, Qt::LeftButton);
    Window fromClick;
    ASSERT_TRUE(fromClick.open());
    EXPECT_FALSE(showsFocusMark(fromClick.first));
    // A click in it gives the focus without the mark too.
    QTest::mouseClick(fromClick.second, Qt::LeftButton);
    EXPECT_FALSE(showsFocusMark(fromClick.second));
}

} // namespace
} // namespace tessik
