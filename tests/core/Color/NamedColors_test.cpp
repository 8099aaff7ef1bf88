/*
 * Pins the table of CSS colour names and the two ways of searching it: by name, giving a hex
 * string, and by colour, giving the nearest entry with its distance. The table's alphabetical
 * order matters beyond tidiness, since it decides which of two names for the same colour is
 * expected from the search. Near-neutral colours form a group of their own, and the tests fix both
 * its members and the rule that a faint tint is described from within it.
 */
#include "Color/CSSColorParser.h"
#include "Color/NamedColors.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>
#include <cmath>

using namespace tessik;

TEST(NamedColors, TableHoldsTheCSSColoursInOrder) {
    const auto& all = NamedColors::all();
    ASSERT_EQ(all.size(), 148u);
    QSet<QString> names;
    for (std::size_t i = 0; i < all.size(); ++i) {
        const auto& e = all[i];
        EXPECT_EQ(e.name, e.name.toLower());
        EXPECT_EQ(e.hex.size(), 6) << qPrintable(e.name);
        EXPECT_EQ(e.hex, e.hex.toLower()) << qPrintable(e.name);
        // The hex is stored without a leading #, and the parser must accept it in that form; later
        // tests rely on this when they turn entries into colours.
        EXPECT_TRUE(CSSColorParser::parseHex(e.hex).has_value()) << qPrintable(e.name);
        if (i > 0) {
            // Strictly less, so a repeated name fails as well as a misplaced one.
            EXPECT_LT(all[i - 1].name, e.name);
        }
        names.insert(e.name);
    }
    for (const char* gray :
         {"darkgray", "darkslategray", "dimgray", "gray", "lightgray", "lightslategray", "slategray"}) {
        // Derives the second spelling, for example darkslategrey from darkslategray, and requires
        // both to give the same hex.
        QString grey = QString::fromLatin1(gray);
        grey.replace(QStringLiteral("gray"), QStringLiteral("grey"));
        EXPECT_EQ(NamedColors::hex(QLatin1String(gray)), NamedColors::hex(grey)) << gray;
    }
    // These two CSS keywords stand for no fixed opaque colour, so they have no six-digit value to
    // store.
    EXPECT_FALSE(names.contains(QStringLiteral("transparent")));
    EXPECT_FALSE(names.contains(QStringLiteral("currentcolor")));
    EXPECT_EQ(NamedColors::hex(QStringLiteral("aliceblue")), QStringLiteral("f0f8ff"));
    EXPECT_EQ(NamedColors::hex(QStringLiteral("lightgoldenrodyellow")), QStringLiteral("fafad2"));
    EXPECT_EQ(NamedColors::hex(QStringLiteral("mediumspringgreen")), QStringLiteral("00fa9a"));
    EXPECT_EQ(NamedColors::hex(QStringLiteral("yellowgreen")), QStringLiteral("9acd32"));
}

TEST(NamedColors, LookupLowerCasesButDoesNotTrim) {
    EXPECT_EQ(NamedColors::hex(QStringLiteral("RebeccaPurple")), QStringLiteral("663399"));
    // Trimming is left to the caller: a leading space makes the name unknown.
    EXPECT_FALSE(NamedColors::hex(QStringLiteral(" red")).has_value());
    EXPECT_FALSE(NamedColors::hex(QStringLiteral("transparent")).has_value());
    EXPECT_FALSE(NamedColors::hex(QString()).has_value());
}

TEST(NamedColors, NearestName) {
    struct Case {
        int r, g, b;
        const char* name;
    };
    // Where two names share a value, the one earlier in the alphabet is expected: aqua over cyan,
    // fuchsia over magenta, gray over grey. The other rows, such as 13,117,238, match no entry
    // exactly and test the distance itself.
    const Case cases[] = {
        {0, 255, 255, "aqua"},      {255, 0, 255, "fuchsia"},        {128, 128, 128, "gray"},
        {250, 250, 250, "snow"},    {127, 127, 128, "gray"},         {13, 117, 238, "royalblue"},
        {120, 110, 100, "dimgray"}, {47, 79, 79, "darkslategray"},   {0, 0, 0, "black"},
        {255, 255, 255, "white"},   {102, 51, 153, "rebeccapurple"},
    };
    for (const auto& c : cases) {
        const auto match = NamedColors::nearest(ColorValue::sRGB8(c.r, c.g, c.b));
        EXPECT_EQ(match.name, QLatin1String(c.name)) << c.r << "," << c.g << "," << c.b;
    }
    // An exact hit must give a distance of precisely 0, with no residue from the conversion.
    EXPECT_EQ(NamedColors::nearest(ColorValue::sRGB8(0, 255, 255)).deltaE, 0);
    EXPECT_EQ(NamedColors::nearest(ColorValue::sRGB8(128, 128, 128)).deltaE, 0);
    const auto dim = NamedColors::nearest(ColorValue::sRGB8(120, 110, 100));
    EXPECT_GT(dim.deltaE, 0);
}

// A near-neutral colour is only ever described by one of the neutral names.
TEST(NamedColors, NeutralCandidatesAreTheTwentyTwoNeutralNames) {
    QStringList neutral;
    for (const auto& e : NamedColors::all()) {
        // Dereferenced unchecked, which relies on each stored hex parsing, as the table test
        // requires.
        const OKLab lab = CSSColorParser::parseHex(e.hex)->oklab();
        // The square root is the OKLab chroma, and below 0.03 a colour counts as neutral. The grey
        // spellings are skipped because they repeat the gray ones.
        if (std::sqrt(lab.a * lab.a + lab.b * lab.b) < 0.03 && !e.name.endsWith(QLatin1String("grey")))
            neutral << e.name;
    }
    const QStringList expected{"aliceblue",     "azure",      "black", "darkgray",  "dimgray", "floralwhite",
                               "gainsboro",     "ghostwhite", "gray",  "honeydew",  "ivory",   "lavender",
                               "lavenderblush", "lightgray",  "linen", "mintcream", "oldlace", "seashell",
                               "silver",        "snow",       "white", "whitesmoke"};
    // The lists are compared in order, so the expected names have to stay alphabetical like the
    // table.
    EXPECT_EQ(neutral, expected);

    // A faint pink grey is near-neutral, so only a neutral name describes it.
    ASSERT_LT(ColorValue::sRGB8(255, 240, 240).oklch().c, 0.03);
    const auto faint = NamedColors::nearest(ColorValue::sRGB8(255, 240, 240));
    EXPECT_TRUE(expected.contains(faint.name)) << qPrintable(faint.name);
}

TEST(NamedColors, ColoursOutsideTheGamutAreMeasuredUnclipped) {
    const ColorValue p3Red = ColorValue::displayP3(1, 0, 0);
    const ColorValue clipped = ColorValue::sRGB8(255, 0, 0);
    // Red is still the nearest name, but the distance is taken from the wide colour itself, so it
    // stays above 0.
    const auto wide = NamedColors::nearest(p3Red);
    EXPECT_EQ(wide.name, QStringLiteral("red"));
    EXPECT_GT(wide.deltaE, 0.01); // the clipped colour would be at distance 0
    EXPECT_EQ(NamedColors::nearest(clipped).deltaE, 0);
}
