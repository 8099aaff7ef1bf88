// What views show of a note: the start of a long one, never more than they
// lay out at once.
#include "Views/NoteText.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

// The limits are 3 lines and 14 UTF-16 units, and white space left at the cut is dropped before
// the ellipsis. "Brand " and one family make 6 + 8 = 14 and fit; the second family is left out
// whole.
TEST(NoteText, ExcerptIsTheFirstLinesAndCharactersWithAnEllipsisWhenCut) {
    const QString family = QString("\U0001F468\u200D\U0001F469\u200D\U0001F467"); // 8 units
    const struct {
        const char* label;
        QString note;
        QString shown;
    } cases[] = {
        {"empty", "", ""},
        {"short", "Hover fills", "Hover fills"},
        {"three lines, all shown", "a\nb\nc", "a\nb\nc"},
        {"a trailing line break is no fourth line", "a\nb\nc\n", "a\nb\nc\n"},
        {"four lines", "a\nb\nc\nd", "a\nb\nc…"},
        {"blank lines count", "a\n\n\n\nb", "a…"},
        {"characters", "Brand colours for the spring", "Brand colours…"},
        {"an emoji family stays whole", QString("Brand ") + family + family,
         QString("Brand ") + family + "…"},
        {"exactly the characters", "Brand colours", "Brand colours"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NoteText::excerpt(c.note, 3, 14), c.shown) << c.label;
}

TEST(NoteText, OneLineJoinsTheLinesOfTheStart) {
    EXPECT_EQ(NoteText::oneLine("Buttons\nLinks\n", 100), "Buttons Links ");
    // The note is 12 million characters long, yet only its start is wanted. The first 12 become
    // "Links Links " and lose the final space to the ellipsis; the uncut text above keeps its own.
    EXPECT_EQ(NoteText::oneLine(QString("Links\n").repeated(2'000'000), 12), "Links Links…");
}

} // namespace
} // namespace tessik
