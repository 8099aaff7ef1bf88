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
    ASSERT_TRUE(tip->shown().value());
    QFrame* popup = tip->popup();
    ASSERT_NE(popup, nullptr);
    auto* label = popup->findChild<QLabel*>();
    EXPECT_EQ(label->width(), InfoTip::columnWidth);
    EXPECT_GT(label->height(), 3 * label->fontMetrics().height());                  // wrapped, not cut
    EXPECT_EQ(popup->width(), InfoTip::columnWidth + 28 + 2 * popup->frameWidth()); // never wider
    EXPECT_GE(popup->y(), tip->mapToGlobal(QPoint(0, tip->height())).y());          // below the button

    tip->click();
    EXPECT_FALSE(tip->shown().value());
    ASSERT_TRUE(testing::waitUntil([&] { return tip->popup() == nullptr; }));

    tip->click();
    ASSERT_TRUE(testing::waitUntil([&] { return tip->popup() && tip->popup()->isVisible(); }));
    QTest::keyClick(tip->popup(), Qt::Key_Escape); // the popup closes itself
    EXPECT_FALSE(tip->shown().value());
}

} // namespace
} // namespace tessik
