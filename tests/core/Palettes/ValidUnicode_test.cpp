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

} // namespace
} // namespace tessik
