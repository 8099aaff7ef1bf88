#include "Views/TextElision.h"

#include <QSet>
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

QStringList texts(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* text : utf8) out.append(QString::fromUtf8(text));
    return out;
}

bool splitsAPair(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && !(i + 1 < text.size() && text[i + 1].isLowSurrogate())) return true;
        if (text[i].isLowSurrogate() && !(i > 0 && text[i - 1].isHighSurrogate())) return true;
    }
    return false;
}

TEST(TextElision, TextsShownTogetherKeepWhereTheyDifferInSight) {
    const struct {
        QStringList shown;
        double width;
        QStringList expected; // empty: only told apart and fitting
    } cases[] = {
        // A number in the middle: the start reads on past it.
        {texts({"Palette 12 with a long name for the spring catalogue",
                "Palette 13 with a long name for the spring catalogue"}),
         24, texts({"Palette 12 with a long…", "Palette 13 with a long…"})},
        // One start shared by all: the ends tell them apart, from a whole word.
        {texts({"--color-cyan-500", "--color-cyan-600", "--color-coral-500"}), 10,
         texts({"…cyan-500", "…cyan-600", "…coral-500"})},
        // Narrower: the word where it parts, whole between ellipses, before a bare fragment ("…l-500").
        {texts({"--color-cyan-500", "--color-coral-500", "--color-violet-500"}), 9,
         texts({"…cyan-500", "…coral-5…", "…violet-…"})},
        // One end shared by all: the starts do.
        {texts({"Red background", "Blue background", "Green background"}), 8,
         texts({"Red bac…", "Blue ba…", "Green b…"})},
        // The numbered last word is one case of it; the other keeps its last word.
        {texts({"Design tokens for the marketing site", "Design tokens for the marketing site 2"}), 20,
         texts({"Design tokens… site", "Design tokens for… 2"})},
        // Shared start and end: the word between them, with what fits around it.
        {texts({"Brand primary 500 light background", "Brand primary 600 light background"}), 14,
         texts({"Brand… 500 li…", "Brand… 600 li…"})},
        // Parting inside a surrogate pair keeps the pair whole.
        {texts({"Palette \xF0\x9F\x8E\xA8 with a long name", "Palette \xF0\x9F\x8E\xAF with a long name"}), 12,
         texts({"Palette \xF0\x9F\x8E\xA8…", "Palette \xF0\x9F\x8E\xAF…"})},
        // Right to left, in logical order: still the number stays.
        {texts({"\xD7\xA4\xD7\x9C\xD7\x98\xD7\x94 12 \xD7\xA2\xD7\x9D \xD7\xA9\xD7\x9D \xD7\x90\xD7\xA8\xD7\x95\xD7\x9A",
                "\xD7\xA4\xD7\x9C\xD7\x98\xD7\x94 13 \xD7\xA2\xD7\x9D \xD7\xA9\xD7\x9D \xD7\x90\xD7\xA8\xD7\x95\xD7\x9A"}),
         9, {}},
        // Many alike, differing in one place or another.
        {texts({"Spring catalogue cover 1", "Spring catalogue cover 2", "Spring catalogue back 1",
                "Autumn catalogue cover 1", "Spring catalogue cover 10"}),
         12, {}},
    };
    for (const auto& c : cases) {
        const QStringList shown = elideApart(c.shown, c.width, counted);
        if (!c.expected.isEmpty()) {
            EXPECT_EQ(shown, c.expected) << c.shown.join(u'|').toStdString();
        }
        for (const QString& text : shown) {
            EXPECT_LE(counted(text), c.width) << text.toStdString();
            EXPECT_FALSE(splitsAPair(text)) << text.toStdString();
        }
        EXPECT_EQ(QSet<QString>(shown.cbegin(), shown.cend()).size(), shown.size())
            << "not told apart: " << shown.join(u'|').toStdString();
    }
}

TEST(TextElision, TextsThatCannotBeToldApartGiveWayAsNames) {
    const QString name = QStringLiteral("Design tokens for the marketing site 2");
    const struct {
        QStringList shown;
        double width;
    } cases[] = {
        {{name}, 20},                 // alone
        {{name, name}, 20},           // the same text beside it
        {{name, QStringLiteral("Other")}, 1}, // room for the ellipsis only
        {{name, QStringLiteral("Other")}, 0.5}, // not even that
    };
    for (const auto& c : cases)
        EXPECT_EQ(elideApart(c.shown, c.width, counted).first(), elideName(name, c.width, counted)) << c.width;
    EXPECT_EQ(elideApart({name, QStringLiteral("Other")}, 40, counted).first(), name); // fits whole
    EXPECT_TRUE(apart({name}).first().alone());
    EXPECT_EQ(apart({QStringLiteral("Brand"), QStringLiteral("Brand 2"), QStringLiteral("Band")}),
              (QList<Apart>{{5, 3}, {5, 0}, {1, 3}})); // each against its closest, not the first
}

} // namespace
} // namespace tessik
