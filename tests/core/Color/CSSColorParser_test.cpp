/*
 * Checks how text is read as a CSS colour, from whole strings down to single numbers. Tables of
 * accepted and rejected spellings come first, then the rules that decide whether a bare number is
 * a byte, a percentage or a fraction, then pairs of spellings that must give one colour. The last
 * tests call the hex, number and angle readers directly, where the syntax is stricter or looser
 * than in the full parser, and repeat some parsing under a locale with a decimal comma. Expected
 * colours are compared as rounded bytes where a table lists them, and otherwise as doubles within
 * a small tolerance.
 */
#include "Color/CSSColorParser.h"

#include <gtest/gtest.h>

#include <array>
#include <clocale>
#include <cmath>
#include <limits>
#include <numbers>

using namespace tessik;

namespace {

// The colour is compared after rounding to bytes, the alpha as a double, so an alpha such as 0x88
// / 255.0 must not lose precision on the way.
struct Accepted {
    const char* text;
    std::array<int, 3> bytes;
    double alpha;
};

// Distances in linear light; anything below this is rounding of the same value.
constexpr double kSame = 1e-12;

// The source profile must match exactly as well: two spellings with equal linear values but
// different profiles do not count as the same colour. The context names the pair in a failure
// message.
void expectSameColor(const ColorValue& a, const ColorValue& b, const char* context) {
    SCOPED_TRACE(context);
    EXPECT_NEAR(a.lr, b.lr, kSame);
    EXPECT_NEAR(a.lg, b.lg, kSame);
    EXPECT_NEAR(a.lb, b.lb, kSame);
    EXPECT_NEAR(a.alpha, b.alpha, kSame);
    EXPECT_EQ(a.source, b.source);
}

// A failed parse is recorded and a colour of -1 in each channel returned, so the caller's checks
// can go on without reading an empty optional.
ColorValue mustParse(const char* text) {
    const auto c = CSSColorParser::parse(QString::fromUtf8(text));
    EXPECT_TRUE(c.has_value()) << text;
    return c.value_or(ColorValue(-1, -1, -1));
}

} // namespace

// Eight hex digits are read by prefix: after "#" alpha comes last, so #ff000080 is red at 128/255,
// but after "0x" it comes first, so 0xff0d75ee has alpha ee/255 here only because its bytes are
// ff, 0d, 75, ee in "#" order.
TEST(CSSColorParser, AcceptedFormsGiveTheirBytesAndAlpha) {
    // After a slash, an unreadable alpha counts as 1, and 150% and -1 are clamped to 1 and 0. A
    // fourth rgb component is alpha too and wins over the slash: "0.5 / 0.2" gives 0.5. Hues wrap,
    // so 480 is 120, and 0.5turn, 200grad and about 3.14159265rad are all 180 degrees, cyan.
    const Accepted cases[] = {
        {"#0D75EE", {13, 117, 238}, 1},
        {"0d75ee", {13, 117, 238}, 1},
        {"0x0d75ee", {13, 117, 238}, 1},
        {"0X0D75EE", {13, 117, 238}, 1},
        {"##0d75ee", {13, 117, 238}, 1},
        {"#0d75ee;", {13, 117, 238}, 1},
        {"  #0d75ee\n", {13, 117, 238}, 1},
        {"#fff", {255, 255, 255}, 1},
        {"#f008", {255, 0, 0}, 0x88 / 255.0},
        {"#ff000080", {255, 0, 0}, 128 / 255.0},
        {"0xff0d75ee", {255, 13, 117}, 0xee / 255.0},
        {"#abcd", {0xaa, 0xbb, 0xcc}, 0xdd / 255.0},
        {"abc", {0xaa, 0xbb, 0xcc}, 1},
        {"RebeccaPurple;", {0x66, 0x33, 0x99}, 1},
        {"rebeccapurple", {0x66, 0x33, 0x99}, 1},
        {"  RED ", {255, 0, 0}, 1},
        {"grey", {128, 128, 128}, 1},
        {"rgb(255, 0, 0)", {255, 0, 0}, 1},
        {"rgb(255 0 0)", {255, 0, 0}, 1},
        {"rgba(255,0,0,1)", {255, 0, 0}, 1},
        {"rgb(255 0 0 / 100%)", {255, 0, 0}, 1},
        {"rgb 255 0 0", {255, 0, 0}, 1},
        {"rgb 255, 128, 0", {255, 128, 0}, 1},
        {"rgb(255 , 128 ,, 0)", {255, 128, 0}, 1},
        {"RGB(255 0 0);", {255, 0, 0}, 1},
        {"rgb (255 0 0)", {255, 0, 0}, 1},
        {"rgb(100%, 0%, 0%)", {255, 0, 0}, 1},
        {"rgb(255 128 0)", {255, 128, 0}, 1},
        {"rgb(1.0, 0, 0)", {255, 0, 0}, 1},
        {"rgb(0.2, 0.5, 1.0)", {51, 128, 255}, 1},
        {"rgb(255 0 0 / x)", {255, 0, 0}, 1},
        {"rgb(255 0 0 / 150%)", {255, 0, 0}, 1},
        {"rgb(255 0 0 / -1)", {255, 0, 0}, 0},
        {"rgb(255 0 0 0.5)", {255, 0, 0}, 0.5},
        {"rgb(255 0 0 0.5 / 0.2)", {255, 0, 0}, 0.5},
        {"rgb(255 0 0 / 0.25)", {255, 0, 0}, 0.25},
        {"rgb(2.55e2 0 0)", {255, 0, 0}, 1},
        {"rgb(0x1.fep7 0 0)", {255, 0, 0}, 1},
        {"hsl(120 100% 50%)", {0, 255, 0}, 1},
        {"hsla(120, 100%, 50%, 1)", {0, 255, 0}, 1},
        {"hsl(120 1 0.5)", {0, 255, 0}, 1},
        {"hsl(480 100% 50%)", {0, 255, 0}, 1},
        {"hsl(120deg 100% 50% / 50%)", {0, 255, 0}, 0.5},
        {"hsl(0.5turn 100% 50%)", {0, 255, 255}, 1},
        {"hsl(200grad 100% 50%)", {0, 255, 255}, 1},
        {"hsl(3.14159265rad 100% 50%)", {0, 255, 255}, 1},
        {"hsl(none 100% 50%)", {255, 0, 0}, 1},
        {"hwb(0 0% 0%)", {255, 0, 0}, 1},
        {"hwb(120 20% 20%)", {51, 204, 51}, 1},
        {"oklch(none none none)", {0, 0, 0}, 1},
        {"oklab(1 0 0)", {255, 255, 255}, 1},
        {"lab(100 0 0)", {255, 255, 255}, 1},
        {"color(srgb 1 0.5 0)", {255, 128, 0}, 1},
        {"color(srgb 100% 50% 0 / 0.5)", {255, 128, 0}, 0.5},
        {"color(xyz-d65 0.9505 1 1.089)", {255, 255, 255}, 1},
        {"color(srgb-linear 1 1 1)", {255, 255, 255}, 1},
        {"hsl(120\t,100%,\t50%)", {0, 255, 0}, 1},
    };
    for (const auto& c : cases) {
        const auto color = CSSColorParser::parse(QString::fromUtf8(c.text));
        // ASSERT ends the test at the first text that does not parse, before the empty optional
        // would be read below.
        ASSERT_TRUE(color.has_value()) << c.text;
        EXPECT_EQ(color->rgb8(), c.bytes) << c.text;
        EXPECT_NEAR(color->alpha, c.alpha, 1e-12) << c.text;
    }
}

// Many entries are one step away from an accepted form. "abc" is a colour but "abcd" needs its
// "#"; one ";" may end the text, but not two, nor one after a space; two "#" are taken, three are
// not.
TEST(CSSColorParser, RejectedFormsGiveNothing) {
    // Only rgb takes alpha as a fourth bare component: hwb, lab and color() refuse it. Tabs beside
    // a number are refused in rgb, though hsl takes them. Digits outside ASCII are no digits, and
    // an exponent may have one sign at most.
    const char* cases[] = {
        "",
        ";",
        "   ",
        "abcd",
        "ab",
        "#abcde",
        "#0d75ee ;",
        "#0d75ee;;",
        "transparent",
        "currentcolor",
        "rgb(none 0 0)",
        "rgb(255 0)",
        "rgb()",
        "rgb(255 0 0 0 0)",
        "rgb(255 0 0",
        "rgb 255 0",
        "rgba 255 0 0 1",
        "color(rec2020 1 0 0)",
        "color(srgb 1 0 0 0.5)",
        "color(srgb 1 0)",
        "hsl(120 100%)",
        "hsl(1e1e 100% 50%)",
        "hsl(120px 100% 50%)",
        "hsl(nonedeg 100% 50%)",
        "hwb(0 0 0 0.5)",
        "oklch(0.7 0.1)",
        "lab(50 0 0 0)",
        "lch(50, 0)",
        "foo(1 2 3)",
        "rgb(\t255 0 0)",
        "rgb(255\t, 0, 0)",
        "rgb(255px 0 0)",
        "rgb(+-1 0 0)",
        "rgb(0x 0 0)",
        "rgb(0x-1 0 0)",
        "rgb(1e 0 0)",
        "rgb(1.2.3 0 0)",
        "###0d75ee",
        "#",
        "0x",
        "#gggggg",
        "0d75e",
        "0d75eef",
        "#0d75ee00ff",
        "rgb(255 0 0) x",
        "red blue",
        "#\u0661\u0662\u0663",
        "rgb(\u0661 0 0)",
        "rgb(0x1p+-5 0 0)",
        "rgb(0x1P-+5 0 0)",
        "rgb(0x1p 0 0)",
        "rgb(0x1p+ 0 0)",
        "rgb(0x1p+-9999999999999999999999 0 0)",
        "rgb(0x1p--5 0 0)",
        "rgb(1e+-5 0 0)",
        "rgb(0x1p5.5 0 0)",
    };
    // The quotes in the message make the empty and blank entries visible when one fails.
    for (const char* text : cases)
        EXPECT_FALSE(CSSColorParser::parse(QString::fromUtf8(text)).has_value()) << '"' << text << '"';
}

// Numbers that are not finite (or overflow to infinity) would make colours
// that can never be saved or shown: such text holds no colour.
TEST(CSSColorParser, NonFiniteComponentsOrAlphaGiveNothing) {
    // Checking the numbers as they are read is not enough. 1e300 is finite but overflows when
    // converted to linear light, 1e308turn when multiplied by 360, and the xyz triple of 1e308
    // when its matrix is applied, so the finished colour has to be finite too.
    const char* cases[] = {
        "rgb(inf 0 0)",
        "rgb(nan, 0, 0)",
        "rgb(-infinity 0 0)",
        "rgb(1e999 0 0)",
        "rgb(1e300 0 0)",
        "rgb(255 0 0 / inf)",
        "rgb(255 0 0 / nan)",
        "rgba(255, 0, 0, nan)",
        "hsl(inf 100% 50%)",
        "hsl(nan 100% 50%)",
        "hsl(1e308turn 100% 50%)",
        "oklab(1e300 0 0)",
        "oklch(0.5 0.1 nan(1))",
        "lab(nan 0 0)",
        "lch(50 1e999 0)",
        "color(srgb-linear 1e999 0 0)",
        "color(display-p3 inf 0 0)",
        "hwb(0 nan 0)",
        "color(xyz 1e308 1e308 1e308)",
    };
    for (const char* text : cases)
        EXPECT_FALSE(CSSColorParser::parse(QString::fromUtf8(text)).has_value()) << text;
    // Tiny numbers underflow to zero the way strtod reads them.
    const auto tiny = CSSColorParser::parse(QStringLiteral("rgb(1e-400 0 0)"));
    // Underflow is not a failure as overflow is: 1e-400 is below the smallest double and reads as
    // exactly 0.
    ASSERT_TRUE(tiny.has_value());
    EXPECT_EQ(tiny->lr, 0.0);
}

TEST(CSSColorParser, RgbScaleRule) {
    // Integers are bytes, so rgb(1, 0, 0) is very dark; with a "." and all at most 1 they are fractions.
    EXPECT_NEAR(mustParse("rgb(1, 0, 0)").srgb().r, 1.0 / 255, 1e-12);
    EXPECT_NEAR(mustParse("rgb(1.0, 0, 0)").srgb().r, 1.0, 1e-12);
    // A point alone is not enough: 1.5 is above 1, so it is read as a byte value, 1.5 / 255.
    EXPECT_NEAR(mustParse("rgb(1.5, 0, 0)").srgb().r, 1.5 / 255, 1e-12);
    // Being at most 1 is not enough either: 1e-1 is written without a point, so it stays on the
    // byte scale.
    EXPECT_NEAR(mustParse("rgb(1e-1, 0, 0)").srgb().r, 0.1 / 255, 1e-12);
    // Percentages are never divided by 255, whichever scale the other pieces use.
    const RGB mixed = mustParse("rgb(50%, 128, 0)").srgb();
    EXPECT_NEAR(mixed.r, 0.5, 1e-12);
    EXPECT_NEAR(mixed.g, 128.0 / 255, 1e-12);
    const RGB grey = mustParse("rgb(50%, 50%, 50%)").srgb();
    EXPECT_NEAR(grey.r, 0.5, 1e-12);
    EXPECT_NEAR(grey.b, 0.5, 1e-12);
    // Nothing is clamped: out-of-range components survive with their sign.
    const ColorValue wide = mustParse("rgb(-0.5, 0.5, 1.5)");
    EXPECT_LT(wide.lr, 0);
    // The 1.5 puts all three components on the byte scale, so red is -0.5 / 255. The negative
    // value has to survive the conversion to linear light and back.
    EXPECT_NEAR(wide.srgb().r, -0.5 / 255, 1e-12);
    EXPECT_NEAR(mustParse("rgb(300 0 0)").srgb().r, 300.0 / 255, 1e-12);
}

// Unitless saturation, lightness, whiteness and blackness are on CSS's 0-100
// scale, as CSS Color 4 reads them; only when they are all at most 1 and one
// is written with a point are they fractions pasted from code.
TEST(CSSColorParser, HslAndHwbScaleRule) {
    // With saturation 0.3 and lightness 0.5 the channels run from 0.35 to 0.65, which round to 89
    // and 166. For hsl(0 1 1) they are 0.0099 and 0.0101, both byte 3. A percentage keeps its own
    // scale while a bare number beside it follows the rule, so "0.3 50%" and "30% 50" agree.
    const Accepted cases[] = {
        {"hsl(120 30 50)", {89, 166, 89}, 1},
        {"hsl(120, 30, 50)", {89, 166, 89}, 1},
        {"hsl(120, 0.3, 0.5)", {89, 166, 89}, 1},
        {"hsl(120 30% 50%)", {89, 166, 89}, 1},
        {"hsl(120 30% 50)", {89, 166, 89}, 1},
        {"hsl(120 0.3 50%)", {89, 166, 89}, 1},
        {"hsla(120 30 50 / 0.5)", {89, 166, 89}, 0.5},
        {"hsl(120 100 50)", {0, 255, 0}, 1},
        {"hsl(120 1 0.5)", {0, 255, 0}, 1},
        {"hsl(0 1 1)", {3, 3, 3}, 1},     // 1 % saturation and lightness: near black
        {"hsl(0 50.5% 1)", {4, 1, 1}, 1}, // a point in a percentage decides nothing
        {"hwb(120 20 20)", {51, 204, 51}, 1},
        {"hwb(120 0.2 0.2)", {51, 204, 51}, 1},
        {"hwb(120 20% 0.2)", {51, 204, 51}, 1},
        {"hwb(0 60 60)", {128, 128, 128}, 1},
        {"hwb(0 1 0)", {255, 3, 3}, 1}, // 1 % whiteness, not white
        {"hwb(0 1.0 0)", {255, 255, 255}, 1},
    };
    for (const auto& c : cases) {
        const auto color = CSSColorParser::parse(QString::fromUtf8(c.text));
        ASSERT_TRUE(color.has_value()) << c.text;
        EXPECT_EQ(color->rgb8(), c.bytes) << c.text;
        EXPECT_NEAR(color->alpha, c.alpha, 1e-12) << c.text;
    }
}

TEST(CSSColorParser, EquivalentSpellingsGiveOneColour) {
    // A percentage is a share of the component's reference range: 25% of 0.4 is chroma 0.1 in
    // oklch, 40% of 0.4 is 0.16 in oklab, and 100% is 125 for a and b in lab but 150 for chroma in
    // lch.
    const std::pair<const char*, const char*> pairs[] = {
        {"#fff", "#ffffff"},
        {"oklch(0.7 0.1 200)", "oklch(70% 25% 200deg)"},
        {"oklch(0.7 0.1 200)", "oklch(70% 0.1 200)"},
        {"oklab(0.5 40% -40%)", "oklab(0.5 0.16 -0.16)"},
        {"lab(50% 0 0)", "lab(50 0 0)"},
        {"lab(50 100% -100%)", "lab(50 125 -125)"},
        {"lch(50 100% 0)", "lch(50 150 0)"},
        {"hsl(90deg 50% 50%)", "hsl(0.25turn 50% 50%)"},
        {"hsl(100grad 50% 50%)", "hsl(90 50% 50%)"},
        {"color(xyz 0.2 0.3 0.4)", "color(xyz-d65 0.2 0.3 0.4)"},
        {"rgb(255 0 0)", "red"},
        {"hsla(120, 100%, 50%, 0.5)", "hsl(120 100% 50% / 0.5)"},
    };
    for (const auto& [a, b] : pairs)
        expectSameColor(mustParse(a), mustParse(b), a);
}

TEST(CSSColorParser, FunctionDetails) {
    // Whiteness and blackness that add up to more than 100% are scaled down to a grey: 0.6 / (0.6
    // + 0.6) = 0.5.
    const RGB grey = mustParse("hwb(0 60% 60%)").srgb();
    EXPECT_NEAR(grey.r, 0.5, 1e-12);
    EXPECT_NEAR(grey.g, 0.5, 1e-12);
    EXPECT_NEAR(grey.b, 0.5, 1e-12);

    const ColorValue p3 = mustParse("color(display-p3 1 0 0)");
    EXPECT_EQ(p3.source, ColorProfile::displayP3);
    // The colour is kept outside sRGB, not clipped to it, which is why reading it back as Display
    // P3 gives red 1 again.
    EXPECT_FALSE(p3.isInSRGBGamut());
    EXPECT_NEAR(p3.displayP3().r, 1, 1e-12);

    const ColorValue linear = mustParse("color(srgb-linear 0.5 0.5 0.5)");
    // These compare exactly, because srgb-linear components are already in the stored form and
    // must pass through no transfer curve.
    EXPECT_EQ(linear.lr, 0.5);
    EXPECT_EQ(linear.lg, 0.5);
    EXPECT_EQ(linear.lb, 0.5);
    EXPECT_EQ(linear.source, ColorProfile::sRGB);

    EXPECT_EQ(mustParse("oklch(none none none)"), ColorValue(0, 0, 0));
    const OKLCH ok = mustParse("oklch(0.7 0.1 200)").oklch();
    EXPECT_NEAR(ok.l, 0.7, 1e-6); // the published OKLab matrices round-trip to about 1e-8
    EXPECT_NEAR(ok.c, 0.1, 1e-6);
    EXPECT_NEAR(ok.h, 200, 1e-3);
    // Lab and LCH are relative to D50, so a neutral Lab colour is an sRGB grey.
    const RGB labGrey = mustParse("lab(50 0 0)").srgb();
    EXPECT_NEAR(labGrey.r, labGrey.b, 1e-6);
    EXPECT_NEAR(mustParse("lab(50 0 0)").lab().l, 50, 1e-4);

    // "grad" ends in "rad": 400grad is one full turn, not 400 radians.
    expectSameColor(mustParse("hsl(400grad 100% 50%)"), mustParse("red"), "400grad");
    // Short hex doubles each digit, the alpha digit included: d becomes dd.
    EXPECT_EQ(mustParse("#abcd").hex8(), QStringLiteral("aabbccdd"));
    EXPECT_EQ(mustParse("#0d75ee").source, ColorProfile::sRGB);
}

// parseHex takes at most one "#" and no spaces or "0x". The full parser accepts those around a hex
// colour, so it has to deal with them itself.
TEST(CSSColorParser, ParseHexOnItsOwn) {
    EXPECT_EQ(CSSColorParser::parseHex(QStringLiteral("F0F8FF"))->hex(), QStringLiteral("f0f8ff"));
    EXPECT_EQ(CSSColorParser::parseHex(QStringLiteral("#AbC"))->hex(), QStringLiteral("aabbcc"));
    EXPECT_EQ(CSSColorParser::parseHex(QStringLiteral("#12345678"))->hex8(), QStringLiteral("12345678"));
    EXPECT_EQ(CSSColorParser::parseHex(QStringLiteral("0d75ee"))->alpha, 1.0);
    for (const char* bad : {"", "#", "##abc", " abc", "abc ", "12345", "1234567", "0x123456", "ab"})
        EXPECT_FALSE(CSSColorParser::parseHex(QString::fromUtf8(bad)).has_value()) << bad;
}

TEST(CSSColorParser, NumberSyntaxIsStrtodInTheCLocale) {
    // Hex floats are part of the syntax: 0x1p-1 is 1 times 2 to the power -1, and -0x.8 is -8/16,
    // both of size 0.5. A leading zero does not mean octal, so 00012 is 12.
    const std::pair<const char*, double> good[] = {
        {"1", 1},       {"-1", -1},     {"+1", 1},    {".5", 0.5},     {"5.", 5},       {"1e3", 1000},
        {"1E-2", 0.01}, {"2.5e+1", 25}, {"0x10", 16}, {"0x1p-1", 0.5}, {"-0x.8", -0.5}, {"00012", 12},
    };
    for (const auto& [text, expected] : good) {
        const auto v = CSSColorParser::plainNumber(QString::fromUtf8(text));
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_EQ(*v, expected) << text;
    }
    // The whole text must be one number. Plain strtod would skip the space in " 1" and read 1 from
    // "1e" or "1,5", leaving the rest; here such leftovers make the text no number.
    for (const char* bad : {"",
                            " 1",
                            "1 ",
                            "+",
                            "-",
                            "++1",
                            "+-1",
                            "1e",
                            "e5",
                            ".",
                            "0x",
                            "0xg",
                            "0x-1",
                            "1,5",
                            "1.2.3",
                            "1f",
                            "0xp1",
                            "\xd9\xa1",
                            "0x1p+-5",
                            "0x1p-+5",
                            "0x1p+",
                            "0x1p",
                            "0x1p+-9999999999999999999999",
                            "1e+-5",
                            "1e-",
                            "0x1.8p1.5",
                            "1e5e5"})
        EXPECT_FALSE(CSSColorParser::plainNumber(QString::fromUtf8(bad)).has_value()) << bad;
    // Accepted by the syntax (the parser refuses them as components).
    EXPECT_TRUE(std::isinf(*CSSColorParser::plainNumber(QStringLiteral("inf"))));
    EXPECT_TRUE(std::isinf(*CSSColorParser::plainNumber(QStringLiteral("-infinity"))));
    EXPECT_TRUE(std::isnan(*CSSColorParser::plainNumber(QStringLiteral("nan"))));
    // Overflow gives infinity as a value and not an empty result, so a caller that needs a finite
    // number has to test for it.
    EXPECT_TRUE(std::isinf(*CSSColorParser::plainNumber(QStringLiteral("1e400"))));
    EXPECT_TRUE(std::isinf(*CSSColorParser::plainNumber(QStringLiteral("0x1p99999"))));
    // Exponents of any length saturate instead of overflowing.
    EXPECT_TRUE(std::isinf(*CSSColorParser::plainNumber(QStringLiteral("0x1p+99999999999999999999999999"))));
    EXPECT_EQ(*CSSColorParser::plainNumber(QStringLiteral("0x1p-99999999999999999999999999")), 0.0);
    EXPECT_EQ(*CSSColorParser::plainNumber(QStringLiteral("1e-99999999999999999999999999")), 0.0);
    // The result may be negative zero, which compares equal to 0.0.
    EXPECT_EQ(*CSSColorParser::plainNumber(QStringLiteral("-1e-400")), 0.0);
    // The zeros after the point make the value even smaller than its exponent says, far below the
    // smallest double.
    EXPECT_EQ(*CSSColorParser::plainNumber(QStringLiteral("0.0000000000000000000001e-390")), 0.0);

    // The second argument is what 100% stands for: 50% of 0.4 is 0.2. Spaces and tabs around the
    // number are dropped, unlike in plainNumber.
    EXPECT_EQ(CSSColorParser::number(QStringLiteral("\t50% "), 0.4), 0.2);
    EXPECT_EQ(CSSColorParser::number(QStringLiteral("none"), 100), 0.0);
    // "none" stands for zero only as a whole word; with a unit after it, it is refused.
    EXPECT_FALSE(CSSColorParser::number(QStringLiteral("none%"), 1).has_value());
    EXPECT_NEAR(*CSSColorParser::angle(QStringLiteral("1rad")), 180 / std::numbers::pi, 1e-12);
    // A full turn is 400 grad, so 100grad is 90 degrees.
    EXPECT_EQ(*CSSColorParser::angle(QStringLiteral("100grad")), 90);
    // The angle is converted but not wrapped into 0 to 360, so a negative turn stays negative.
    EXPECT_EQ(*CSSColorParser::angle(QStringLiteral("-0.25turn")), -90);
    EXPECT_FALSE(CSSColorParser::angle(QStringLiteral("10%")).has_value());
}

// A Qt application sets the process locale from the environment, so a
// decimal comma must not leak into reading numbers.
TEST(CSSColorParser, ReadsNumbersTheSameUnderADecimalCommaLocale) {
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // into a string before the locale changes.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed setlocale leaves the locale as it was, so skipping here has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    const auto half = CSSColorParser::parse(QStringLiteral("rgb(0.5, 0.25, 1.0 / 0.5)"));
    const auto comma = CSSColorParser::parse(QStringLiteral("color(srgb 0,5 0 0)"));
    const auto oklch = CSSColorParser::parse(QStringLiteral("oklch(0.7 0.1 200.5deg)"));
    // The locale is put back before the first ASSERT, which returns from the test when it fails
    // and would otherwise leave the decimal comma on for the tests that follow.
    std::setlocale(LC_ALL, previous.c_str());
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(half->srgb().r, 0.5, 1e-12);
    EXPECT_NEAR(half->srgb().g, 0.25, 1e-12);
    EXPECT_EQ(half->alpha, 0.5);
    // "0,5" is two pieces, 0 and 5, so the function has four components and fails.
    EXPECT_FALSE(comma.has_value());
    ASSERT_TRUE(oklch.has_value());
    // The tolerance is far below 0.5, so a hue cut off at the point, 200, would fail.
    EXPECT_NEAR(oklch->oklch().h, 200.5, 1e-3);
}
