/*
 * Pins down the list of built-in colour formats, the lookup rules around it and the JSON form of a
 * format. A table of expected rows is walked in step with the list from `ColorFormat::builtIn()`,
 * and each format renders one reference colour, so ids, names, groups, order and templates are all
 * checked in a single pass. The remaining tests build custom formats by hand, by `newCustom` and
 * by `customCopy`, then follow them through `find`, `toJSON`, `fromJSON` and `qHash`. They share
 * no mutable state and can run in any order.
 */
#include "Formats/ColorFormat.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>

using namespace tessik;

namespace {
// One row per built-in format, matched by position and not by id, so a format added or moved in
// the list needs the same change here. The first three fields are compared as Latin-1 and must
// stay ASCII; `rendered` is decoded as UTF-8 because the HSB row holds a degree sign.
struct Expected {
    const char* id;
    const char* name;
    const char* group;
    const char* rendered; // for sRGB 13, 117, 238, opaque
};

// Worked out by hand from the colour's coordinates (computed separately):
// sRGB 0.05098 0.45882 0.93333; HSL 212.27 89.64 49.22; HSB 212.27 94.54 93.33;
// OKLab 0.58066 -0.04474 -0.19639, OKLCH C 0.20142 h 257.166; Lab (D50) 49.5265
// 9.8289 -69.6165, LCH C 70.3070 h 278.036; Display P3 0.20565 0.45181 0.90203
// (bytes 52 115 230); CMYK 94.54 50.84 0 6.67.
const Expected kBuiltIns[] = {
    {"hex", "Hex", "Web", "#0D75EE"},
    {"hex-lower", "Hex (lowercase)", "Web", "#0d75ee"},
    {"hex-alpha", "Hex with alpha", "Web", "#0d75eeff"},
    {"hex-bare", "Hex (no hash)", "Web", "0d75ee"},
    {"css-rgb", "RGB", "CSS", "rgb(13 117 238)"},
    {"css-rgb-legacy", "RGB (commas)", "CSS", "rgb(13, 117, 238)"},
    {"css-rgba", "RGBA", "CSS", "rgba(13, 117, 238, 1.00)"},
    {"css-hsl", "HSL", "CSS", "hsl(212 90% 49%)"},
    {"css-oklch", "OKLCH", "CSS", "oklch(0.581 0.2014 257.2)"},
    {"css-oklab", "OKLab", "CSS", "oklab(0.581 -0.0447 -0.1964)"},
    {"css-lab", "Lab", "CSS", "lab(49.53 9.83 -69.62)"},
    {"css-lch", "LCH", "CSS", "lch(49.53 70.31 278.0)"},
    {"css-p3", "Display P3", "CSS", "color(display-p3 0.2056 0.4518 0.9020)"},
    {"hex-p3", "Hex (Display P3)", "Web", "#3473E6"},
    {"tailwind", "Tailwind arbitrary", "CSS", "[#0d75ee]"},
    {"swiftui", "SwiftUI Color", "Swift", "Color(red: 0.051, green: 0.459, blue: 0.933)"},
    {"swiftui-p3", "SwiftUI Color (P3)", "Swift", "Color(.displayP3, red: 0.206, green: 0.452, blue: 0.902)"},
    {"swiftui-hex", "SwiftUI hex literal", "Swift", "Color(hex: 0x0D75EE)"},
    {"uikit", "UIColor", "Swift", "UIColor(red: 0.051, green: 0.459, blue: 0.933, alpha: 1.00)"},
    {"nscolor", "NSColor", "Swift", "NSColor(srgbRed: 0.051, green: 0.459, blue: 0.933, alpha: 1.00)"},
    {"objc-uicolor", "Objective-C UIColor", "Swift",
     "[UIColor colorWithRed:0.051 green:0.459 blue:0.933 alpha:1.00]"},
    {"android-argb", "Android #AARRGGBB", "Android", "#FF0D75EE"},
    {"android-color", "Android Color.rgb()", "Android", "Color.rgb(13, 117, 238)"},
    {"compose", "Jetpack Compose", "Android", "Color(0xFF0D75EE)"},
    {"flutter", "Flutter", "Other", "Color(0xFF0D75EE)"},
    {"rgb-float", "RGB floats", "Other", "0.051, 0.459, 0.933"},
    {"rgb-255", "RGB 0-255", "Other", "13, 117, 238"},
    {"hsb", "HSB", "Other", "212\u00b0, 95%, 93%"},
    {"cmyk", "CMYK", "Other", "95%, 51%, 0%, 7%"},
    {"unity", "Unity", "Other", "new Color(0.051f, 0.459f, 0.933f)"},
    {"godot", "Godot", "Other", "Color(0.051, 0.459, 0.933)"},
    {"python-tuple", "Python tuple", "Other", "(13, 117, 238)"},
    {"name", "CSS name", "Other", "royalblue"},
};
} // namespace

TEST(ColorFormat, BuiltInsInOrderRenderTheReferenceColour) {
    const auto& builtIns = ColorFormat::builtIn();
    // An assertion that stops the test, since the loop indexes `kBuiltIns` by the size of the
    // other list and a longer list would read past the end of the table.
    ASSERT_EQ(builtIns.size(), std::size(kBuiltIns));
    const ColorValue color = ColorValue::sRGB8(13, 117, 238);
    for (std::size_t i = 0; i < builtIns.size(); ++i) {
        const ColorFormat& f = builtIns[i];
        const Expected& e = kBuiltIns[i];
        EXPECT_EQ(f.id, QLatin1String(e.id)) << i;
        EXPECT_EQ(f.name, QLatin1String(e.name)) << e.id;
        EXPECT_EQ(f.group, QLatin1String(e.group)) << e.id;
        EXPECT_TRUE(f.isBuiltIn) << e.id;
        EXPECT_EQ(f.render(color), QString::fromUtf8(e.rendered)) << e.id;
    }
    // The hex format has to stay first in the list. It is also what `find` falls back to, so
    // moving it would separate the default from the head of the list.
    EXPECT_EQ(ColorFormat::hex(), builtIns.front());
    EXPECT_EQ(ColorFormat::hex().templateText, QStringLiteral("#{HEX}"));
    EXPECT_EQ(ColorFormat::builtIn(QStringLiteral("hsb"))->templateText,
              QStringLiteral("{hsb.h:0}\u00b0, {hsb.s:0}%, {hsb.b:0}%"));
}

TEST(ColorFormat, TranslucentColourKeepsComposeOpaque) {
    // The divisor is a double on purpose: integer division would make the alpha 0. 128 / 255.0 is
    // about 0.50196, which comes back as the byte 0x80 in the hex forms and as 0.50 with two
    // decimals.
    const ColorValue color = ColorValue::sRGB8(255, 0, 0, 128 / 255.0);
    // The Compose text begins with a literal FF and not with the colour's alpha, so a
    // half-transparent red still gives 0xFFFF0000.
    EXPECT_EQ(ColorFormat::builtIn(QStringLiteral("compose"))->render(color),
              QStringLiteral("Color(0xFFFF0000)"));
    // Android puts the alpha byte in front (80 FF0000) while the CSS form below puts it last
    // (ff0000 80). Swapping the two tokens would still give eight valid digits, so a translucent
    // colour is needed to tell them apart.
    EXPECT_EQ(ColorFormat::builtIn(QStringLiteral("android-argb"))->render(color),
              QStringLiteral("#80FF0000"));
    EXPECT_EQ(ColorFormat::builtIn(QStringLiteral("hex-alpha"))->render(color), QStringLiteral("#ff000080"));
    EXPECT_EQ(ColorFormat::builtIn(QStringLiteral("css-rgba"))->render(color),
              QStringLiteral("rgba(255, 0, 0, 0.50)"));
}

TEST(ColorFormat, LookupById) {
    // Ids are compared with case, and "Hex" is the display name of the format whose id is "hex",
    // so this also shows that the lookup doesn't go by name.
    EXPECT_FALSE(ColorFormat::builtIn(QStringLiteral("HEX")).has_value());
    EXPECT_FALSE(ColorFormat::builtIn(QStringLiteral("Hex")).has_value());
    EXPECT_EQ(ColorFormat::builtIn(QStringLiteral("name"))->name, QStringLiteral("CSS name"));

    ColorFormat mine(QStringLiteral("custom-1234abcd"), QStringLiteral("Mine"), QStringLiteral("{r}"),
                     QStringLiteral("Custom"), false);
    // A custom format that carries a built-in id. It stands first in the list below, yet the
    // built-in one must win: looking up "css-rgb" gives the name "RGB", not "Impostor".
    ColorFormat impostor(QStringLiteral("css-rgb"), QStringLiteral("Impostor"), QStringLiteral("x"),
                         QStringLiteral("Custom"), false);
    const std::vector<ColorFormat> custom{impostor, mine};
    EXPECT_EQ(ColorFormat::find(QStringLiteral("custom-1234abcd"), custom), mine);
    EXPECT_EQ(ColorFormat::find(QStringLiteral("css-rgb"), custom).name, QStringLiteral("RGB"));
    // An id that matches nothing gives the hex format and not an empty result, so a stored
    // reference to a deleted custom format still resolves to something that renders.
    EXPECT_EQ(ColorFormat::find(QStringLiteral("custom-deleted"), custom), ColorFormat::hex());
}

TEST(ColorFormat, CustomFormatsAndGroups) {
    const ColorFormat fresh = ColorFormat::newCustom();
    // The prefix keeps generated ids apart from the built-in ones, and the rest must be exactly
    // eight lowercase hex digits.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^custom-[0-9a-f]{8}$")).match(fresh.id).hasMatch())
        << qPrintable(fresh.id);
    EXPECT_EQ(fresh.name, QStringLiteral("My format"));
    EXPECT_EQ(fresh.templateText, QStringLiteral("rgb({r} {g} {b})"));
    EXPECT_EQ(fresh.group, QStringLiteral("Custom"));
    EXPECT_FALSE(fresh.isBuiltIn);
    // Two calls in a row must not share an id, because `find` tells custom formats apart by id
    // alone.
    EXPECT_NE(ColorFormat::newCustom().id, fresh.id);

    // A copy keeps the template text as it is and adds " copy" to the name. The group and the
    // built-in flag are not carried over: the source is in "CSS" and built in, the copy is in
    // "Custom" and not.
    const ColorFormat copy = ColorFormat::customCopy(*ColorFormat::builtIn(QStringLiteral("css-oklch")));
    EXPECT_EQ(copy.name, QStringLiteral("OKLCH copy"));
    EXPECT_EQ(copy.templateText, QStringLiteral("oklch({ok.l:3} {ok.c:4} {ok.h:1})"));
    EXPECT_EQ(copy.group, QStringLiteral("Custom"));
    EXPECT_FALSE(copy.isBuiltIn);
}

TEST(ColorFormat, JSONRoundTripAndStrictDecoding) {
    const ColorFormat f(QStringLiteral("custom-0a1b2c3d"), QStringLiteral("Tokens"),
                        QStringLiteral("--c: {hex};"), QStringLiteral("Custom"), false);
    const QJsonObject json = f.toJSON();
    // `QJsonObject` returns its keys sorted, hence the alphabetical list. The template is stored
    // under "template" although the member is `templateText`; renaming a key would make saved
    // formats unreadable.
    EXPECT_EQ(json.keys(), (QStringList{"group", "id", "isBuiltIn", "name", "template"}));
    EXPECT_EQ(ColorFormat::fromJSON(json), f);

    // Each rejected object is the valid one with a single change, so the failure can only come
    // from that change. A missing key is an error and is not filled with a default.
    QJsonObject noGroup = json;
    noGroup.remove(QStringLiteral("group"));
    EXPECT_FALSE(ColorFormat::fromJSON(noGroup).has_value());
    QJsonObject stringBool = json;
    // Types are not converted: the string "true" is no boolean, and the number 3 below is no name.
    stringBool[QStringLiteral("isBuiltIn")] = QStringLiteral("true");
    EXPECT_FALSE(ColorFormat::fromJSON(stringBool).has_value());
    QJsonObject numberName = json;
    numberName[QStringLiteral("name")] = 3;
    EXPECT_FALSE(ColorFormat::fromJSON(numberName).has_value());
    EXPECT_FALSE(ColorFormat::fromJSON(QJsonValue(QStringLiteral("hex"))).has_value());

    ColorFormat renamed = f;
    renamed.name = QStringLiteral("Other name");
    EXPECT_NE(renamed, f);
    // Equal formats must hash alike for `QSet` and `QHash` to work. Unequal ones may collide in
    // principle, so this line really checks that the name takes part in the hash.
    EXPECT_NE(qHash(renamed), qHash(f));
    EXPECT_EQ(qHash(ColorFormat(f)), qHash(f));
}
