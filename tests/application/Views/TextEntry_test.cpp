// Name and note fields take what is typed and pasted by the library's rule
// for text that enters: at the bound nothing more, with the text and the
// cursor as they were; a long paste its start, cut between characters; each
// said under the field.
#include "Views/TextEntry.h"

#include "Palettes/NameBound.h"
#include "Palettes/ValidUnicode.h"
#include "Platform/Appearance.h"
#include "Views/LegibleInk.h"
#include "Views/ViewStyle.h"
#include "support/Artifacts.h"
#include "support/WaitUntil.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace tessik {
namespace {

const QString family = QString("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // 8 units
const QString flag = QString("\U0001F1EB\U0001F1F7");                         // 4 units

// A megabyte of emoji, combining marks, flags and line breaks.
QString megabytePaste() {
    const QString piece = family + QStringLiteral(" e\u0301\u0323 ") + flag + QStringLiteral("\r\nx\n");
    return piece.repeated(1'000'000 / piece.size());
}

bool endsBetweenCharacters(const QString& whole, qsizetype at) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, whole);
    finder.setPosition(at);
    return finder.isAtBoundary();
}

class TextEntryTest : public ::testing::Test {
protected:
    QWidget window;
    QVBoxLayout* column = nullptr;

    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        column = new QVBoxLayout(&window);
        window.resize(480, 320);
    }
    void showWith(QWidget* field) {
        column->addWidget(field);
        column->addStretch(1);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(testing::waitUntil([&] { return QApplication::activeWindow() == &window; }));
        field->setFocus(Qt::MouseFocusReason);
        ASSERT_TRUE(testing::waitUntil([&] { return field->hasFocus(); }));
    }
};

TEST_F(TextEntryTest, ANameFieldAtItsBoundTakesNothingMoreAndSaysSo) {
    auto* field = new QLineEdit;
    TextEntry* entry = TextEntry::name(field);
    // One unit short of the bound: an emoji (two units) does not fit, a letter does.
    const QString almost = QString(NameBound::maximumLength - 2, u'a') + QStringLiteral("b");
    field->setText(almost);
    showWith(field);
    QSignalSpy edits(field, &QLineEdit::textEdited);
    EXPECT_TRUE(entry->saidForTesting().isEmpty());

    field->setCursorPosition(10);
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QStringLiteral("\U0001F600"), Qt::NoModifier);
    field->insert(family);
    EXPECT_EQ(field->text(), almost);
    EXPECT_EQ(field->cursorPosition(), 10);
    EXPECT_EQ(entry->saidForTesting(), QStringLiteral("The name is full: nothing more fits."));
    ASSERT_TRUE(entry->lineForTesting());
    EXPECT_TRUE(entry->lineForTesting()->isVisible());
    EXPECT_EQ(edits.count(), 0);

    field->end(false);
    QTest::keyClicks(field, QStringLiteral("cd"));
    EXPECT_EQ(field->text(), almost + QStringLiteral("c"));
    EXPECT_EQ(field->cursorPosition(), NameBound::maximumLength);
    EXPECT_EQ(entry->saidForTesting(), QStringLiteral("The name is full: nothing more fits."));
    ASSERT_EQ(edits.count(), 1);
    window.grab().save(testing::artifactPath(QStringLiteral("text-entry-name-full.png")));

    // Room again: it takes text and says nothing.
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(entry->saidForTesting().isEmpty());
    EXPECT_FALSE(entry->lineForTesting()->isVisible());
    QTest::keyClicks(field, QStringLiteral("z"));
    EXPECT_EQ(field->text(), almost.left(almost.size() - 1) + QStringLiteral("z"));

    // Leaving the field takes the floating line away, which is no part of any layout.
    field->clearFocus();
    EXPECT_FALSE(entry->lineForTesting()->isVisible());
}

// A megabyte pasted into an empty name keeps its start as the rule makes it
// (one line, valid, whole characters), says how many characters it kept,
// and tells its one edit with the text kept.
TEST_F(TextEntryTest, ALongPasteIntoANameKeepsItsStartAndSaysHowMuch) {
    auto* field = new QLineEdit;
    TextEntry* entry = TextEntry::name(field);
    field->setText(QStringLiteral("Brand "));
    showWith(field);
    QSignalSpy edits(field, &QLineEdit::textEdited);
    const QString paste = megabytePaste();
    QGuiApplication::clipboard()->setText(paste);
    field->end(false);
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);

    const QString text = field->text();
    QString whole = QStringLiteral("Brand ") + paste;
    whole.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\n', u' ');
    EXPECT_LE(text.size(), NameBound::maximumLength);
    EXPECT_GT(text.size(), NameBound::maximumLength - 8);
    EXPECT_TRUE(text.isValidUtf16());
    EXPECT_TRUE(whole.startsWith(text));
    EXPECT_TRUE(endsBetweenCharacters(whole, text.size()));
    EXPECT_EQ(field->cursorPosition(), text.size());
    ASSERT_EQ(edits.count(), 1);
    EXPECT_EQ(edits.at(0).at(0).toString(), text);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.sliced(6));
    int characters = 0;
    while (finder.toNextBoundary() >= 0)
        ++characters;
    EXPECT_EQ(entry->saidForTesting(),
              QStringLiteral("Only the first %1 characters fit in the name; the rest was left out.")
                  .arg(QLocale(QLocale::English).toString(characters)));

    // A short paste with line breaks is one line.
    field->clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("Two\nlines\r\n"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("Two lines "));
    EXPECT_TRUE(entry->saidForTesting().isEmpty());
}

// A note at its bound: a key at its end, Return and a paste are refused,
// the text and the cursor stay, nothing is told as changed, and the line
// under the editor says the note is full. A long paste keeps its start
// with its line breaks.
TEST_F(TextEntryTest, ANoteAtItsBoundTakesNothingMoreAndALongPasteItsStart) {
    auto* editor = new NoteEditor;
    QLabel* line = editor->entry()->placeLine(&window);
    column->addWidget(line);
    const QString full =
        QStringLiteral("Hover fills and links\n").repeated(1000).left(NameBound::maximumNoteLength);
    editor->setPlainText(full);
    showWith(editor);
    QSignalSpy changes(editor, &QPlainTextEdit::textChanged);
    editor->moveCursor(QTextCursor::End);
    QTest::keyClicks(editor, QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    QGuiApplication::clipboard()->setText(QStringLiteral("pasted"));
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(editor->toPlainText(), full);
    EXPECT_EQ(editor->textCursor().position(), full.size());
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(editor->entry()->saidForTesting(), QStringLiteral("The note is full: nothing more fits."));
    EXPECT_TRUE(line->isVisible());

    // A selection a key replaces makes room for it.
    editor->moveCursor(QTextCursor::Left, QTextCursor::KeepAnchor);
    QTest::keyClicks(editor, QStringLiteral("!"));
    EXPECT_EQ(editor->toPlainText(), full.left(full.size() - 1) + QStringLiteral("!"));
    EXPECT_TRUE(editor->entry()->saidForTesting().isEmpty());
    EXPECT_FALSE(line->isVisible());

    editor->clear();
    const QString paste = megabytePaste();
    QGuiApplication::clipboard()->setText(paste);
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    const QString note = editor->toPlainText();
    // The editor makes a CR LF pair one line break, as it always has.
    const QString whole = QString(paste).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    EXPECT_LE(note.size(), NameBound::maximumNoteLength);
    EXPECT_GT(note.size(), NameBound::maximumNoteLength - 8);
    EXPECT_TRUE(whole.startsWith(note));
    EXPECT_TRUE(endsBetweenCharacters(whole, note.size()));
    EXPECT_TRUE(editor->entry()->saidForTesting().startsWith(QStringLiteral("Only the first ")));
    EXPECT_TRUE(line->isVisible());
}

// What a field says is its accessible description while it holds (after the
// description its owner gave it), so a screen reader tells it with the
// field; the line laid out under a prompt's field is legible text (4.5:1 on
// its window) in the light and dark palettes and the style's own, also when
// the palette changes while it shows. Screenshots of the line in each go to
// the artifact folder.
TEST_F(TextEntryTest, WhatAFieldSaysIsToldWithItAndLegible) {
    auto* field = new QLineEdit;
    field->setAccessibleName(QStringLiteral("Search"));
    TextEntry* entry = TextEntry::line(field, 8, QStringLiteral("search"));
    QLabel* line = entry->placeLine(&window);
    column->addWidget(line);
    entry->setOwnDescription(QStringLiteral("Finds panes."));
    showWith(field);
    QGuiApplication::clipboard()->setText(QStringLiteral("abcdefghij"));
    QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(field->text(), QStringLiteral("abcdefgh"));
    const QString said = entry->saidForTesting();
    EXPECT_EQ(said, QStringLiteral("Only the first 8 characters fit in the search; the rest was left out."));
    EXPECT_EQ(field->accessibleDescription(), QStringLiteral("Finds panes. ") + said);
    field->clear();
    QTest::keyClicks(field, QStringLiteral("ab"));
    EXPECT_TRUE(entry->saidForTesting().isEmpty());
    EXPECT_EQ(field->accessibleDescription(), QStringLiteral("Finds panes."));

    QTest::keyClicks(field, QStringLiteral("cdefghij"));
    ASSERT_FALSE(entry->saidForTesting().isEmpty());
    const QPalette before = QGuiApplication::palette();
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"light", QtAppearance::lightPalette()},
                    {"dark", QtAppearance::darkPalette()},
                    {"style", QApplication::style()->standardPalette()}};
    for (const auto& [name, palette] : palettes) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        const QColor ink = line->palette().color(QPalette::WindowText);
        const QColor ground = window.palette().color(QPalette::Window);
        EXPECT_GE(contrastRatio(ink, ground), 4.5)
            << name << " " << ink.name().toStdString() << " on " << ground.name().toStdString();
        EXPECT_GE(contrastRatio(legibleSecondaryInk(palette), palette.color(QPalette::Window)), 4.5) << name;
        window.grab().save(testing::artifactPath(QStringLiteral("text-entry-line-%1.png").arg(name)));
    }
    QApplication::setPalette(before);
}

} // namespace
} // namespace tessik
