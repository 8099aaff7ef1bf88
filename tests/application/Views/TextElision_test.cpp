#include "Views/TextElision.h"

#include <QSet>
#include <QTextBoundaryFinder>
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
    for (const char* text : utf8)
        out.append(QString::fromUtf8(text));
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
        // Too narrow for a whole word before the end: the first word gives
        // way inside itself rather than the start going ("…site").
        {texts({"Design tokens for the marketing site", "Design tokens for the marketing site 2"}), 10,
         texts({"Desi… site", "Design… 2"})},
        // Shared start and end: the word between them, with what fits around it.
        {texts({"Brand primary 500 light background", "Brand primary 600 light background"}), 14,
         texts({"Brand… 500 li…", "Brand… 600 li…"})},
        // Parting inside a surrogate pair keeps the pair whole.
        {texts({"Palette \xF0\x9F\x8E\xA8 with a long name", "Palette \xF0\x9F\x8E\xAF with a long name"}),
         12, texts({"Palette \xF0\x9F\x8E\xA8…", "Palette \xF0\x9F\x8E\xAF…"})},
        // Right to left, in logical order: still the number stays.
        {texts({"\xD7\xA4\xD7\x9C\xD7\x98\xD7\x94 12 \xD7\xA2\xD7\x9D \xD7\xA9\xD7\x9D "
                "\xD7\x90\xD7\xA8\xD7\x95\xD7\x9A",
                "\xD7\xA4\xD7\x9C\xD7\x98\xD7\x94 13 \xD7\xA2\xD7\x9D \xD7\xA9\xD7\x9D "
                "\xD7\x90\xD7\xA8\xD7\x95\xD7\x9A"}),
         9,
         {}},
        // Many alike, differing in one place or another.
        {texts({"Spring catalogue cover 1", "Spring catalogue cover 2", "Spring catalogue back 1",
                "Autumn catalogue cover 1", "Spring catalogue cover 10"}),
         12,
         {}},
    };
    for (const auto& c : cases) {
        const QStringList shown = elideApartForTesting(c.shown, c.width, counted);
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
        {{name}, 20},                           // alone
        {{name, name}, 20},                     // the same text beside it
        {{name, QStringLiteral("Other")}, 1},   // room for the ellipsis only
        {{name, QStringLiteral("Other")}, 0.5}, // not even that
    };
    for (const auto& c : cases)
        EXPECT_EQ(elideApartForTesting(c.shown, c.width, counted).first(), elideName(name, c.width, counted))
            << c.width;
    EXPECT_EQ(elideApartForTesting({name, QStringLiteral("Other")}, 40, counted).first(), name); // fits whole
    EXPECT_TRUE(apart({name}).first().alone());
    EXPECT_EQ(apart({QStringLiteral("Brand"), QStringLiteral("Brand 2"), QStringLiteral("Band")}),
              (QList<Apart>{{5, 3}, {5, 0}, {1, 3}})); // each against its closest, not the first
}

// One unit a grapheme cluster, two for a letter of a wide (CJK) script: the
// widths of a font that draws clusters whole.
double clusters(const QString& text) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    double width = 0;
    for (qsizetype from = 0, to = finder.toNextBoundary(); to >= 0; from = to, to = finder.toNextBoundary())
        width += text[from].unicode() >= 0x3000 && text[from].unicode() < 0xA000 ? 2 : 1;
    return width;
}

QList<qsizetype> clusterStarts(const QString& text) {
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype p = 0; p >= 0; p = finder.toNextBoundary())
        starts.append(p);
    return starts;
}

// Every piece of `shown` between ellipses is whole clusters of `original`:
// it occurs there starting and ending between clusters.
bool keepsClustersWhole(const QString& original, const QString& shown) {
    const QList<qsizetype> starts = clusterStarts(original);
    for (const QString& piece : shown.split(ellipsis, Qt::SkipEmptyParts)) {
        bool whole = false;
        for (qsizetype at = original.indexOf(piece); at >= 0 && !whole; at = original.indexOf(piece, at + 1))
            whole = starts.contains(at) && starts.contains(at + piece.size());
        if (!whole) return false;
    }
    return true;
}

// Twins that share one first word too long to show whole keep as much of
// their start as fits, then where they part, never their last word alone
// ("…one" / "…two" read like names of their own). In Hangul too, composed
// or as jamo (clusters of several characters).
TEST(TextElision, TwinsWithALongFirstWordKeepTheirStartThenWhereTheyPart) {
    const QString latin = QStringLiteral("Brandcolourguidebookforthespringcatalogueprintshop");
    const QString hangul = QString::fromUtf8("\xEB\xB8\x8C\xEB\x9E\x9C\xEB\x93\x9C\xEC\x83\x89\xEC\x83\x81"
                                             "\xEC\x95\x88\xEB\x82\xB4\xEC\x84\x9C\xEB\xB4\x84\xEC\xB9\xB4"
                                             "\xED\x83\x88\xEB\xA1\x9C\xEA\xB7\xB8\xEC\x9D\xB8\xEC\x87\x84"
                                             "\xEC\x86\x8C"); // 브랜드색상안내서봄카탈로그인쇄소
    const QString first = QString::fromUtf8(" \xEC\xB2\xAB\xEC\xA7\xB8"),
                  second = QString::fromUtf8(" \xEB\x91\x98\xEC\xA7\xB8");
    const struct {
        QStringList shown;
        double width;
        QStringList expected;
    } cases[] = {
        {{latin + " one", latin + " two"}, 18, {"Brandcolourgu\u2026 one", "Brandcolourgu\u2026 two"}},
        {{latin + " one", latin + " two"}, 6, {"B\u2026 one", "B\u2026 two"}},
        {{hangul + first, hangul + second},
         12,
         {hangul.left(8) + ellipsis + first, hangul.left(8) + ellipsis + second}},
        {{(hangul + first).normalized(QString::NormalizationForm_D),
          (hangul + second).normalized(QString::NormalizationForm_D)},
         12,
         {(hangul.left(8) + ellipsis + first).normalized(QString::NormalizationForm_D),
          (hangul.left(8) + ellipsis + second).normalized(QString::NormalizationForm_D)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(elideApartForTesting(c.shown, c.width, clusters), c.expected)
            << c.shown.first().toStdString() << " " << c.width;
}

TEST(TextElision, EveryCutFallsBetweenGraphemeClusters) {
    const QStringList names = texts({
        "Rose caf\xC3\xA9 "
        "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7\xE2\x80\x8D"
        "\xF0\x9F\x91\xA6 accent",                 // a ZWJ family
        "Cafe\xCC\x81 noir e\xCC\x81te\xCC\x81 2", // e + combining acute
        "Trip "
        "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 "
        "flags", // FR DE JP
        "\xE1\x84\x92\xE1\x85\xA1\xE1\x86\xAB\xE1\x84\x80\xE1\x85\xB3\xE1\x86\xAF "
        "\xE1\x84\x91\xE1\x85\xA1\xE1\x86\xAF"
        "\xE1\x84\x85\xE1\x85\xA6\xE1\x84\x90\xE1\x85\xB3", // Hangul in conjoining jamo
        "Thumbs \xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD up \xF0\x9F\x8F\xB3\xEF\xB8\x8F\xE2\x80\x8D\xF0\x9F\x8C\x88 "
        "pride", // skin tone, flag sequence
    });
    for (const QString& name : names) {
        // Alone, and among names that part from it inside a cluster.
        QString sibling = name;
        sibling.insert(sibling.size() - 7, QChar(0x0301));
        QString cousin = name;
        cousin.replace(QString::fromUtf8("\xF0\x9F\x91\xA6"), QString::fromUtf8("\xF0\x9F\x91\xA7"));
        const QStringList together{name, sibling, cousin};
        for (double width = 1; width <= clusters(name); ++width) {
            const QStringList shown{elideEnd(name, width, clusters), elideMiddle(name, width, clusters),
                                    elideName(name, width, clusters),
                                    elideApartForTesting(together, width, clusters).first()};
            for (const QString& text : shown) {
                EXPECT_LE(clusters(text), width) << text.toStdString();
                EXPECT_TRUE(keepsClustersWhole(name, text))
                    << name.toStdString() << " as " << text.toStdString();
            }
        }
    }
    // The family's last person never stands for the family.
    const QString caption = names.first();
    for (double width = 2; width < clusters(caption); ++width)
        EXPECT_FALSE(elideName(caption, width, clusters)
                         .startsWith(QString(ellipsis) + QString::fromUtf8("\xF0\x9F\x91\xA6")))
            << width;
}

TEST(TextElision, NamesInWideScriptsThatPartNearTheEndUseTheRoomThereIs) {
    const QStringList names = texts(
        {"\xE8\xAE\xBE\xE8\xAE\xA1\xE7\xB3\xBB\xE7\xBB\x9F\xE9\xA2\x9C\xE8\x89\xB2"
         "\xE8\xB0\x83\xE8\x89\xB2\xE6\x9D\xBF\xE7\xAC\xAC\xE4\xBA\x8C\xE7\x89\x88",
         "\xE8\xAE\xBE\xE8\xAE\xA1\xE7\xB3\xBB\xE7\xBB\x9F\xE9\xA2\x9C\xE8\x89\xB2"
         "\xE8\xB0\x83\xE8\x89\xB2\xE6\x9D\xBF\xE7\xAC\xAC\xE4\xB8\x89\xE7\x89\x88"}); // …第二版 / …第三版
    const QString second = QString::fromUtf8("\xE4\xBA\x8C"), third = QString::fromUtf8("\xE4\xB8\x89");
    const struct {
        double width;
        const char* first; // empty: only the rule below
    } cases[] = {
        // As much of the start as fits, then the end from where they part.
        {7, "\xE8\xAE\xBE\xE2\x80\xA6\xE4\xBA\x8C\xE7\x89\x88"},             // 设…二版
        {9, "\xE8\xAE\xBE\xE8\xAE\xA1\xE2\x80\xA6\xE4\xBA\x8C\xE7\x89\x88"}, // 设计…二版
        {13, "\xE8\xAE\xBE\xE8\xAE\xA1\xE7\xB3\xBB\xE7\xBB\x9F\xE2\x80\xA6\xE4\xBA\x8C\xE7\x89"
             "\x88"}, // 设计系统…二版
        {16, ""},
        {20, ""},
        {23, ""},
    };
    for (const auto& c : cases) {
        const QStringList shown = elideApartForTesting(names, c.width, clusters);
        if (*c.first) EXPECT_EQ(shown.first(), QString::fromUtf8(c.first)) << c.width;
        EXPECT_NE(shown[0], shown[1]) << c.width;
        EXPECT_TRUE(shown[0].contains(second) && shown[1].contains(third)) << shown[0].toStdString();
        for (const QString& text : shown) {
            EXPECT_LE(clusters(text), c.width) << text.toStdString();
            // No more than one wide letter's room goes unused.
            EXPECT_GE(clusters(text), c.width - 2) << text.toStdString();
        }
    }
}

TEST(TextElision, VeryLongTextsAreCutAtTheirEndsAndWhereTheyPart) {
    // 10 MB of a name, beside one that differs at its end, and texts made of
    // nothing but flags or of one letter under endless marks.
    const QString filler = QStringLiteral("Design tokens for the spring catalogue ").repeated(130'000);
    const QString first = QStringLiteral("Brand ") + filler + QStringLiteral("light 1");
    const QString second = QStringLiteral("Brand ") + filler + QStringLiteral("light 2");
    const QString flags = QString::fromUtf8("\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7").repeated(1'000'000);
    const QString marks =
        QStringLiteral("e") + QString(QChar(0x0301)).repeated(1'000'000) + QStringLiteral(" end");
    ASSERT_GE(first.size() * 2, 10'000'000);

    EXPECT_EQ(elideName(first, 20, counted), QStringLiteral("Brand Design toke… 1"));
    EXPECT_EQ(elideEnd(first, 12, counted), QStringLiteral("Brand Desig…"));
    EXPECT_EQ(elideMiddle(first, 11, counted), QStringLiteral("Brand…ght 1"));
    const QStringList shown = elideApartForTesting({first, second}, 16, counted);
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Brand Design… 1"), QStringLiteral("Brand Design… 2")}));

    const QString cutFlags = bounded(flags, 3);
    EXPECT_EQ(cutFlags, flags.left(12) + ellipsis + flags.right(12));
    EXPECT_FALSE(splitsAPair(elideMiddle(flags, 9, clusters)));
    EXPECT_LT(bounded(marks, 3).size(), 20'000);
    EXPECT_TRUE(elideEnd(marks, 3, counted).size() <= 3);

    // Parting far inside (beyond any screen) counts as sharing all of it.
    const QList<Apart> aparts = apart({first, second}, 100);
    EXPECT_EQ(aparts[0], (Apart{first.size(), 0}));
    // Parting in the middle of what a screen shows keeps that place.
    const QString middle = QStringLiteral("x").repeated(150);
    const QList<Apart> near = apart(
        {middle + QStringLiteral(" alpha ") + middle, middle + QStringLiteral(" omega ") + middle}, 200);
    EXPECT_EQ(near[0].sharedStart, 151);
    EXPECT_EQ(elideApart(middle + QStringLiteral(" alpha ") + middle, near[0], 12, counted),
              QStringLiteral("…alpha xxxx…"));
}

} // namespace
} // namespace tessik
