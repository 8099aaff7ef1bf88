// A note's text as the inspector shows it: wrapped as a label wraps it, its
// colour emoji held as pictures laid out once, and selected and copied as
// the text itself.
#include "Views/WrappedLabel.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace tessik {
namespace {

const QString family = QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467");
const QString flag = QStringLiteral("\U0001F1EB\U0001F1F7");

// Wraps to as many lines as a label of the same text: the pictures take the
// room their glyphs take.
TEST(WrappedLabel, WrapsAsALabelDoes) {
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"words", QStringLiteral("Buttons, links and the focus ring on dark panels. ").repeated(8)},
        {"colour emoji", (QStringLiteral("\U0001F3A8\U0001F34E") + family + flag).repeated(40)},
        {"emoji among words, and lines",
         (QStringLiteral("Coral \U0001F3A8 for buttons and the focus ring ") + flag +
          QStringLiteral(" on dark panels\nand links ") + family + QStringLiteral(" only\n"))
             .repeated(4)},
    };
    for (const auto& c : cases) {
        WrappedLabel ours;
        QLabel label;
        label.setWordWrap(true);
        label.setText(c.text);
        ours.setText(c.text);
        const int line = QFontMetrics(ours.font()).lineSpacing();
        for (const int width : {160, 260, 400}) {
            const int height = ours.heightForWidth(width);
            EXPECT_GT(height, line) << c.what << " at " << width;
            // A label's lines are its tallest glyph's; a picture stands on the
            // baseline, so a line of them may differ by a little each.
            EXPECT_NEAR(height, label.heightForWidth(width), 0.2 * label.heightForWidth(width) + line)
                << c.what << " at " << width;
        }
        EXPECT_GT(ours.heightForWidth(160), ours.heightForWidth(400)) << c.what;
    }
    WrappedLabel empty;
    EXPECT_EQ(empty.heightForWidth(200), 0);
}

// What is copied is the text, pictures and line breaks as they were, not the
// place holders that stand for the pictures in the layout.
TEST(WrappedLabel, CopiesTheTextItShows) {
    const QString text = QStringLiteral("Coral \U0001F3A8\U0001F3A8 for ") + family +
                         QStringLiteral("\nand ") + flag + QStringLiteral(" links");
    WrappedLabel label;
    label.setText(text);
    label.resize(300, label.heightForWidth(300));
    label.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&label));
    EXPECT_TRUE(label.selectedText().isEmpty());
    label.selectAll();
    EXPECT_EQ(label.selectedText(), text);
    label.setFocus();
    QTest::keyClick(&label, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), text);

    // Dragged across the first line: its start, up to the line break at most.
    QTest::mousePress(&label, Qt::LeftButton, {}, QPoint(1, 3));
    QMouseEvent move(QEvent::MouseMove, QPointF(299, 3), label.mapToGlobal(QPointF(299, 3)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&label, &move);
    QTest::mouseRelease(&label, Qt::LeftButton, {}, QPoint(299, 3));
    const QString dragged = label.selectedText();
    EXPECT_FALSE(dragged.isEmpty());
    EXPECT_TRUE(text.startsWith(dragged)) << dragged.toStdString();
    EXPECT_FALSE(dragged.contains(QChar::ObjectReplacementCharacter));

    // A new text drops the selection.
    label.setText(QStringLiteral("Ink"));
    EXPECT_TRUE(label.selectedText().isEmpty());
}

} // namespace
} // namespace tessik
