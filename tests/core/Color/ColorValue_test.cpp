/*
 * Pins down how a colour value behaves as data: its hex and byte forms, clamping, equality,
 * hashing, naming and JSON. Components are kept unclamped in linear form and are clipped only on
 * the way out, for instance to bytes or luminance. Alpha is clamped by the constructors and by
 * withAlpha, but decoding from JSON keeps it as stored. The source profile counts in both equality
 * and the hash.
 */
#include "Color/ColorValue.h"

#include <QJsonDocument>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <unordered_set>

using namespace tessik;

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A failed decode is recorded with its text, and a default colour is returned so that the caller
// can carry on without touching an empty optional.
ColorValue fromJSONText(const char* text) {
    const auto c = ColorValue::fromJSON(QJsonDocument::fromJson(text).object());
    EXPECT_TRUE(c.has_value()) << text;
    return c.value_or(ColorValue{});
}
} // namespace

TEST(ColorValue, HexFormsAreLowerCaseWithoutPrefix) {
    const ColorValue c = ColorValue::sRGB8(13, 117, 238);
    // 13, 117 and 238 are 0d, 75 and ee, so the first byte also shows that the leading zero is
    // kept. hex8 puts alpha last and argbHex puts it first.
    EXPECT_EQ(c.hex(), "0d75ee");
    EXPECT_EQ(c.hex8(), "0d75eeff");
    EXPECT_EQ(c.argbHex(), "ff0d75ee");
    EXPECT_EQ(c.withAlpha(0.5).hex8(), "0d75ee80"); // 127.5 rounds half away from zero
    EXPECT_EQ(c.withAlpha(0).argbHex(), "000d75ee");
}

TEST(ColorValue, EveryByteSurvivesTheRoundTrip) {
    for (int v = 0; v <= 255; ++v) {
        // 7 shares no factor with 256, so v * 7 modulo 256 visits every byte once, in a scrambled
        // order; v = 40 gives 280 - 256 = 24. All three channels thus cover the full range with
        // differing neighbours.
        const auto bytes = ColorValue::sRGB8(v, 255 - v, (v * 7) % 256).rgb8();
        ASSERT_EQ(bytes[0], v);
        ASSERT_EQ(bytes[1], 255 - v);
        ASSERT_EQ(bytes[2], (v * 7) % 256);
    }
}

TEST(ColorValue, BytesRoundHalfAwayFromZero) {
    // 0.5 * 255 = 127.5 exactly: goes up, not to the even 128 by accident of banker's rounding.
    EXPECT_EQ((RGB{0.5, -1, 2}.bytes()), (std::array<int, 3>{128, 0, 255}));
    // NaN becomes byte 0, and the values one step from either end must not slip into 0 or 255.
    EXPECT_EQ((RGB{kNaN, 1.0 / 255, 254.0 / 255}.bytes()), (std::array<int, 3>{0, 1, 254}));
}

TEST(ColorValue, AlphaIsClampedByConstructorsAndWithAlpha) {
    const ColorValue c = ColorValue::sRGB(0.2, 0.4, 0.6);
    EXPECT_EQ(c.withAlpha(2).alpha, 1);
    EXPECT_EQ(c.withAlpha(-1).alpha, 0);
    // A NaN alpha ends up fully transparent, the same as a negative one.
    EXPECT_EQ(c.withAlpha(kNaN).alpha, 0);
    EXPECT_EQ(ColorValue(0.1, 0.2, 0.3, 7).alpha, 1);
    EXPECT_EQ(ColorValue::oklch({0.5, 0.1, 30}, -3).alpha, 0);
    EXPECT_EQ(ColorValue::displayP3(1, 0, 0, kNaN).alpha, 0);
    // Components are never clamped.
    const ColorValue wide(1.2, 0.5, -0.1);
    EXPECT_EQ(wide.lr, 1.2);
    EXPECT_EQ(wide.lb, -0.1);
}

TEST(ColorValue, WideGamutColoursHexAsTheirClippedNeighbour) {
    const ColorValue wide(1.2, 0.5, -0.1);
    const auto bytes = wide.rgb8();
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[2], 0);
    // The green is taken from the wide colour itself, so only the clipping of red and blue is
    // under test.
    EXPECT_EQ(wide.hex(), ColorValue::sRGB(1, wide.srgb().g, 0).hex());

    const ColorValue p3Red = ColorValue::displayP3(1, 0, 0);
    EXPECT_EQ(p3Red.source, ColorProfile::displayP3);
    EXPECT_FALSE(p3Red.isInSRGBGamut());
    EXPECT_GT(p3Red.srgb().r, 1);
    EXPECT_LT(p3Red.srgb().g, 0);
    EXPECT_LT(p3Red.srgb().b, 0);
    // Both texts read ff0000 for different reasons: hex clips the out-of-range sRGB values, while
    // hexP3 finds the colour exactly at the corner of its own space.
    EXPECT_EQ(p3Red.hex(), "ff0000");
    EXPECT_EQ(p3Red.hexP3(), "ff0000");
}

TEST(ColorValue, LuminanceAndForegroundChoice) {
    EXPECT_NEAR(ColorValue::sRGB(1, 0, 0).relativeLuminance(), 0.2126, 1e-12);
    EXPECT_NEAR(ColorValue::white().relativeLuminance(), 1, 1e-12);
    // Clipping turns this into pure red, 0.2126. Unclipped, it would be 1.5 * 0.2126 - 0.2 *
    // 0.7152, about 0.176.
    EXPECT_NEAR(ColorValue(1.5, -0.2, 0).relativeLuminance(), 0.2126, 1e-12); // counted as clipped
    EXPECT_TRUE(ColorValue::white().prefersDarkForeground());
    EXPECT_FALSE(ColorValue::black().prefersDarkForeground());
}

TEST(ColorValue, RoughDescription) {
    struct Case {
        ColorValue color;
        const char* expected;
    };
    // The strings fix the exact wording, including that pure red reads as orange and pure yellow
    // as lime. Moving a boundary between names changes them.
    const Case cases[] = {
        {ColorValue::white(), "white"},
        {ColorValue::black(), "black"},
        {ColorValue::sRGB8(128, 128, 128), "dark gray"},
        {ColorValue::sRGB8(200, 200, 200), "light gray"},
        {ColorValue::sRGB8(13, 117, 238), "vivid blue"},
        {ColorValue::sRGB8(255, 0, 0), "vivid orange"},
        {ColorValue::sRGB8(255, 255, 0), "pale vivid lime"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.color.roughDescription(), c.expected) << c.color.hex().toStdString();
    EXPECT_TRUE(ColorValue::sRGB8(128, 128, 128).isAchromatic());
    EXPECT_FALSE(ColorValue::sRGB8(13, 117, 238).isAchromatic());
}

TEST(ColorValue, EqualityIsIEEE) {
    EXPECT_EQ(ColorValue::sRGB(1, 1, 1), ColorValue::white());
    EXPECT_EQ(ColorValue::sRGB8(0, 0, 0), ColorValue::black());
    // Same components, different source: the two are not equal.
    EXPECT_NE(ColorValue::white(), ColorValue::white().withSource(ColorProfile::displayP3));
    EXPECT_EQ(ColorValue(0.0, 0, 0), ColorValue(-0.0, 0, 0));
    const ColorValue nan(kNaN, 0, 0);
    // Written with == because a NaN colour differs even from itself, so it can never be found
    // again as a key in a hash set.
    EXPECT_FALSE(nan == nan);
}

TEST(ColorValue, EqualColoursHashAlikeIncludingNegativeZero) {
    // 0.0 and -0.0 are equal but differ in their bits, so hashing the raw bits would break the
    // rule that equal keys hash alike.
    EXPECT_EQ(qHash(ColorValue(0.0, -0.0, 0.5)), qHash(ColorValue(-0.0, 0.0, 0.5)));
    std::unordered_set<ColorValue> set{ColorValue(-0.0, 0, 0), ColorValue::black()};
    // Both entries are black, so the set must merge them into one.
    EXPECT_EQ(set.size(), 1u);
    EXPECT_NE(qHash(ColorValue::white()), qHash(ColorValue::white().withSource(ColorProfile::displayICC)));
}

TEST(ColorValue, ModifiersKeepTheRest) {
    // Two components lie outside 0 to 1, so a modifier that clamped or rebuilt them would show up
    // in the comparisons below.
    const ColorValue c(0.3, -0.2, 1.4, 0.25, ColorProfile::displayICC);
    const ColorValue a = c.withAlpha(0.75);
    EXPECT_EQ(a, ColorValue(0.3, -0.2, 1.4, 0.75, ColorProfile::displayICC));
    const ColorValue s = c.withSource(ColorProfile::sRGB);
    EXPECT_EQ(s, ColorValue(0.3, -0.2, 1.4, 0.25, ColorProfile::sRGB));
}

TEST(ColorValue, ProfilesByRawValue) {
    EXPECT_EQ(colorProfileFromRawValue("displayP3"), ColorProfile::displayP3);
    // Lookup is case-sensitive, and an unknown name gives an empty result instead of a default
    // profile.
    EXPECT_EQ(colorProfileFromRawValue("DisplayP3"), std::nullopt);
    EXPECT_EQ(colorProfileFromRawValue("p3"), std::nullopt);
    EXPECT_EQ(displayName(ColorProfile::displayICC), "Display profile");
    EXPECT_EQ(allColorProfiles().front(), ColorProfile::sRGB);
}

TEST(ColorValue, JSONRoundTripIsExact) {
    const ColorValue colors[] = {ColorValue::sRGB8(13, 117, 238, 0.4), ColorValue::displayP3(1, 0, 0),
                                 ColorValue(1.2, 0.5, -0.1, 1, ColorProfile::displayICC)};
    for (const ColorValue& c : colors) {
        // Goes through real text, so the exact comparison also depends on the doubles being
        // written with enough digits.
        const QByteArray text = QJsonDocument(c.toJSON()).toJson();
        const auto back = ColorValue::fromJSON(QJsonDocument::fromJson(text).object());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, c);
    }
    const QJsonObject o = ColorValue::white().toJSON();
    // QJsonObject keeps its keys sorted, so this list is alphabetical whatever the order of
    // insertion.
    EXPECT_EQ(o.keys(), (QStringList{"alpha", "lb", "lg", "lr", "source"}));
    EXPECT_EQ(o.value("source").toString(), "sRGB");
}

TEST(ColorValue, JSONDecodingIsStrict) {
    // Each entry breaks one rule: source missing, unknown or in the wrong case, a number given as
    // a string, lb missing, alpha null, source not a string.
    const char* bad[] = {
        R"({"lr":0,"lg":0,"lb":0,"alpha":1})",
        R"({"lr":0,"lg":0,"lb":0,"alpha":1,"source":"p3"})",
        R"({"lr":0,"lg":0,"lb":0,"alpha":1,"source":"srgb"})",
        R"({"lr":"0","lg":0,"lb":0,"alpha":1,"source":"sRGB"})",
        R"({"lr":0,"lg":0,"alpha":1,"source":"sRGB"})",
        R"({"lr":0,"lg":0,"lb":0,"alpha":null,"source":"sRGB"})",
        R"({"lr":0,"lg":0,"lb":0,"alpha":1,"source":0})",
    };
    for (const char* text : bad)
        EXPECT_FALSE(ColorValue::fromJSON(QJsonDocument::fromJson(text).object()).has_value()) << text;
    EXPECT_FALSE(ColorValue::fromJSON(QJsonValue(QStringLiteral("#ffffff"))).has_value());
}

TEST(ColorValue, JSONKeepsTheStoredAlpha) {
    const ColorValue c = fromJSONText(R"({"lr":0.5,"lg":2,"lb":-1,"alpha":1.5,"source":"displayICC"})");
    // Out-of-range values survive decoding; only passing alpha through withAlpha brings it back to
    // 1.
    EXPECT_EQ(c.alpha, 1.5);
    EXPECT_EQ(c.lg, 2);
    EXPECT_EQ(c.lb, -1);
    EXPECT_EQ(c.withAlpha(c.alpha).alpha, 1);
    // The alpha byte is clamped so the text always has two digits.
    EXPECT_TRUE(c.hex8().endsWith("ff"));
    // Unclamped, 1.5 * 255 would round to 383, or 17f, and make the text nine characters long.
    EXPECT_EQ(c.argbHex().size(), 8);
}
