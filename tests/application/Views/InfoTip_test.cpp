/*
 * Checks the information button whose click opens a popup with its text and whose next click
 * closes it. The shown state changes at once, while the popup window appears and goes away through
 * the event loop, so the test waits for the window but not for the state.
 */
#include "Views/InfoTip.h"

#include "support/WaitUntil.h"

#include <QFrame>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(InfoTipTest, ClicksOpenAndCloseAPopupThatWrapsLongTextInItsColumn) {
    QWidget window;
    auto* tip = new InfoTip(QStringLiteral("A long explanation that goes on ").repeated(8), &window);
    tip->move(40, 40);
    window.resize(200, 100);
    window.show();
    EXPECT_EQ(tip->toolTip(), tip->text());
    EXPECT_EQ(tip->accessibleName(), QStringLiteral("More information"));

    tip->click();
    ASSERT_TRUE(tip->shownForTesting().value());
    QFrame* popup = tip->popupForTesting();
    ASSERT_NE(popup, nullptr);
    auto* label = popup->findChild<QLabel*>();
    EXPECT_EQ(label->width(), InfoTip::columnWidth);
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());                  // wrapped, not cut
    // 28 is the space beside the text column, both sides together; the frame's own lines come on
    // top of it.
    EXPECT_EQ(popup->width(), InfoTip::columnWidth + 28 + 2 * popup->frameWidth()); // never wider
    EXPECT_GE(popup->y(), tip->mapToGlobal(QPoint(0, tip->height())).y());          // below the button

    tip->click();
    EXPECT_FALSE(tip->shownForTesting().value());
    ASSERT_TRUE(testing::waitUntil([&] { return tip->popupForTesting() == nullptr; }));

    tip->click();
    ASSERT_TRUE(
        testing::waitUntil([&] { return tip->popupForTesting() && tip->popupForTesting()->isVisible(); }));
    // Escape goes to the popup, not to the button, so the button's state has to follow a close it
    // did not start.
    QTest::keyClick(tip->popupForTesting(), Qt::Key_Escape); // the popup closes itself
    EXPECT_FALSE(tip->shownForTesting().value());
}

} // namespace
} // namespace tessik
