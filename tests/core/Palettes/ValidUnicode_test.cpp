#include "Palettes/ValidUnicode.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

// A cut keeps whole user-perceived characters; only a first character longer
// than the room is cut inside, and then between code points.
TEST(ValidUnicode, CutEndsBetweenCharacters) {
    const QString accents = QString("a") + QString(10, QChar(0x301));
    const struct {
        QString text;
        qsizetype units;
        QString cut;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "ab"},
        {"abc", 0, ""},
        {QString("ae\u0301"), 2, "a"},
        {QString("a\U0001F3A8"), 2, "a"},
        {QString("\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA"), 6, QString("\U0001F1EB\U0001F1F7")},
        {accents, 5, accents.left(5)},
        {QString("\U0001F3A8\u0301\u0301"), 3, QString("\U0001F3A8\u0301")},
        {QString("\U0001F3A8\u0301"), 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ValidUnicode::cut(c.text, c.units) == c.cut)
            << c.text.toStdString() << " " << c.units << ": "
            << ValidUnicode::cut(c.text, c.units).toStdString();
}

// The end kept starts where a character starts, read from the end alone:
// an emoji family, a letter with its marks and flags in a long run (paired
// from the run's start) stay whole.
TEST(ValidUnicode, LastPartStartsBetweenCharacters) {
    const QString family = QString("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // 8 units
    const QString flags = QString("\U0001F1EB\U0001F1F7").repeated(100);          // 400 units
    const QString marks = QString("a") + QString(200, QChar(0x301));
    const struct {
        QString text;
        qsizetype units;
        QString last;
    } cases[] = {
        {"abc", 3, "abc"},
        {"abc", 2, "bc"},
        {"abc", 0, ""},
        {QString("ab") + family, 8, family},
        {QString("ab") + family, 7, family.sliced(2)},
        {QString(300, 'x') + family + "z", 9, family + "z"},
        {QString("x") + flags, 6, QString("\U0001F1EB\U0001F1F7")},
        {QString("x\U0001F1F7") + flags, 4, QString("\U0001F1F7")},
        {QString(100, 'x') + marks + "b", 3, "b"},
        {QString(100, 'x') + marks, 3, marks.right(3)},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(ValidUnicode::lastPart(c.text, c.units) == c.last)
            << c.text.size() << " units, " << c.units << ": "
            << ValidUnicode::lastPart(c.text, c.units).size();
}

} // namespace
} // namespace tessik
