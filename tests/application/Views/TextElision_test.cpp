#include "Views/TextElision.h"

#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace TextElision;

// One unit a character, the ellipsis too: widths are counts.
double counted(const QString& text) {
    return double(text.size());
}

TEST(TextElision, NumberedEndIsTheLastWordWithADigit) {
    const struct {
        const char* name;
        const char* end;
    } cases[] = {
        {"Brand 2", " 2"},
        {"Design tokens v3", " v3"},
        {"Brand (12)", " (12)"},
        {"Spring 2025", " 2025"},
        {"Brand", ""},
        {"Brand two", ""},
        {"2", ""},                        // the whole name is no end
        {"Brand 2x4-printing-sheet", ""}, // too long to be a number's word
        {"Brand 2 ", ""},                 // a trailing space is no word
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberedEnd(QString::fromUtf8(c.name)), QString::fromUtf8(c.end)) << c.name;
}

TEST(TextElision, TwoCopiesOfALongNameStayToldApart) {
    const QString name = QStringLiteral("Design tokens for the marketing site");
    const QString first = elideName(name, 20, counted);
    const QString second = elideName(name + QStringLiteral(" 2"), 20, counted);
    EXPECT_NE(first, second);
    EXPECT_EQ(second, QStringLiteral("Design tokens for… 2")); // the start, then the number
    EXPECT_LE(second.size(), 20);
    EXPECT_TRUE(first.endsWith(QStringLiteral("ing site"))) << first.toStdString(); // the middle gives way
    EXPECT_LE(first.size(), 20);
}

TEST(TextElision, NamesAreWholeWhenTheyFitAndNothingWhenNotEvenTheEllipsisDoes) {
    const struct {
        const char* name;
        double width;
        const char* shown;
    } cases[] = {
        {"Brand 2", 7, "Brand 2"}, {"Brand 2", 6.5, "Bra… 2"}, // the space before the ellipsis goes
        {"Brand 2", 4, "B… 2"},    {"Brand 2", 3, "B…2"},      // too narrow for the end: the middle gives way
        {"Brand", 4, "Br…d"},      {"Brand", 1, "…"},          {"Brand", 0.5, ""}, {"", 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elideName(QString::fromUtf8(c.name), c.width, counted), QString::fromUtf8(c.shown))
            << c.name << " in " << c.width;
}

TEST(TextElision, EndAndMiddleNeverSplitASurrogatePairOrLeaveASpaceAtTheCut) {
    const QString text = QStringLiteral("ab ") + QString::fromUtf8("\xF0\x9F\x8E\xA8") + QStringLiteral("cd");
    for (double width = 1; width < text.size(); ++width) {
        for (const QString& shown : {elideEnd(text, width, counted), elideMiddle(text, width, counted)}) {
            EXPECT_LE(shown.size(), width) << width;
            for (qsizetype i = 0; i < shown.size(); ++i) {
                if (shown[i].isHighSurrogate())
                    EXPECT_TRUE(i + 1 < shown.size() && shown[i + 1].isLowSurrogate());
                if (shown[i].isLowSurrogate()) EXPECT_TRUE(i > 0 && shown[i - 1].isHighSurrogate());
            }
            EXPECT_FALSE(shown.contains(QStringLiteral(" ") + ellipsis)) << shown.toStdString();
            EXPECT_FALSE(shown.contains(ellipsis + QStringLiteral(" "))) << shown.toStdString();
        }
    }
    EXPECT_EQ(elideEnd(QStringLiteral("Colors as"), 8, counted), QStringLiteral("Colors…"));
}

} // namespace
} // namespace tessik
