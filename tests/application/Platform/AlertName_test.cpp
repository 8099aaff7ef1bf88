// How an alert quotes a name: whole when short, else its two ends.
#include "Platform/Dialogs.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

TEST(AlertName, ShortNamesWholeLongOnesByTheirEndsBetweenCharacters) {
    const QString family = QString("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"); // 11 units
    const QString emoji = (QString("Brand ") + family + " ").repeated(60) + "v2";
    const QString letters =
        QString("Brand colours for the spring catalogue and the print shop ").repeated(20) + "2";
    const QString fits = QString(alertNameStart + alertNameEnd + 1, 'x');
    EXPECT_EQ(alertName("Brand"), "Brand");
    EXPECT_EQ(alertName(fits), fits);
    EXPECT_EQ(alertName(letters), letters.left(alertNameStart) + QChar(0x2026) + letters.right(alertNameEnd));
    const QString shown = alertName(emoji);
    const qsizetype dots = shown.indexOf(QChar(0x2026));
    ASSERT_GT(dots, 0);
    EXPECT_LE(shown.size(), alertNameStart + alertNameEnd + 1);
    // Cut only between emoji families, never inside one.
    EXPECT_TRUE(emoji.startsWith(shown.left(dots)));
    EXPECT_TRUE(emoji.endsWith(shown.mid(dots + 1)));
    EXPECT_EQ(shown.left(dots).count(QChar(0x200D)) % 3, 0);
    EXPECT_EQ(shown.mid(dots + 1).count(QChar(0x200D)) % 3, 0);
    EXPECT_TRUE(shown.endsWith(" v2"));
}

} // namespace
} // namespace tessik
