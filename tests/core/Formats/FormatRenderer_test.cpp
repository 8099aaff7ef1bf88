/*
 * Checks how a template such as "rgb({r} {g} {b})" becomes text: which placeholders are replaced,
 * how numbers are rounded and trimmed, and what is copied unchanged. Most tests go through the
 * local `render` helper with a fixed blue. `FormatRenderer::num` and `FormatRenderer::value` are
 * also called directly, to test the number rule and the token names apart from the parsing. One
 * test changes the process locale and has to put it back, since the other tests share it.
 */
#include "Formats/FormatRenderer.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <clocale>
#include <limits>
#include <string>

using namespace tessik;

namespace {
// The reference colour for most expected texts here. Changing it invalidates the literals in
// nearly every test.
const ColorValue kBlue = ColorValue::sRGB8(13, 117, 238);

// Decodes the literal as UTF-8, so byte escapes such as \xcc\x81 arrive in the renderer as one
// combining accent (U+0301).
QString render(const char* templateText, const ColorValue& color = kBlue) {
    return FormatRenderer::render(QString::fromUtf8(templateText), color);
}
} // namespace

TEST(FormatRenderer, WorkedExample) {
    // Without a precision, a value is rounded to the token's own number of digits and trailing
    // zeros are dropped: the hue 278.036 becomes 278.0 and then 278, and 0.90203 becomes 0.9020
    // and then 0.902. With a precision the zeros stay, hence "1 1.00" for the alpha.
    const std::pair<const char*, const char*> cases[] = {
        {"#{HEX}", "#0D75EE"},
        {"#{hex8}", "#0d75eeff"},
        {"rgb({r} {g} {b})", "rgb(13 117 238)"},
        {"{rf}, {rf:3}", "0.051, 0.051"},
        {"{a} {a:2}", "1 1.00"},
        {"hsl({h:0} {s:0}% {l:0}%)", "hsl(212 90% 49%)"},
        {"{name}", "royalblue"},
        {"{HEX8} {ARGB} {argb} {a255} {apct}", "0D75EEFF FF0D75EE ff0d75ee 255 100"},
        {"{p3.hex} {P3.HEX}", "3473e6 3473E6"},
        {"{lum}", "0.1898"},
        {"{h} {s} {l} {hsb.h} {hsb.s} {hsb.b}", "212 90 49 212 95 93"},
        {"{c} {m} {y} {k}", "95 51 0 7"},
        {"{ok.l} {ok.c} {ok.h} {ok.a} {ok.b}", "0.581 0.2014 257.2 -0.0447 -0.1964"},
        {"{lab.l} {lab.a} {lab.b} {lch.l} {lch.c} {lch.h}", "49.53 9.83 -69.62 49.53 70.31 278"},
        {"{p3.r} {p3.g} {p3.b}", "0.2056 0.4518 0.902"},
    };
    for (const auto& [t, expected] : cases)
        EXPECT_EQ(render(t), QString::fromUtf8(expected)) << t;
}

TEST(FormatRenderer, MalformedPlaceholdersAreCopiedAsTyped) {
    // A placeholder that is unclosed, empty or unknown is written back exactly as typed, braces
    // included, and no error is raised. Spaces and case count as part of the name, so "{ hex }"
    // and "{Hex}" are unknown.
    const char* unchanged[] = {
        "",
        "{",
        "a{b",
        "{hex",
        "{}",
        "{:}",
        "{::}",
        "{foo}",
        "{ hex }",
        "{Hex}",
        "{hex }",
        "{{hex}}",
        "{unknown:2}",
        "{:foo:3}",
        "plain text } with a brace",
        "{\xcc\x81hex}",
    };
    for (const char* t : unchanged)
        EXPECT_EQ(render(t), QString::fromUtf8(t)) << t;
    EXPECT_EQ(render("}{hex}"), QStringLiteral("}0d75ee"));
    // Empty parts between colons are skipped before the name is taken, so leading and trailing
    // colons do no harm.
    EXPECT_EQ(render("{:hex}"), QStringLiteral("0d75ee"));
    EXPECT_EQ(render("{::hex:}"), QStringLiteral("0d75ee"));
    // The name runs from the first open brace to the next closing one. Here it is "{hex", which is
    // unknown, so the inner "{hex}" is not tried on its own.
    EXPECT_EQ(render("{{hex}"), QStringLiteral("{{hex}"));
    EXPECT_EQ(render("{ {hex}"), QStringLiteral("{ {hex}"));
    // After an unknown placeholder the scan goes on behind its closing brace: "{{}" is copied with
    // the name "{", then "{hex}" is replaced as usual.
    EXPECT_EQ(render("{{}{hex}"), QStringLiteral("{{}0d75ee"));
    EXPECT_EQ(render("a{b}c{hex}d{"), QStringLiteral("a238c0d75eed{"));
    EXPECT_EQ(render("a{x}c{hex}d{"), QStringLiteral("a{x}c0d75eed{"));
}

TEST(FormatRenderer, PrecisionRules) {
    // Two reasons make a pair equal. Tokens that aren't decimals, such as `hex`, `r`, `a255` and
    // `name`, ignore a precision; and a precision that isn't one whole number falls back to the
    // default. The twenty-digit value belongs to the second group because it doesn't fit in 64
    // bits.
    const std::pair<const char*, const char*> same[] = {
        {"{hex:3}", "{hex}"},
        {"{r:2}", "{r}"},
        {"{rf:x}", "{rf}"},
        {"{rf:}", "{rf}"},
        {"{rf:1.5}", "{rf}"},
        {"{rf: 3}", "{rf}"},
        {"{rf:+}", "{rf}"},
        {"{rf:-}", "{rf}"},
        {"{rf:++3}", "{rf}"},
        {"{rf:+-3}", "{rf}"},
        {"{ok.l:3:4}", "{ok.l}"},
        {"{a255:7}", "{a255}"},
        {"{rf:99999999999999999999}", "{rf}"},
        {"{name:2}", "{name}"},
        {"{r:-5}", "{r}"},
    };
    for (const auto& [a, b] : same)
        EXPECT_EQ(render(a), render(b)) << a;
    EXPECT_EQ(render("{rf}"), QStringLiteral("0.051"));
    EXPECT_EQ(render("{rf:+3}"), QStringLiteral("0.051"));
    EXPECT_EQ(render("{rf:6}"), QStringLiteral("0.050980"));
    EXPECT_EQ(render("{ok.l:0}"), QStringLiteral("1"));
    // A negative precision that parses counts as 0, down to the smallest 64-bit number: 0.58066
    // with no decimals is 1. It must not be negated on the way, as that value has no positive
    // counterpart.
    EXPECT_EQ(render("{ok.l:-1}"), QStringLiteral("1"));
    EXPECT_EQ(render("{ok.l:-9223372036854775808}"), QStringLiteral("1"));
    EXPECT_EQ(render("{ok.h:0}"), QStringLiteral("257"));
    EXPECT_EQ(render("{a:2}"), QStringLiteral("1.00"));
}

// A custom format read from a backup file may ask for any number of digits;
// more than 100 are never written.
TEST(FormatRenderer, PrecisionIsCappedAtOneHundredDigits) {
    const QString capped = render("{rf:100}");
    EXPECT_EQ(render("{rf:101}"), capped);
    // The largest 64-bit number still parses and is therefore capped at 100, unlike the longer
    // number in the test above, which falls back to the default digits.
    EXPECT_EQ(render("{rf:9223372036854775807}"), capped);
    EXPECT_EQ(capped.size(), 102); // "0." and 100 digits
    // Every digit of the binary value is written, as printf writes it.
    EXPECT_TRUE(
        capped.startsWith(QStringLiteral("0.050980392156862751329438054881393327377736568450927734375000")));
}

TEST(FormatRenderer, NumberRule) {
    using FormatRenderer::num;
    // The arguments are the value, the precision asked for and the default number of digits. With
    // no precision, 0.500 is trimmed to 0.5.
    EXPECT_EQ(num(0.5, std::nullopt, 3), QStringLiteral("0.5"));
    EXPECT_EQ(num(1, std::nullopt, 3), QStringLiteral("1"));
    // Trimming must stop at the decimal point: 100.000 becomes 100 and not 1.
    EXPECT_EQ(num(100, std::nullopt, 3), QStringLiteral("100"));
    EXPECT_EQ(num(1, 2, 3), QStringLiteral("1.00"));
    // With a default of 0 digits, halves go away from zero, so 212.5 gives 213. Plain printf
    // rounding would give the even 212.
    EXPECT_EQ(num(212.5, std::nullopt, 0), QStringLiteral("213"));
    EXPECT_EQ(num(-2.5, std::nullopt, 0), QStringLiteral("-3"));
    // A value that rounds to zero loses its minus sign when no precision was asked for.
    EXPECT_EQ(num(-0.3, std::nullopt, 0), QStringLiteral("0"));
    EXPECT_EQ(num(-0.0, std::nullopt, 0), QStringLiteral("0"));
    EXPECT_EQ(num(-1e-6, std::nullopt, 4), QStringLiteral("0")); // "-0.0000" trimmed to "-0", then "0"
    EXPECT_EQ(num(-1e-6, 4, 4), QStringLiteral("-0.0000"));
    EXPECT_EQ(num(0.125, 2, 2), QStringLiteral("0.12")); // the exact binary value, ties to even
    EXPECT_EQ(num(0.0051, 2, 2), QStringLiteral("0.01"));
    EXPECT_EQ(num(1.005, 2, 2), QStringLiteral("1.00")); // 1.005 is just below the half
    // Too large for a 64-bit integer, so whole numbers can't be written by way of one. The value
    // below has 301 digits and a minus sign, which makes 302.
    EXPECT_EQ(num(1e20, std::nullopt, 0), QStringLiteral("100000000000000000000"));
    EXPECT_EQ(num(-1e300, std::nullopt, 0).size(), 302);
}

TEST(FormatRenderer, TokenEdgeCases) {
    const ColorValue half = ColorValue::sRGB8(13, 117, 238, 0.5);
    // An alpha of 0.5 is 127.5 of 255, and the half goes up to 128.
    EXPECT_EQ(render("{a255} {apct} {a}", half), QStringLiteral("128 50 0.5"));

    // The sRGB tokens are clamped before they are written: 1.5 gives 255 and 1, and -0.1 gives 0
    // in both forms.
    const ColorValue wide(1.5, 0.2, -0.1); // sRGB red above 1, blue below 0
    EXPECT_EQ(render("{r} {rf} {b} {bf}", wide), QStringLiteral("255 1 0 0"));
    // The Display P3 components are not clamped like the sRGB ones; a colour outside that gamut
    // keeps its negative red.
    const ColorValue p3Outside = ColorValue::xyz({0.1, 0.8, 0.05}, 1, ColorProfile::sRGB);
    EXPECT_TRUE(render("{p3.r}", p3Outside).startsWith(u'-'));

    // A grey has no hue, and both hue tokens write 0 for it.
    EXPECT_EQ(render("{h} {hsb.h}", ColorValue::sRGB8(128, 128, 128)), QStringLiteral("0 0"));
    EXPECT_EQ(render("{name}", ColorValue::sRGB8(128, 128, 128)), QStringLiteral("gray"));

    // A grey nudged towards green: OKLab a a hair below zero.
    const ColorValue tinyNegative(0.5, 0.5 + 1e-6, 0.5);
    // Guards the premise: if the component weren't below zero, the two checks after it would say
    // nothing about the sign.
    ASSERT_LT(tinyNegative.oklab().a, 0);
    EXPECT_EQ(render("{ok.a}", tinyNegative), QStringLiteral("0"));
    EXPECT_EQ(render("{ok.a:4}", tinyNegative), QStringLiteral("-0.0000"));
}

TEST(FormatRenderer, WalksUserPerceivedCharacters) {
    // A brace carrying a combining accent is a plain character, not syntax.
    EXPECT_EQ(render("{\xcc\x81hex}"), QString::fromUtf8("{\xcc\x81hex}"));
    // The closing brace carries the accent, so it closes nothing and the whole text is an unclosed
    // placeholder.
    EXPECT_EQ(render("{hex}\xcc\x81"), QString::fromUtf8("{hex}\xcc\x81"));
    // The literals are split because a \x escape takes in every hex digit that follows, and
    // "\x813" would be one escape. The colon carries the accent here, so it doesn't separate, and
    // the name is unknown.
    EXPECT_EQ(render("{rf:\xcc\x81"
                     "3}"),
              QString::fromUtf8("{rf:\xcc\x81"
                                "3}"));
    // An accented digit is no digit, so the precision is dropped while the token itself still
    // renders.
    EXPECT_EQ(render("{hex:3\xcc\x81}"), QStringLiteral("0d75ee"));
    EXPECT_EQ(render("\xf0\x9f\x8e\xa8 {hex} \xe2\x9c\x93"),
              QString::fromUtf8("\xf0\x9f\x8e\xa8 0d75ee \xe2\x9c\x93"));
    EXPECT_EQ(render("{\xf0\x9f\x8e\xa8}"), QString::fromUtf8("{\xf0\x9f\x8e\xa8}"));
}

TEST(FormatRenderer, LongUnclosedTemplatesStayCheap) {
    // A search for the closing brace that started afresh at each of the 200,000 open ones would
    // take about 20 billion steps.
    const QString opens(200000, u'{');
    EXPECT_EQ(FormatRenderer::render(opens, kBlue), opens);
    const QString many = QString(QStringLiteral("{hex}")).repeated(10000);
    EXPECT_EQ(FormatRenderer::render(many, kBlue), QString(QStringLiteral("0d75ee")).repeated(10000));
}

TEST(FormatRenderer, DocumentedTokens) {
    const auto& tokens = FormatRenderer::tokens();
    // Stops the test on a wrong count, since the list is indexed up to 40 further down.
    ASSERT_EQ(tokens.size(), 41u);
    QStringList names;
    for (const auto& t : tokens) {
        names << t.token;
        // Each listed token must be one that the renderer accepts, so the list can't promise a
        // name that would be copied through as text.
        EXPECT_TRUE(FormatRenderer::value(t.token, kBlue, std::nullopt).has_value()) << qPrintable(t.token);
        EXPECT_FALSE(t.description.isEmpty());
    }
    EXPECT_EQ(
        names.join(u' '),
        QStringLiteral("hex HEX hex8 ARGB r g b rf gf bf a a255 apct h s l hsb.h hsb.s hsb.b ok.l ok.c ok.h "
                       "ok.a ok.b lab.l lab.a lab.b lch.l lch.c lch.h p3.r p3.g p3.b p3.hex P3.HEX c m y k "
                       "lum name"));
    EXPECT_EQ(tokens[0].description, QStringLiteral("rrggbb lowercase"));
    EXPECT_EQ(tokens[3].description, QStringLiteral("AARRGGBB"));
    EXPECT_EQ(tokens[16].description, QStringLiteral("HSB hue"));
    EXPECT_EQ(tokens[33].description, QStringLiteral("rrggbb in Display P3, lowercase"));
    EXPECT_EQ(tokens[40].description, QStringLiteral("nearest CSS color name"));
    // Accepted though not listed.
    EXPECT_FALSE(names.contains(QStringLiteral("HEX8")));
    EXPECT_EQ(FormatRenderer::value(u"HEX8", kBlue, std::nullopt), QStringLiteral("0D75EEFF"));
    EXPECT_EQ(FormatRenderer::value(u"argb", kBlue, std::nullopt), QStringLiteral("ff0d75ee"));
    EXPECT_FALSE(FormatRenderer::value(u"Name", kBlue, std::nullopt).has_value());
}

// A Qt application sets the process locale from the environment; a decimal
// comma must never reach copied colour text.
TEST(FormatRenderer, WritesDecimalPointsUnderADecimalCommaLocale) {
    // Copied into a string because a later `setlocale` call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale was not changed, so the skipped test has nothing to restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    const QString text = render("{rf} {a:2} oklch({ok.l:3} {ok.c:4} {ok.h:1}) {lum}");
    const QString capped = render("{rf:100}");
    // Restored before the checks, so that they and the tests that follow run in the former locale.
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_EQ(text, QStringLiteral("0.051 1.00 oklch(0.581 0.2014 257.2) 0.1898"));
    EXPECT_FALSE(capped.contains(u','));
}
