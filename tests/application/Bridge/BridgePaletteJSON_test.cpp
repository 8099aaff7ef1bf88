// The palette shapes the bridge sends and the lenient reader of palettes that
// clients send.

#include "Bridge/BridgePaletteJSON.h"
#include "Color/CSSColorParser.h"
#include "Palettes/JSONCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace BridgePaletteJSON;

// The id and the time are new on every call, so two swatches built from the same colour are not
// equal as a whole. Tests compare single fields.
Swatch swatch(const ColorValue& color, const QString& name = QString()) {
    return Swatch(QUuid::createUuid(), color, name, QString(), QDateTime::currentDateTimeUtc());
}
// Equal channels make the level readable in the hex text: grey(3) is "#030303".
Swatch grey(int level) {
    return swatch(ColorValue::sRGB8(level, level, level));
}

Palette tree(const QString& name, QList<Swatch> swatches = {}, QList<Palette> children = {}) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), name, QString(), swatches, children, now, now);
}

// Malformed text gives an empty object rather than a failure. A literal that is meant to be
// refused must therefore be valid JSON, or the refusal shows nothing about the reader.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

TEST(BridgePaletteJSON, PaletteAndSwatchObjects) {
    Palette p = tree("Brand", {swatch(ColorValue::sRGB8(255, 136, 0, 0.5), "Orange"), grey(0)},
                     {tree("Child", {grey(255)})});
    const QJsonObject o = json(p);
    EXPECT_EQ(o.value("id"), JSONCoding::uuidText(p.id));
    // QUuid writes lower case by default, so the upper case is part of the bridge's format and is
    // pinned separately.
    EXPECT_EQ(o.value("id").toString(), o.value("id").toString().toUpper());
    EXPECT_FALSE(o.contains("note"));
    const QJsonObject first = o.value("swatches").toArray().at(0).toObject();
    EXPECT_EQ(first.value("hex"), "#ff8800");
    EXPECT_EQ(first.value("alpha").toDouble(), 0.5);
    EXPECT_EQ(first.value("name"), "Orange");
    EXPECT_FALSE(o.value("swatches").toArray().at(1).toObject().contains("name"));
    EXPECT_EQ(o.value("children").toArray().at(0).toObject().value("name"), "Child");
    // QJsonObject keeps its keys sorted, so this list is alphabetical whatever order they were
    // inserted in. It also rules out any extra key.
    EXPECT_EQ(o.keys(), (QStringList{"children", "id", "name", "swatches"}));

    p.note = "Notes";
    EXPECT_EQ(json(p).value("note"), "Notes");

    // Outside sRGB: "rgb" and "hex" describe the same clamped colour.
    const QJsonObject wide = json(swatch(ColorValue::displayP3(1, 0, 0)));
    const QJsonObject rgb = wide.value("rgb").toObject();
    EXPECT_EQ(rgb.value("r").toDouble(), 1.0);
    EXPECT_EQ(rgb.value("g").toDouble(), 0.0);
    EXPECT_EQ(rgb.value("b").toDouble(), 0.0);
    EXPECT_EQ(wide.value("hex"), "#ff0000");
}

QStringList preview(const Palette& p) {
    QStringList result;
    for (const QJsonValue& v : listEntry(p).value("preview").toArray())
        result.append(v.toString());
    return result;
}

TEST(BridgePaletteJSON, ListEntryPreview) {
    // 25 children, child i holding three greys of level i: the middle one is i*10+1.
    QList<Palette> children;
    // The highest level is 24 * 10 + 2 = 242, so the levels stay within a byte and do not repeat
    // among the children.
    for (int i = 0; i < 25; ++i)
        children.append(tree(QString::number(i), {grey(i * 10), grey(i * 10 + 1), grey(i * 10 + 2)}));
    QStringList expected;
    // Ten picks spread evenly over 25 children: pick k takes child k * 25 / 10 rounded down, so k
    // = 1 gives 2 and k = 9 gives 22.
    for (int i : {0, 2, 5, 7, 10, 12, 15, 17, 20, 22})
        expected.append(QStringLiteral("#") + ColorValue::sRGB8(i * 10 + 1, i * 10 + 1, i * 10 + 1).hex());
    const Palette many = tree("Many", {grey(250)}, children);
    EXPECT_EQ(preview(many), expected);
    const QJsonObject entry = listEntry(many);
    // The count covers the whole tree, 25 * 3 swatches in the children plus the parent's own one.
    // That own swatch is counted although the preview leaves it out.
    EXPECT_EQ(entry.value("count").toInteger(), 76);
    EXPECT_EQ(entry.value("groups").toInteger(), 25);

    // The middle of a child's whole tree, the later of two middles.
    const Palette nested = tree("N", {}, {tree("A", {grey(1)}, {tree("B", {grey(2), grey(3), grey(4)})})});
    EXPECT_EQ(preview(nested), QStringList{"#030303"});

    // Children without swatches: nothing, even with swatches of its own.
    EXPECT_TRUE(preview(tree("Empty kids", {grey(9)}, {tree("a"), tree("b")})).isEmpty());

    QList<Swatch> fourteen;
    for (int i = 0; i < 14; ++i)
        fourteen.append(grey(i));
    // Without children the preview is the start of the palette's own list, cut at ten, so the last
    // entry is level 9.
    const QStringList flat = preview(tree("Flat", fourteen));
    ASSERT_EQ(flat.size(), 10);
    EXPECT_EQ(flat.last(), "#090909");
}

TEST(BridgePaletteJSON, RequestPaletteIsLenient) {
    // An unreadable colour costs its own swatch and not the whole palette. The request has no id,
    // so the reader must supply one.
    const auto brand =
        palette(object(R"({"name":" Brand\t","swatches":[{"hex":"tomato","name":" T "},{"hex":"nope"}]})"));
    ASSERT_TRUE(brand);
    EXPECT_EQ(brand->name, "Brand");
    ASSERT_EQ(brand->swatches.size(), 1);
    EXPECT_EQ(brand->swatches[0].color, *CSSColorParser::parse("tomato"));
    EXPECT_EQ(brand->swatches[0].name, "T");
    EXPECT_FALSE(brand->id.isNull());

    // The fourth case has a group without any colour, which leaves nothing to use in the whole
    // tree. A name or hex of the wrong type is not converted to text.
    for (const char* invalid :
         {R"({"name":"A","swatches":[]})", R"({"name":"","swatches":[{"hex":"#000"}]})",
          R"({"name":"A","swatches":[{"hex":"#000"}, 1]})", // mixed array: absent
          R"({"name":"A","groups":[{"name":"B"}]})", R"({"name":7,"swatches":[{"hex":"#000"}]})",
          R"({"name":"A","swatches":[{"hex":12}]})"})
        EXPECT_FALSE(palette(object(invalid))) << invalid;

    // Requests may nest under "groups", whereas the bridge's own answers use "children". An alpha
    // of 2 is clamped to 1.
    const auto grouped =
        palette(object(R"({"name":"A","groups":[{"name":"B","swatches":[{"hex":"black","alpha":2}]}]})"));
    ASSERT_TRUE(grouped);
    EXPECT_TRUE(grouped->swatches.isEmpty());
    ASSERT_EQ(grouped->children.size(), 1);
    EXPECT_EQ(grouped->children[0].name, "B");
    EXPECT_EQ(grouped->children[0].swatches[0].color.alpha, 1.0);

    // Alpha: a number replaces the parsed alpha (clamped); a string or a boolean is ignored.
    struct Case {
        // The hex ends in 80, which is 128 of 255. That alpha stays in place when the separate
        // field is not a number.
        const char* swatch;
        double alpha;
    } cases[] = {{R"({"hex":"#ff000080","alpha":"1"})", 128 / 255.0},
                 {R"({"hex":"#ff000080","alpha":true})", 128 / 255.0},
                 {R"({"hex":"#ff0000","alpha":-3})", 0.0},
                 {R"({"hex":"#ff0000","alpha":0.25})", 0.25}};
    for (const Case& c : cases) {
        const QByteArray request = QByteArray(R"({"name":"A","swatches":[)") + c.swatch + "]}";
        const auto p = palette(object(request.constData()));
        ASSERT_TRUE(p) << c.swatch;
        EXPECT_NEAR(p->swatches[0].color.alpha, c.alpha, 1e-9) << c.swatch;
    }
}

// The leaf counts as a level, so the loop adds levels - 1 wrappers and chain(1) is the leaf alone.
// The single colour sits at the very bottom.
QJsonObject chain(int levels) {
    QJsonObject node{{"name", "Leaf"}, {"swatches", QJsonArray{QJsonObject{{"hex", "#123456"}}}}};
    for (int i = 1; i < levels; ++i)
        node = QJsonObject{{"name", QString::number(i)}, {"groups", QJsonArray{node}}};
    return node;
}

// A tree exactly at the limit keeps all its levels, and one level more makes the reader refuse the
// palette instead of returning a shortened one.
TEST(BridgePaletteJSON, DepthLimit) {
    const auto deepest = palette(chain(maximumPaletteDepth));
    ASSERT_TRUE(deepest);
    // Counting starts at 1 for the root, to match how chain() counts.
    int depth = 1;
    for (const Palette* p = &*deepest; !p->children.isEmpty(); p = &p->children[0])
        ++depth;
    EXPECT_EQ(depth, maximumPaletteDepth);
    EXPECT_FALSE(palette(chain(maximumPaletteDepth + 1)));
}

TEST(BridgePaletteJSON, Helpers) {
    // A double with no fraction passes, while booleans and numeric strings are not coerced.
    EXPECT_EQ(integralNumber(QJsonValue(12.0)), 12.0);
    EXPECT_FALSE(integralNumber(QJsonValue(12.5)));
    EXPECT_FALSE(integralNumber(QJsonValue(true)));
    EXPECT_FALSE(integralNumber(QJsonValue("12")));
    // Trimming covers Unicode spaces such as the em space and the no-break space, and the space
    // between the words stays.
    EXPECT_EQ(requestName(QJsonValue("\u2003\t a b \u00a0")), "a b");
    EXPECT_EQ(requestName(QJsonValue("\na\r\n")), "a");
    EXPECT_EQ(requestName(QJsonValue(12)), QString());
}

} // namespace
} // namespace tessik
