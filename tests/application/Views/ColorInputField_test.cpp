#include "Views/ColorInputField.h"

#include "support/WaitUntil.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tessik {
namespace {

// A window with the field and a second field to move the focus to.
class ColorInputFieldTest : public ::testing::Test {
protected:
    QWidget window;
    ColorInputField* field = nullptr;
    QLineEdit* elsewhere = nullptr;
    std::unique_ptr<QSignalSpy> commits;

    void make(const ColorValue& color) {
        auto* column = new QVBoxLayout(&window);
        field = new ColorInputField(color, QStringLiteral("Hex or CSS color"), &window);
        elsewhere = new QLineEdit(&window);
        column->addWidget(field);
        column->addWidget(elsewhere);
        commits = std::make_unique<QSignalSpy>(field, &ColorInputField::colorCommitted);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &window; }));
    }
    void focusField() {
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return field->hasFocus(); }));
    }
    void type(const QString& text) {
        focusField();
        field->selectAll();
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
    }
    void leave() {
        elsewhere->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return elsewhere->hasFocus(); }));
    }
};

TEST_F(ColorInputFieldTest, ANamedColourCommittedWithReturnSetsTheColourAndShowsItsHex) {
    make(ColorValue::sRGB8(0, 0, 255));
    EXPECT_EQ(field->text(), QStringLiteral("#0000ff"));
    type(QStringLiteral("red"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->colorForTesting(), ColorValue::sRGB8(255, 0, 0));
    EXPECT_EQ(field->text(), QStringLiteral("#ff0000"));
    leave(); // the edit was committed once; leaving commits nothing more
    EXPECT_EQ(commits->count(), 1);
}

TEST_F(ColorInputFieldTest, EightDigitHexKeepsItsAlphaButShowsSixDigits) {
    make(ColorValue::sRGB8(0, 0, 0));
    type(QStringLiteral("#ff000080"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_NEAR(field->colorForTesting().alpha, 128.0 / 255.0, 1e-9);
    EXPECT_EQ(field->text(), QStringLiteral("#ff0000"));
}

TEST_F(ColorInputFieldTest, UnreadableTextIsMarkedAndLeavesTheColourUntilCorrectedOrEmptied) {
    const ColorValue teal = ColorValue::sRGB8(0, 128, 128);
    make(teal);
    const QColor normalInk = field->palette().color(QPalette::Text);
    type(QStringLiteral("not a colour"));
    leave();
    EXPECT_TRUE(field->isInvalidForTesting());
    EXPECT_NE(field->palette().color(QPalette::Text), normalInk);
    EXPECT_EQ(field->colorForTesting(), teal);
    EXPECT_EQ(field->text(), QStringLiteral("not a colour"));

    type(QString());
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(field->isInvalidForTesting());
    EXPECT_EQ(field->palette().color(QPalette::Text), normalInk);
    EXPECT_EQ(field->colorForTesting(), teal);
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(commits->count(), 0);

    leave();
    field->setColor(ColorValue::sRGB8(1, 2, 3)); // from outside, not focused
    EXPECT_EQ(field->text(), QStringLiteral("#010203"));
}

TEST_F(ColorInputFieldTest, TheMarkGoesWithTheTextItJudgedWhenAnotherColourIsShown) {
    make(ColorValue::sRGB8(0, 128, 128));
    const QColor normalInk = field->palette().color(QPalette::Text);
    type(QStringLiteral("#zz"));
    leave();
    ASSERT_TRUE(field->isInvalidForTesting());
    // Another swatch selected: its hex shows, in the normal ink.
    field->setColor(ColorValue::sRGB8(1, 2, 3));
    EXPECT_EQ(field->text(), QStringLiteral("#010203"));
    EXPECT_FALSE(field->isInvalidForTesting());
    EXPECT_EQ(field->palette().color(QPalette::Text), normalInk);
}

TEST_F(ColorInputFieldTest, VisitingTheFieldWithoutEditingWritesNothingBack) {
    const ColorValue translucentP3 = ColorValue::displayP3(1.0, 0.2, 0.1, 0.4);
    make(translucentP3);
    focusField();
    leave();
    focusField();
    QTest::keyClick(field, Qt::Key_Return);
    leave();
    EXPECT_EQ(commits->count(), 0);
    EXPECT_EQ(field->colorForTesting(), translucentP3);
    EXPECT_EQ(field->colorForTesting().source, ColorProfile::displayP3);
}

TEST_F(ColorInputFieldTest, OutsideChangesRewriteTheTextOnlyWhileTheFieldIsNotFocused) {
    make(ColorValue::sRGB8(0, 0, 0));
    leave();
    field->setColor(ColorValue::sRGB8(255, 255, 255));
    EXPECT_EQ(field->text(), QStringLiteral("#ffffff"));
    type(QStringLiteral("#12"));
    field->setColor(ColorValue::sRGB8(0, 255, 0));
    EXPECT_EQ(field->text(), QStringLiteral("#12"));
}

TEST_F(ColorInputFieldTest,
       LeavingWithoutTypingShowsAColourThatChangedMeanwhileInsteadOfWritingTheOldOneBack) {
    make(ColorValue::sRGB8(0, 0, 0));
    focusField();
    const ColorValue slider = ColorValue::sRGB8(10, 20, 30, 0.5);
    field->setColor(slider);
    EXPECT_EQ(field->text(), QStringLiteral("#000000"));
    leave();
    EXPECT_EQ(commits->count(), 0);
    EXPECT_EQ(field->colorForTesting(), slider);
    EXPECT_EQ(field->text(), QStringLiteral("#0a141e"));
}

} // namespace
} // namespace tessik
