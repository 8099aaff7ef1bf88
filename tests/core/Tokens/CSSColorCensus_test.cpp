/*
 * Checks the census, which counts the colours a stylesheet uses, and the ranking, which merges and
 * orders those counts into a few palette colours. Hand-written cases pin single rules, with
 * counts() and entry() keeping the expectations short. plainCensus() and plainRank() are slow,
 * direct models of the two functions: the random tests feed the same input to model and real
 * function and demand equal results, so a rule changed in one must be changed in the other. The
 * remaining tests cover cancelling, use from two threads and very long runs of unfinished text.
 */
#include "Tokens/CSSColorCensus.h"

#include "Color/CSSColorParser.h"
#include "Color/ColorSpaces.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <thread>

using namespace tessik;
using namespace tessik::CSSColorCensus;

namespace {

// hex8 -> count, for compact expectations.
std::map<QString, int> counts(const QString& css) {
    // Drops names and order, so a test that cares about either must read census() itself. The key
    // carries alpha, which keeps #ffffff and #ffffff80 apart.
    std::map<QString, int> out;
    for (const Entry& e : census(css))
        out[e.color.hex8()] = e.count;
    return out;
}

// The text must be a colour CSSColorParser::parse() accepts, because the result is dereferenced
// without a check.
Entry entry(const char* css, int count, QStringList names = {}) {
    return Entry{*CSSColorParser::parse(QString::fromLatin1(css)), count, names};
}

// The census as its patterns and plain steps have it: every declaration of a
// name resolved again, its value parsed again for each name that refers to
// it. What the census gives, however it gets there.
std::vector<Entry> plainCensus(const QString& input) {
    // Makes \s, \b and word characters follow Unicode: a no-break space may stand before the
    // colon, and an é right after hex digits continues the word, so no literal ends there.
    constexpr auto unicode = QRegularExpression::UseUnicodePropertiesOption;
    static const QRegularExpression comment(QStringLiteral(R"(/\*[\s\S]*?\*/)"));
    // The closing ";" is required and the value cannot cross a brace, so a last declaration that
    // ends at "}" is not one. Its colour can still be found as a literal.
    static const QRegularExpression property(QStringLiteral(R"(--([A-Za-z0-9_-]+)\s*:\s*([^;{}]+);)"),
                                             unicode);
    // Function names match in lower case only, and arguments may nest parentheses one level deep,
    // as in hsl(var(--a)). The hex part also takes five or seven digits; the parser turns those
    // down later. Nine or more digits do not match, since no word boundary follows the eighth.
    static const QRegularExpression literal(
        QStringLiteral(
            R"(#[0-9a-fA-F]{3,8}\b|\b(?:rgba?|hsla?|hwb|oklch|oklab|lab|lch|color)\((?:[^()]|\([^()]*\))*\))"),
        unicode);
    // Stops at the end of the name and does not ask for ")", so var(--a, blue) is a use of --a
    // whatever its fallback is.
    static const QRegularExpression use(QStringLiteral(R"(var\(\s*--([A-Za-z0-9_-]+))"), unicode);
    // Strips spaces and tabs only; a line break at the end of a value stays in it.
    const auto trim = [](QString s) {
        while (!s.isEmpty() && (s.front() == u' ' || s.front() == u'\t'))
            s.remove(0, 1);
        while (!s.isEmpty() && (s.back() == u' ' || s.back() == u'\t'))
            s.chop(1);
        return s;
    };
    QString text = input;
    text.replace(comment, QStringLiteral(" "));

    QHash<QString, QString> values;
    QStringList declared;
    // values keeps the last value of a name, while declared lists the name once per declaration.
    // All values must be in before any is resolved, since a reference may point to a later
    // declaration.
    for (auto it = property.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        values.insert(m.captured(1), trim(m.captured(2)));
        declared.append(m.captured(1));
    }
    QHash<QString, ColorValue> resolved;
    QStringList resolvedOrder;
    for (const QString& name : declared) {
        QString value = values.value(name);
        // Follows one reference by cutting at ")". "var(--a) !important" gives the piece "--a" and
        // takes the value of a. "var(--a, blue)" gives the name "a, blue", which no declaration
        // has, so the value stays as written. Empty pieces are skipped, so even "var())--b)"
        // refers to --b. The value found is not followed further.
        if (value.startsWith(QLatin1String("var("))) {
            const QStringList pieces = value.mid(4).split(u')', Qt::SkipEmptyParts);
            if (!pieces.isEmpty() && trim(pieces.front()).startsWith(QLatin1String("--")) &&
                values.contains(trim(pieces.front()).mid(2)))
                value = values.value(trim(pieces.front()).mid(2));
        }
        // A name declared twice comes through here twice with the same last value, so it is listed
        // only once, or its name would appear twice in an entry.
        if (const auto color = CSSColorParser::parseStylesheetValue(value)) {
            if (!resolved.contains(name)) resolvedOrder.append(name);
            resolved.insert(name, *color);
        }
    }

    struct Tally {
        ColorValue color;
        int count = 0;
        QStringList names;
        int firstSeen = 0;
    };
    std::map<QString, Tally> tallies;
    int seen = 0;
    // Notations with the same hex8 share one tally, and the colour counted last is the one it
    // keeps. firstSeen numbers the tallies in the order they began. The literals are counted
    // before the uses, so the order of these two loops affects both fields.
    const auto count = [&](const ColorValue& color) {
        Tally& t = tallies[color.hex8()];
        if (t.count++ == 0) t.firstSeen = seen++;
        t.color = color;
    };
    for (auto it = literal.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        const auto color = CSSColorParser::parseStylesheetValue(m.captured(0));
        if (!color) continue;
        if (m.captured(0).startsWith(u'#')) {
            // Tells an ID selector from a colour by what follows it: "#add {" is dropped, "#abc;"
            // and "#abc}" count. Only spaces are skipped, so "#abc" with a line break before its
            // "{" counts as a colour. The comma is in the set too, which drops the #ff0000 in
            // "(#ff0000, #0000ff)" but not the #0000ff.
            qsizetype i = m.capturedEnd(0);
            while (i < text.size() && text[i] == u' ')
                ++i;
            if (i < text.size() && QStringLiteral("+,>[.:~{").contains(text[i])) continue;
        }
        count(*color);
    }
    // Runs over the whole text, so a var() inside another declaration counts as well. Names that
    // resolved to no colour add nothing.
    for (auto it = use.globalMatch(text); it.hasNext();) {
        const QString name = it.next().captured(1);
        if (resolved.contains(name)) count(resolved.value(name));
    }
    // Names are attached after the counting and never create a tally: a property set to red that
    // nothing uses leaves no entry.
    for (const QString& name : resolvedOrder) {
        const auto t = tallies.find(resolved.value(name).hex8());
        if (t != tallies.end()) t->second.names.append(QStringLiteral("--") + name);
    }
    std::vector<std::pair<int, Entry>> ordered;
    for (auto& [hex8, t] : tallies) {
        t.names.sort();
        ordered.push_back({t.firstSeen, Entry{t.color, t.count, t.names}});
    }
    // The third comparison is reached when two colours agree in hex() but not in hex8(). As
    // firstSeen differs between tallies, no two compare equal and the result does not depend on
    // std::sort keeping ties in order.
    std::sort(ordered.begin(), ordered.end(), [](const auto& x, const auto& y) {
        if (x.second.count != y.second.count) return x.second.count > y.second.count;
        if (x.second.color.hex() != y.second.color.hex()) return x.second.color.hex() < y.second.color.hex();
        return x.first < y.first;
    });
    std::vector<Entry> entries;
    for (auto& [first, e] : ordered)
        entries.push_back(e);
    return entries;
}

} // namespace

TEST(CSSColorCensusTest, IdSelectorsAreNotColours) {
    struct Case {
        const char* css;
        std::map<QString, int> expected;
    };
    // Named colours such as red are not literals and add nothing by themselves, hence the empty
    // maps beside them. In the last case the declaration of --x goes with its comment, so var(--x)
    // refers to nothing.
    const Case cases[] = {
        {"a { color: #3b82f6 }", {{"3b82f6ff", 1}}},
        {"#fade:hover { color: red }", {}},
        {"#add { }", {}},
        {"#bad.x { }", {}},
        {"#abc > p { }", {}},
        {"#cafe, #b0b { }", {}},
        {"#abc~p{} #abc+p{} #abc[x]{}", {}},
        {"a { background: linear-gradient(#ff0000, #0000ff) }", {{"0000ffff", 1}}},
        {"#abc\n{ }", {{"aabbccff", 1}}},
        {"a{color:#abc}", {{"aabbccff", 1}}},
        {"#abc", {{"aabbccff", 1}}}, // at the end of the text
        {"a { color: RGB(0, 0, 0); background: red }", {}},
        {"a { color: #12345; border-color: #1234567 }", {}}, // five and seven digits do not parse
        {"/* a { color: #fff; --x: #000; } */ b { color: var(--x) }", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(counts(QString::fromLatin1(c.css)), c.expected) << c.css;
}

// #fff and rgb(255 255 255) both become ffffffff and give 2, while #ffffff80 keeps its own entry.
TEST(CSSColorCensusTest, NotationsOfOneColourAddUpButAlphaSeparates) {
    EXPECT_EQ(counts("a { color: #fff; background: rgb(255 255 255); border-color: #ffffff80 }"),
              (std::map<QString, int>{{"ffffffff", 2}, {"ffffff80", 1}}));
    EXPECT_EQ(counts("a { color: hsl(0 100% 50%); fill: #ff0000 }"),
              (std::map<QString, int>{{"ff0000ff", 2}}));
}

TEST(CSSColorCensusTest, CustomPropertiesCountThroughTheirUses) {
    // The count of 3 is the literal #f00 in the declaration plus two uses, one of them with a
    // space after "var(".
    const auto entries =
        census(":root { --brand: #f00; } a { color: var(--brand) } b { fill: var( --brand) }");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].color.hex8(), "ff0000ff");
    EXPECT_EQ(entries[0].count, 3);
    EXPECT_EQ(entries[0].names, QStringList{"--brand"});

    // A named colour counts only through its uses.
    EXPECT_TRUE(census(":root { --accent: red; }").empty());
    const auto used = census(":root { --accent: red; } a { color: var(--accent) }");
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].count, 1);
    EXPECT_EQ(used[0].names, QStringList{"--accent"});
}

TEST(CSSColorCensusTest, OneLevelOfReferenceIsResolved) {
    const QString css = ":root { --a: #00ff00; --b: var(--a) !important; --c: var(--b); --d: var(--a, blue); "
                        "--e: var(--missing); }"
                        "x { color: var(--b); fill: var(--c); stroke: var(--d); outline-color: var(--e) }";
    const auto entries = census(css);
    ASSERT_EQ(entries.size(), 1u);
    // The literal in --a, the var(--a) inside --b and --d (uses in declarations count too) and the
    // uses of --b in --c and in x. --c (a reference to a reference) and --d (a fallback) resolve to nothing.
    EXPECT_EQ(entries[0].count, 5);
    EXPECT_EQ(entries[0].names, (QStringList{"--a", "--b"}));
}

TEST(CSSColorCensusTest, LastDeclarationWinsAndNamesAreSorted) {
    const QString css = ":root { --z: #111; --m: #222; --z: #222; --a: #222 }"
                        "a { color: var(--z) }";
    const auto entries = census(css);
    // #111 once, #222 three times as literals plus one use of --z; --a lacks its ";" and is no declaration.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].color.hex(), "222222");
    EXPECT_EQ(entries[0].count, 4);
    EXPECT_EQ(entries[0].names, (QStringList{"--m", "--z"}));
    // The replaced first declaration of --z still counts as a literal, but --z now resolves to
    // #222, so no name is left for #111.
    EXPECT_EQ(entries[1].color.hex(), "111111");
    EXPECT_TRUE(entries[1].names.isEmpty());
}

// #bbb is written first, yet #aaa comes before it: at equal counts the hex decides, not the place
// in the text.
TEST(CSSColorCensusTest, OrderIsByCountThenHex) {
    const auto entries = census("a{color:#bbb; fill:#aaa; stroke:#ccc; border-color:#ccc}");
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].color.hex(), "cccccc");
    EXPECT_EQ(entries[1].color.hex(), "aaaaaa");
    EXPECT_EQ(entries[2].color.hex(), "bbbbbb");
}

TEST(CSSColorCensusTest, SharedExpressionsAreSafeAcrossThreads) {
    QString css;
    // The hex is padded to six digits, so i = 1 gives #001eef (7919) and every line holds a
    // literal that parses.
    for (int i = 0; i < 200; ++i)
        css += QStringLiteral(":root{--c%1:#%2;} a{color:var(--c%1); fill: rgb(%3 10 20)}\n")
                   .arg(i)
                   .arg(i * 7919 % 0xffffff, 6, 16, QLatin1Char('0'))
                   .arg(i % 256);
    const auto expected = census(css);
    std::vector<Entry> a, b;
    // Each thread writes to a vector of its own, and both are joined before the vectors are read,
    // so the calls to census() are the only thing the threads have in common.
    std::thread t1([&] { a = census(css); });
    std::thread t2([&] { b = census(css); });
    t1.join();
    t2.join();
    EXPECT_EQ(a, expected);
    EXPECT_EQ(b, expected);
}

TEST(CSSColorCensusTest, RankDropsTranslucentColoursAndMergesNearOnes) {
    // #fe0000 lies within the merging distance of #ff0000, giving 5 + 3 = 8. Alpha 80 is 128/255,
    // just above one half, and stays; 7f is 127/255 and goes, taking its 9 out of the total. That
    // leaves 8 + 2 + 2 = 12, and the two colours with count 2 keep the order they came in.
    const std::vector<Entry> entries{entry("#ff0000", 5), entry("#fe0000", 3), entry("#ffffff80", 2),
                                     entry("#ffffff7f", 9), entry("#0000ff", 2)};
    const auto ranked = rank(entries, 10, false, false);
    ASSERT_EQ(ranked.size(), 3u);
    EXPECT_EQ(ranked[0].color.hex(), "ff0000"); // the census's first keeps its colour
    EXPECT_DOUBLE_EQ(ranked[0].share, 8.0 / 12);
    EXPECT_EQ(ranked[1].color.hex8(), "ffffff80");
    EXPECT_EQ(ranked[2].color.hex(), "0000ff");
}

TEST(CSSColorCensusTest, RankCanLeaveOutBackgrounds) {
    // White, black and #f7f7f7 are nearly grey and very light or very dark, so they go. Shares are
    // taken over what remains: 4 + 2 = 6. With backgrounds kept all five return, which also shows
    // that #f7f7f7 is not merged into white.
    const std::vector<Entry> entries{entry("#ffffff", 10), entry("#000000", 8), entry("#f7f7f7", 1),
                                     entry("oklch(0.97 0.025 350)", 4), entry("#3b82f6", 2)};
    const auto kept = rank(entries, 10, true, false);
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_GT(kept[0].color.oklab().l, 0.96);
    EXPECT_GE(kept[0].color.oklch().c, 0.02); // pale, but its chroma reaches 0.02
    EXPECT_DOUBLE_EQ(kept[0].share, 4.0 / 6);
    EXPECT_EQ(rank(entries, 10, false, false).size(), 5u);
}

TEST(CSSColorCensusTest, VibrantRankingWeighsChroma) {
    // (chroma 0.2 + 0.15) * 5 = 1.75 beats (0 + 0.15) * 10 = 1.5.
    const std::vector<Entry> entries{entry("#808080", 10), entry("oklch(0.6 0.2 250)", 5)};
    EXPECT_EQ(rank(entries, 2, false, false)[0].color.hex(), "808080");
    const auto vibrant = rank(entries, 2, false, true);
    EXPECT_NE(vibrant[0].color.hex(), "808080");
}

TEST(CSSColorCensusTest, RankCountAndSmallTotals) {
    const std::vector<Entry> entries{entry("#ff0000", 1), entry("#00ff00", 1)};
    EXPECT_TRUE(rank(entries, 0, false, false).empty());
    EXPECT_EQ(rank(entries, 5, false, false).size(), 2u);
    // With a total of 1 the share is 1 divided by 1. Asking for more colours than there are, as
    // here and above, returns those there are.
    const auto single = rank({entry("#ff0000", 1)}, 3, false, false);
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0].share, 1.0);
    // A wide-gamut colour comes back inside sRGB.
    const auto wide = rank({entry("color(display-p3 1 0 0)", 2)}, 1, false, false);
    ASSERT_EQ(wide.size(), 1u);
    EXPECT_TRUE(wide[0].color.isInSRGBGamut());
}

// A ranking asks whether it is still wanted as it goes (its sheet's count
// may have moved on) and ends with nothing once it is not.
TEST(CSSColorCensusTest, ACancelledRankingEndsWithNoColours) {
    std::vector<Entry> entries;
    // Builds 20000 different colours with falling counts, enough work for rank() to ask its
    // question at least three times.
    for (int i = 0; i < 20000; ++i)
        entries.push_back({ColorValue::sRGB8(i % 256, (i / 256) % 256, 128), 20000 - i, {}});
    int asked = 0;
    EXPECT_TRUE(rank(entries, 8, false, false, [&] { return ++asked >= 3; }).empty());
    EXPECT_EQ(asked, 3); // it stopped at the first question answered yes
    EXPECT_EQ(rank(entries, 8, false, false, [] { return false; }), rank(entries, 8, false, false));
}

TEST(CSSColorCensusTest, UnicodeWhiteSpaceAndWordBoundaries) {
    // A no-break space between a property name and its colon still declares it.
    EXPECT_EQ(counts(QStringLiteral("a { --brand\u00a0: #ff0000; color: var(--brand) }")),
              (std::map<QString, int>{{"ff0000ff", 2}}));
    // A letter after the digits continues the word: "#abcé" is not a literal.
    EXPECT_TRUE(counts(QStringLiteral("a { content: \"#abc\u00e9\" }")).empty());
}

TEST(CSSColorCensusTest, NumbersInStylesheetsAreNotColours) {
    const QString css =
        QStringLiteral(":root { --weight: 400; --scheme-h: 221; --hex: 0xabcdef; --ink: #123456; }\n"
                       "p { font-weight: var(--weight); color: hsl(var(--scheme-h) 50% 50%); "
                       "border-color: var(--ink); }");
    // Only --ink counts, once as a literal and once as a use. The hsl() has the shape of a literal
    // but does not parse with a var() inside, and the use of --scheme-h refers to 221, which is no
    // colour.
    EXPECT_EQ(counts(css), (std::map<QString, int>{{"123456ff", 2}}));
}

TEST(CSSColorCensusTest, HostileRunsStillCountWhatFollowsThem) {
    // These texts are 100000 to 200000 characters long. A search that starts anew at each hyphen
    // and reads to the end of the run takes time that grows with the square of its length. The
    // expected counts are written out here, not taken from plainCensus().
    const QString unterminated = QStringLiteral("--a:").repeated(50000);
    const QString hyphens(100000, u'-');
    const QString unclosedComments = QStringLiteral("/*a").repeated(50000);
    const struct {
        const char* name;
        QString css;
        std::map<QString, int> expected;
    } cases[] = {
        {"a run of declarations without \";\"",
         unterminated + QStringLiteral(";--b: #ff0000; x{color:var(--b)}"),
         {{"ff0000ff", 2}}},
        {"a run of hyphens", hyphens + QStringLiteral(" --b: #00ff00; x{color:var(--b)}"), {{"00ff00ff", 2}}},
        // A comment left open is text: what follows it counts.
        {"comments left open",
         unclosedComments + QStringLiteral(" --b: #0000ff; x{color:var(--b)}"),
         {{"0000ffff", 2}}},
        {"a closed comment after open ones",
         QStringLiteral("/* /* --b: #111111; */ --c: #222222; x{color:var(--b);fill:var(--c)}"),
         {{"222222ff", 2}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(counts(c.css), c.expected) << c.name;
}

// Random text of declarations, repeats, references, fallbacks, literals and
// uses, read by the census and by its plain steps.
TEST(CSSColorCensusTest, AgreesWithItsPlainStepsOnRandomText) {
    // Whole declarations stand beside loose marks, so that joining pieces makes broken forms too:
    // comments that open or close alone, values cut by a brace, hex digits run together with
    // letters.
    const QStringList pieces = {"--a: #fff;",
                                "--a: red;",
                                "--a:var(--b);",
                                "--b: #0a0b0c;",
                                "--b: none;",
                                "--c: var(--a);",
                                "--c:var( --d ) !important;",
                                "--d: var(--a, #f00);",
                                "--d: var())--b);",
                                "--e: rgb(1 2 3 / 50%);",
                                "--f: hsl(var(--a));",
                                "--f: #ffffff80;",
                                "--g: var(--g);",
                                "--a-b: #123;",
                                "--x: aaaaaaaaaaaa;",
                                "var(--a)",
                                "var(--b)",
                                "var(--c)",
                                "var( --d)",
                                "var(--e)",
                                "var(--f)",
                                "var(--x)",
                                "#fff",
                                "#FFF ",
                                "#abc {",
                                "rgb(255 255 255)",
                                "rgba(0,0,0,.5)",
                                "--",
                                "-",
                                "a",
                                ":",
                                ";",
                                "{",
                                "}",
                                "(",
                                ")",
                                ",",
                                " ",
                                "\t",
                                "\n",
                                "/*",
                                "*/",
                                "#",
                                "x{color:"};
    // The fixed seed repeats the same texts from run to run, and a mismatch prints the text that
    // caused it. A length of 0 puts empty text among them.
    std::mt19937 random(20260512);
    std::uniform_int_distribution<qsizetype> piece(0, pieces.size() - 1);
    std::uniform_int_distribution<int> length(0, 60);
    int withEntries = 0;
    for (int round = 0; round < 3000; ++round) {
        QString text;
        for (int i = length(random); i > 0; --i)
            text += pieces[piece(random)];
        const std::vector<Entry> entries = census(text);
        ASSERT_EQ(entries, plainCensus(text)) << text.toStdString();
        withEntries += entries.empty() ? 0 : 1;
    }
    EXPECT_GT(withEntries, 1000); // the comparison is not vacuous
}

// Ranking as it reads: each colour compared with every one kept, in order.
std::vector<PaletteExtractor::Extracted> plainRank(const std::vector<Entry>& entries, int count,
                                                   bool ignoreBackground, bool vibrant) {
    // lab is stored so that a kept colour is converted once, and count is wider than an entry's
    // int because merged counts add up.
    struct Kept {
        ColorValue color;
        OKLab lab;
        long long count;
    };
    std::vector<Kept> kept;
    for (const Entry& e : entries) {
        if (e.color.alpha <= 0.5) continue;
        const OKLab lab = e.color.oklab();
        // Takes the first kept colour near enough, not the nearest, and measures from that colour,
        // which never moves. Lightness 0.50, 0.515 and 0.53 therefore give two colours: the second
        // joins the first, the third is 0.03 away from it. With a component that is infinite or
        // not a number the comparison is false, so such a colour merges with nothing.
        auto absorber = std::find_if(kept.begin(), kept.end(), [&lab](const Kept& k) {
            const double dl = k.lab.l - lab.l, da = k.lab.a - lab.a, db = k.lab.b - lab.b;
            return std::sqrt(dl * dl + da * da + db * db) < 0.02;
        });
        if (absorber != kept.end())
            absorber->count += e.count;
        else
            kept.push_back({e.color, lab, e.count});
    }
    // Must come after merging and before the total, so that backgrounds take their merged counts
    // with them and the shares cover only what is left.
    if (ignoreBackground)
        std::erase_if(kept, [](const Kept& k) {
            return std::sqrt(k.lab.a * k.lab.a + k.lab.b * k.lab.b) < 0.02 &&
                   (k.lab.l > 0.96 || k.lab.l < 0.06);
        });
    long long total = 0;
    for (const Kept& k : kept)
        total += k.count;
    // The added 0.15 leaves greys a score above zero. The score sets the order only; shares below
    // still come from the plain counts.
    const auto score = [vibrant](const Kept& k) {
        return vibrant ? (k.color.oklch().c + 0.15) * double(k.count) : double(k.count);
    };
    // A stable sort is needed because equal scores must keep the order of the entries.
    std::stable_sort(kept.begin(), kept.end(),
                     [&](const Kept& x, const Kept& y) { return score(x) > score(y); });
    std::vector<PaletteExtractor::Extracted> result;
    // A negative count is raised to 0 before the conversion, which would otherwise make it a huge
    // unsigned number. The divisor is at least 1, and colours are mapped into sRGB only here,
    // after all comparing is done.
    for (std::size_t i = 0; i < kept.size() && i < std::size_t(std::max(count, 0)); ++i)
        result.push_back(
            {kept[i].color.gamutMappedToSRGB(), double(kept[i].count) / (total < 2 ? 1.0 : double(total))});
    return result;
}

// Random colours, many of them near others, some far outside the gamut, some
// translucent, a few whose OKLab is not finite, ranked both ways.
TEST(CSSColorCensusTest, RankAgreesWithComparingEveryKeptColour) {
    std::mt19937 random(20260520);
    std::uniform_real_distribution<double> unit(0, 1);
    // One draw picks the kind: 5% far above the range, 2% below it, 1% huge, and the other 92% on
    // steps of 0.025.
    const auto component = [&] {
        const double u = unit(random);
        if (u < 0.05) return 1e3 * unit(random);        // far out of the gamut
        if (u < 0.07) return -5 * unit(random);         // below it
        if (u < 0.08) return u < 0.075 ? 1e300 : 1e308; // huge, to infinity in OKLab
        return std::round(unit(random) * 40) / 40;      // on a coarse grid: many near one another
    };
    for (int round = 0; round < 300; ++round) {
        std::vector<Entry> entries;
        for (int i = int(unit(random) * 400); i > 0; --i) {
            // An alpha of exactly 0.5 is on the dropped side of the limit, so about a fifth of the
            // entries must vanish from both rankings.
            const double alpha = unit(random) < 0.2 ? 0.5 : 1.0;
            ColorValue color(component(), component(), component(), alpha, ColorProfile::sRGB);
            // Jitter below and past the merging distance.
            color.lr += (unit(random) - 0.5) * 0.01;
            // The counts are random and not in falling order, so rank() cannot lean on the
            // census's ordering of its input.
            entries.push_back(Entry{color, 1 + int(unit(random) * 5), {}});
        }
        for (const bool background : {false, true})
            for (const bool vibrant : {false, true})
                ASSERT_EQ(rank(entries, 12, background, vibrant), plainRank(entries, 12, background, vibrant))
                    << "round " << round;
    }
}

TEST(CSSColorCensusTest, ACancelledCensusStopsBetweenSteps) {
    QString css;
    for (int i = 0; i < 300; ++i)
        css += QStringLiteral(":root{--c%1:#%2;} a{color:var(--c%1)}\n")
                   .arg(i)
                   .arg(i * 7919 % 0xffffff, 6, 16, QLatin1Char('0'));
    EXPECT_EQ(census(css, [] { return false; }), census(css));
    EXPECT_TRUE(census(css, [] { return true; }).empty());
    // Cancelled partway through, at any step: nothing half counted comes out.
    for (int allowed : {1, 2, 50, 400, 700}) {
        // Question number allowed + 1 is the first answered yes, and at most one more may follow:
        // with 50 allowed, no more than 52 are asked. The result is empty even at 700, so these
        // 300 lines must lead census() to ask more than 700 times.
        int asked = 0;
        EXPECT_TRUE(census(css, [&] { return ++asked > allowed; }).empty()) << allowed;
        EXPECT_LE(asked, allowed + 2) << "it went on after being cancelled";
    }
}
