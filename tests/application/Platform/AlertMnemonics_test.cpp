// The Alt+letter keys an alert's buttons get.
#include "Platform/Dialogs.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(AlertMnemonics, EachButtonItsFirstFreeLetterOwnMarksKept) {
    const struct {
        QStringList titles;
        QStringList marked;
    } cases[] = {
        {{"OK"}, {"&OK"}},
        {{"Use Anyway", "No"}, {"&Use Anyway", "&No"}},
        {{"Discard", "Keep Editing"}, {"&Discard", "&Keep Editing"}},
        // The second title's first letter is taken: its next free one.
        {{"Delete", "Don't Delete"}, {"&Delete", "D&on't Delete"}},
        // A title's own mark holds its letter against those before it.
        {{"Replace", "&Rename"}, {"R&eplace", "&Rename"}},
        // "&&" is a shown ampersand, not a mark.
        {{"Save && Close", "Cancel"}, {"Save && Close", "&Cancel"}},
        // No letter left: no key.
        {{"A", "a"}, {"&A", "a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withMnemonics(c.titles), c.marked) << c.titles.join('|').toStdString();
}

} // namespace
} // namespace tessik
