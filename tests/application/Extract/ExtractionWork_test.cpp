#include "Extract/ExtractionWork.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

// A part of a piece of work (the newest ranking of a sheet, say) is
// cancelled with the piece; a newer part replacing an older one cancels
// only the older.
TEST(ExtractionWork, APartIsCancelledWithItsWholeAndAloneByItself) {
    const ExtractionWork::Cancel whole;
    const ExtractionWork::Cancel older = whole.part();
    const auto olderCheck = older.check();
    const ExtractionWork::Cancel newer = whole.part();
    const ExtractionWork::Cancel within = newer.part();
    older.set();
    EXPECT_TRUE(olderCheck());
    EXPECT_FALSE(newer.isSet());
    EXPECT_FALSE(within.isSet());
    EXPECT_FALSE(whole.isSet());

    whole.set();
    EXPECT_TRUE(newer.isSet());
    EXPECT_TRUE(within.check()());
}

} // namespace
} // namespace tessik
