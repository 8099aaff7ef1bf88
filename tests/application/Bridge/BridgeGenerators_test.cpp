// The generator, dark-variant and export routes through a real socket.

#include "BridgeTestSupport.h"

#include "Bridge/BridgePaletteJSON.h"
#include "Color/CSSColorParser.h"
#include "Color/NamedColors.h"
#include "Palettes/DarkMode.h"
#include "Palettes/DesignSystemGenerator.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"
#include "State/ScaleRules.h"

namespace tessik::testing {
namespace {

// Builds a request body with one hex-only swatch object per string, in the given order. The
// strings go in unchecked, so any parsing of them is left to the route under test.
QJsonObject swatchesPalette(const QString& name, const QStringList& hexes) {
    QJsonArray swatches;
    for (const QString& hex : hexes)
        swatches.append(QJsonObject{{"hex", hex}});
    return {{"name", name}, {"swatches", swatches}};
}

// Reads the direct children, in answer order. A missing "children" key gives an empty list instead
// of a failure, so callers that take first() need an answer with at least one child.
QStringList childNames(const QJsonObject& palette) {
    QStringList names;
    for (const QJsonValue& child : palette.value("children").toArray())
        names.append(child.toObject().value("name").toString());
    return names;
}

// Both option lists are checked by position, so moving an entry breaks this test even when its id
// and name stay the same.
TEST_F(BridgeTest, GeneratorAndExportOptionLists) {
    const QJsonObject options = call("GET", "/generate").object();
    const QJsonArray steps = options.value("steps").toArray();
    // The size is asserted rather than expected because the lookups by fixed index below mean
    // nothing on a list of another length.
    ASSERT_EQ(steps.size(), 4);
    EXPECT_EQ(steps.at(0).toObject(), (QJsonObject{{"id", "tailwind"}, {"name", "50 \u2013 900"}}));
    EXPECT_EQ(steps.at(3).toObject(), (QJsonObject{{"id", "numeric"}, {"name", "1 \u2013 10"}}));
    EXPECT_EQ(options.value("gamuts").toArray().at(1).toObject(),
              (QJsonObject{{"id", "displayP3"}, {"name", "Display P3"}}));
    EXPECT_EQ(options.value("hueCount").toArray(), (QJsonArray{8, 12, 16}));
    EXPECT_EQ(options.value("ranges").toArray().at(1).toObject(),
              (QJsonObject{
                  {"id", "soft"},
                  {"name", "No blacks"},
                  {"detail", "White to a deep shade that still reads as the color. Nothing turns black."}}));
    // The whole object is compared, so a default that is added or dropped fails here as well as
    // one whose value changes.
    EXPECT_EQ(options.value("defaults").toObject(),
              (QJsonObject{{"hueCount", 12}, {"steps", "tailwind"}, {"neutrals", true}, {"gamut", "sRGB"}}));
    // A stored spec does have a curve, as the saving test below shows, but the option list must
    // not offer one.
    EXPECT_FALSE(options.contains("curves"));

    const QJsonArray kinds = call("GET", "/export").object().value("kinds").toArray();
    ASSERT_EQ(kinds.size(), 11);
    QStringList ids;
    for (const QJsonValue& kind : kinds) {
        ids.append(kind.toObject().value("id").toString());
        // The binary flag has to agree with the export answer: "ase" comes back as base64, while
        // the text kinds carry a "text" field.
        EXPECT_EQ(kind.toObject().value("binary").toBool(), kind.toObject().value("id") == "ase");
    }
    // Joining the ids checks membership and order in one comparison. The lookups at 9 ("ase") and
    // 6 ("composeKotlin") below rely on this order.
    EXPECT_EQ(ids.join(','), "cssVariables,scssVariables,tailwindV4,swiftUI,uiKit,androidXML,composeKotlin,"
                             "figmaTokens,json,ase,plainText");
    EXPECT_EQ(kinds.at(9).toObject().value("group"), "Design tools");
    EXPECT_EQ(kinds.at(9).toObject().value("extension"), "ase");
    EXPECT_EQ(kinds.at(9).toObject().value("name"), "Adobe Swatch Exchange");
    EXPECT_EQ(kinds.at(6).toObject().value("extension"), "kt");
}

TEST_F(BridgeTest, GenerateReadsSeedsAndClampsOptions) {
    // Three ways for seeds to be refused: no string that parses as a colour, an array with a
    // non-string in it even though its first entry is usable, and a bare string instead of an
    // array.
    for (const QJsonValue& body : {QJsonValue(QJsonObject{{"seeds", QJsonArray{"nope"}}}),
                                   QJsonValue(QJsonObject{{"seeds", QJsonArray{"#3366ff", 4}}}),
                                   QJsonValue(QJsonObject{{"seeds", "#3366ff"}})}) {
        const Response r = call("POST", "/generate", body);
        EXPECT_EQ(r.status, 400);
        EXPECT_EQ(r.error(), "expected seeds: [\"#rrggbb\", \u2026]");
    }
    // An array and an empty body are both turned away with a different message from the one for
    // bad seeds, so a client can tell the two failures apart.
    EXPECT_EQ(callRaw("POST", "/generate", "[]").error(), "expected a JSON body");
    EXPECT_EQ(callRaw("POST", "/generate", "").error(), "expected a JSON body");

    // The hue count shows as the number of scales when neutrals are off.
    struct Case {
        // Whole numbers out of range are clamped, 0 to 1 and 100 to 24. A fraction, a string, a
        // boolean or a missing key gives the default of 12 instead. 5.0 counts as whole, since
        // JSON does not separate integers from doubles.
        QJsonValue hueCount;
        int scales;
    } cases[] = {{0, 1}, {100, 24}, {5.0, 5}, {5.5, 12}, {"5", 12}, {true, 12}, {QJsonValue::Undefined, 12}};
    for (const Case& c : cases) {
        // The unusable "nope" stands next to a good seed and is skipped without an error. A
        // request fails on unparseable strings when none of its seeds is usable.
        QJsonObject body{{"seeds", QJsonArray{"#3366ff", "nope"}}, {"neutrals", false}};
        // Undefined in the table stands for a body without the key, which is a different case from
        // a key holding a value of the wrong type.
        if (!c.hueCount.isUndefined()) body.insert("hueCount", c.hueCount);
        const Response r = call("POST", "/generate", body);
        ASSERT_EQ(r.status, 200);
        EXPECT_EQ(r.object().value("palette").toObject().value("children").toArray().size(), c.scales)
            << QJsonDocument(body).toJson().toStdString();
        EXPECT_FALSE(r.object().contains("saved"));
    }

    // Unnamed: after the first seed's hue. The seed entry holds the generated colour at its step.
    const ColorValue tomato = *CSSColorParser::parse("tomato");
    // A name of nothing but whitespace counts as no name, so the palette must get the derived one.
    const Response named =
        call("POST", "/generate", QJsonObject{{"seeds", QJsonArray{"tomato"}}, {"name", " \t"}});
    const QJsonObject palette = named.object().value("palette").toObject();
    EXPECT_EQ(palette.value("name"), DesignSystemGenerator::hueName(tomato.oklch().h) + " system");
    const QJsonArray seeds = named.object().value("seeds").toArray();
    ASSERT_EQ(seeds.size(), 1);
    const QJsonObject seed = seeds.at(0).toObject();
    const QStringList tailwind = DesignSystemGenerator::names(DesignSystemGenerator::StepNaming::tailwind);
    EXPECT_TRUE(tailwind.contains(seed.value("step").toString()));
    // The seed entry refers to its swatch by text: "scale" picks the child by name, "step" the
    // swatch within it, and "hex" must then agree. One swatch matching on all three is enough.
    bool found = false;
    for (const QJsonValue& child : palette.value("children").toArray())
        if (child.toObject().value("name") == seed.value("scale"))
            for (const QJsonValue& s : child.toObject().value("swatches").toArray())
                found |= s.toObject().value("name") == seed.value("step") &&
                         s.toObject().value("hex") == seed.value("hex");
    EXPECT_TRUE(found);
}

// A name a request gives is cut where it comes in, saved or not: no answer
// echoes more of it than the library would keep.
TEST_F(BridgeTest, AnswersNeverEchoAnOverlongName) {
    // The length is counted in UTF-16 units and ends at three times the bound or more. The emoji
    // is three people held together by zero-width joiners, so a cut at a plain unit count could
    // land inside one visible character.
    QString huge;
    while (huge.size() < 3 * NameBound::maximumLength)
        huge += QString::fromUtf8("Brand \U0001F468\u200D\U0001F469\u200D\U0001F467 ");
    // Trimming comes before cutting, so outer whitespace does not use up any of the allowed
    // length.
    const QString kept = NameBound::cut(huge.trimmed());
    // Without this check the comparisons below could pass on a name that never needed cutting.
    ASSERT_LT(kept.size(), huge.size());
    // The dark route takes the palette itself as the request body, so the long name sits at the
    // top level there.
    const QJsonObject palette = swatchesPalette(huge, {"#112233"});
    struct Case {
        const char* path;
        QJsonObject body;
    };
    const Case cases[] = {
        {"/scale", {{"base", "#3366ff"}, {"name", huge}}},
        {"/scale", {{"bases", QJsonArray{"#3366ff", "#ff6633"}}, {"name", huge}}},
        {"/generate", {{"seeds", QJsonArray{"#3366ff"}}, {"hueCount", 2}, {"name", huge}}},
        {"/dark", palette},
    };
    for (const Case& c : cases) {
        const Response r = call("POST", c.path, c.body);
        ASSERT_EQ(r.status, 200) << c.path;
        const QJsonObject answer = r.object();
        // The scale and generate routes wrap their result in "palette", while the dark route
        // answers with the bare palette. The name is read from whichever shape came back.
        const QJsonObject shown = answer.contains("palette") ? answer.value("palette").toObject() : answer;
        EXPECT_EQ(shown.value("name").toString(), kept) << c.path;
    }
    // Renames on saving are cut too.
    const Response first =
        call("POST", "/generate", QJsonObject{{"seeds", QJsonArray{"#3366ff"}}, {"hueCount", 2}});
    // Renames are keyed by the generated child name, so a first run without saving finds out that
    // name. The second run uses the same seed and hue count to get the same children.
    const QString child = childNames(first.object().value("palette").toObject()).first();
    const Response saved = call("POST", "/generate",
                                QJsonObject{{"seeds", QJsonArray{"#3366ff"}},
                                            {"hueCount", 2},
                                            {"save", true},
                                            {"renames", QJsonObject{{child, huge}}}});
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(childNames(saved.object().value("palette").toObject()).first(), kept);
}

TEST_F(BridgeTest, GenerateSavesWithFallbacksAndRenames) {
    // Four options here hold values that are not accepted, and the request must still succeed.
    // "displayp3" differs from the listed id "displayP3" by one letter's case, so ids are matched
    // exactly. The spec checks below show what each one falls back to.
    QJsonObject body{{"seeds", QJsonArray{"#3366ff"}},
                     {"name", "DS"},
                     {"hueCount", 2},
                     {"curve", "bogus"},
                     {"steps", "Tens"},
                     {"gamut", "displayp3"},
                     {"range", "wide"},
                     {"save", true}};
    const Response first = call("POST", "/generate", body);
    ASSERT_EQ(first.status, 200);
    const QJsonObject saved = first.object().value("saved").toObject();
    EXPECT_EQ(saved.value("name"), "DS");
    const auto id = JSONCoding::uuidFromText(saved.value("id").toString());
    ASSERT_TRUE(id);
    const auto stored = library->palette(*id);
    // The order of these conditions matters: the palette is tested before its recipe, and the
    // recipe before its type. The std::get below would throw on another alternative.
    ASSERT_TRUE(stored && stored->recipe &&
                std::holds_alternative<DesignSystemGenerator::Spec>(stored->recipe->value));
    const auto& spec = std::get<DesignSystemGenerator::Spec>(stored->recipe->value);
    EXPECT_EQ(spec.curve, DesignSystemGenerator::Curve::sevranta);
    EXPECT_EQ(spec.steps, DesignSystemGenerator::StepNaming::tailwind);
    EXPECT_EQ(spec.gamut, DesignSystemGenerator::Gamut::sRGB);
    EXPECT_EQ(spec.range, ScaleRange::full);
    EXPECT_TRUE(spec.neutrals);
    // Saving through the bridge has to leave an undo step, just as an edit by the user would.
    EXPECT_EQ(library->undoManager().undoActionName(), "Add Palette");

    // Renames apply to direct children when saving, and the name is made unique.
    const QString someChild = childNames(first.object().value("palette").toObject()).first();
    // The first request already stored a "DS", so the same body collides on its name and the
    // second is saved as "DS 2". The spaces around the new child name must be trimmed.
    body.insert("renames", QJsonObject{{someChild, "  Brand blue "}});
    const Response second = call("POST", "/generate", body);
    // The unique name has to show in both places, in the "saved" summary and in the returned
    // palette, or a client would display a name the library does not hold.
    EXPECT_EQ(second.object().value("saved").toObject().value("name"), "DS 2");
    EXPECT_EQ(second.object().value("palette").toObject().value("name"), "DS 2");
    EXPECT_EQ(childNames(second.object().value("palette").toObject()).first(), "Brand blue");

    // A renames object with a value that is no text renames nothing; without save nothing at all.
    body.insert("renames", QJsonObject{{someChild, "Other"}, {"x", 1}});
    EXPECT_EQ(childNames(call("POST", "/generate", body).object().value("palette").toObject()).first(),
              someChild);
    body.insert("renames", QJsonObject{{someChild, "Other"}});
    body.remove("save");
    const Response unsaved = call("POST", "/generate", body);
    EXPECT_EQ(childNames(unsaved.object().value("palette").toObject()).first(), someChild);
    EXPECT_FALSE(unsaved.object().contains("saved"));
    // Three requests asked to save: the first, the renamed one and the one with the invalid
    // renames object. The last request had no "save" and must not add a fourth palette.
    EXPECT_EQ(library->palettes().size(), 3);
}

TEST_F(BridgeTest, ScaleOfOneBase) {
    // "bases" takes precedence over "base", so red is ignored. After "nope" is dropped one colour
    // is left, and the answer has the single-scale shape with "baseIndex" and without "seeds".
    const Response r =
        call("POST", "/scale", QJsonObject{{"bases", QJsonArray{"#3366ff", "nope"}}, {"base", "red"}});
    ASSERT_EQ(r.status, 200);
    const QJsonObject answer = r.object();
    EXPECT_EQ(answer.value("stepRange").toArray(), (QJsonArray{3, 12}));
    EXPECT_FALSE(answer.contains("seeds"));
    const ColorValue blue = *CSSColorParser::parse("#3366ff");
    // The request names neither steps nor range, so the expected colours are computed with the
    // defaults it should get: 11 steps over the full range.
    const auto colors = ScaleRules::scaleColors(blue, 11, ScaleRange::full);
    EXPECT_EQ(answer.value("baseIndex").toInt(), ScaleRules::nearestStep(blue, colors));
    const QJsonObject palette = answer.value("palette").toObject();
    EXPECT_EQ(palette.value("name"), ScaleRules::capitalized(NamedColors::nearest(blue).name));
    const QJsonArray swatches = palette.value("swatches").toArray();
    ASSERT_EQ(swatches.size(), 11);
    EXPECT_EQ(swatches.at(0).toObject().value("name"), "50");
    EXPECT_EQ(swatches.at(10).toObject().value("hex"), "#" + colors[10].hex());

    struct Case {
        // Whole numbers are clamped to the advertised step range of 3 to 12, so 2 gives 3 and 20
        // gives 12. The string "5" is not converted and gives the default of 11.
        QJsonValue steps;
        int count;
    } cases[] = {{2, 3}, {20, 12}, {"5", 11}, {7.0, 7}};
    for (const Case& c : cases) {
        const Response s =
            call("POST", "/scale", QJsonObject{{"base", "teal"}, {"steps", c.steps}, {"range", "soft"}});
        EXPECT_EQ(s.object().value("palette").toObject().value("swatches").toArray().size(), c.count);
    }

    // An empty "bases" array is an error even beside a usable "base": the key being present
    // decides which one is read. A number as base and a list without any parseable colour fail the
    // same way.
    for (const QJsonObject& body : {QJsonObject{{"bases", QJsonArray{}}, {"base", "red"}},
                                    QJsonObject{{"base", 5}}, QJsonObject{{"bases", QJsonArray{"nope"}}}}) {
        const Response bad = call("POST", "/scale", body);
        EXPECT_EQ(bad.status, 400);
        EXPECT_EQ(bad.error(), "expected { base: \"#rrggbb\" } or { bases: [\"#rrggbb\", \u2026] }");
    }
    EXPECT_EQ(callRaw("POST", "/scale", "nope").error(), "expected a JSON body");
}

TEST_F(BridgeTest, ScaleOfSeveralBases) {
    // Three blues: the children share the nearest name, counted up.
    const QJsonArray blues{"#0000ff", "#0000fe", "#0101ff"};
    // The counted names below depend on these three colours sharing one nearest name. Should the
    // name table change, the test stops here with a clear cause.
    for (const QJsonValue& b : blues)
        ASSERT_EQ(NamedColors::nearest(*CSSColorParser::parse(b.toString())).name, "blue");
    const Response three =
        call("POST", "/scale", QJsonObject{{"bases", blues}, {"steps", 5}, {"save", true}});
    const QJsonObject palette = three.object().value("palette").toObject();
    EXPECT_EQ(childNames(palette), (QStringList{"Blue", "Blue 2", "Blue 3"}));
    EXPECT_EQ(palette.value("name"), "3 scales");
    // With several bases the parent only groups: the colours sit in the children, one scale per
    // base.
    EXPECT_TRUE(palette.value("swatches").toArray().isEmpty());
    const QJsonArray seeds = three.object().value("seeds").toArray();
    ASSERT_EQ(seeds.size(), 3);
    EXPECT_EQ(seeds.at(1).toObject().value("scale"), "Blue 2");
    EXPECT_EQ(seeds.at(1).toObject().value("hex"), "#0000fe");
    EXPECT_TRUE(ScaleRules::labels(5).contains(seeds.at(1).toObject().value("step").toString()));
    // "seeds" replaces "baseIndex" once there are several bases, because a single index could not
    // say which scale it belongs to.
    EXPECT_FALSE(three.object().contains("baseIndex"));
    const auto saved = library->palette(
        *JSONCoding::uuidFromText(three.object().value("saved").toObject().value("id").toString()));
    ASSERT_TRUE(saved);
    // The parent was not made by one recipe and stores none. The recipe sits on the child scale,
    // with the requested step count, so that scale can be edited on its own.
    EXPECT_FALSE(saved->recipe);
    ASSERT_TRUE(saved->children[2].recipe && saved->children[2].recipe->isScale());
    EXPECT_EQ(std::get<PaletteRecipe::ScaleRecipe>(saved->children[2].recipe->value).steps, 5);

    // Thirty hues 12 degrees apart, from 0 to 348. Bases beyond the limit of 24 are dropped
    // without an error, and the name, the children and the seeds must agree on the shortened
    // count.
    QJsonArray thirty;
    for (int i = 0; i < 30; ++i)
        thirty.append(QStringLiteral("hsl(%1 70% 50%)").arg(i * 12));
    const QJsonObject many = call("POST", "/scale", QJsonObject{{"bases", thirty}}).object();
    EXPECT_EQ(many.value("palette").toObject().value("name"), "24 scales");
    EXPECT_EQ(many.value("palette").toObject().value("children").toArray().size(), 24);
    EXPECT_EQ(many.value("seeds").toArray().size(), 24);
}

TEST_F(BridgeTest, DarkVariantIsNotStored) {
    const QJsonObject request =
        swatchesPalette(" Greys ", {"#f8f8f8", "#cccccc", "#888888", "#444444", "#111111"});
    const Response r = call("POST", "/dark", request);
    ASSERT_EQ(r.status, 200);
    const QJsonObject dark = r.object();
    EXPECT_EQ(dark.value("name"), "Greys");
    const QJsonArray swatches = dark.value("swatches").toArray();
    ASSERT_EQ(swatches.size(), 5);
    // The lightest shade of a scale becomes the darkest.
    EXPECT_LT(swatches.at(0).toObject().value("rgb").toObject().value("r").toDouble(), 0.3);
    EXPECT_TRUE(library->palettes().isEmpty());
    // A palette without swatches and a valid palette wrapped in an array are both refused.
    for (const QJsonValue& body : {QJsonValue(QJsonObject{{"name", "X"}}), QJsonValue(QJsonArray{request})})
        EXPECT_EQ(call("POST", "/dark", body).error(), "expected a palette");
}

TEST_F(BridgeTest, ExportByIdOrPalette) {
    // The slash in the name would split a path, so the file name has to come out with a hyphen in
    // its place.
    const QJsonObject ab = swatchesPalette("A/B", {"#ff0000", "#00ff00"});
    const Response css = call("POST", "/export", QJsonObject{{"kind", "cssVariables"}, {"palette", ab}});
    ASSERT_EQ(css.status, 200);
    EXPECT_EQ(css.object().value("filename"), "A-B.css");
    EXPECT_EQ(css.object().value("count").toInteger(), 2);
    EXPECT_EQ(css.object().value("kind"), "cssVariables");
    EXPECT_TRUE(css.object().value("text").toString().contains("#FF0000"));
    EXPECT_FALSE(css.object().contains("base64"));

    const QJsonObject greys = swatchesPalette("A/B", {"#f8f8f8", "#888888", "#111111"});
    // The dark flag exports the counterpart instead of the given colours and adds " Dark" to the
    // file name ahead of the extension.
    const Response dark =
        call("POST", "/export", QJsonObject{{"kind", "plainText"}, {"palette", greys}, {"dark", true}});
    EXPECT_EQ(dark.object().value("filename"), "A-B Dark.txt");
    const QString darkText = dark.object().value("text").toString();
    const QString lightText = call("POST", "/export", QJsonObject{{"kind", "plainText"}, {"palette", greys}})
                                  .object()
                                  .value("text")
                                  .toString();
    EXPECT_NE(darkText, lightText);
    // The counterpart's colours, in its order.
    const Palette counterpart = DarkMode::counterpart(*BridgePaletteJSON::palette(greys));
    // Each search starts at the previous hit, so a colour that appears only before its predecessor
    // is not found. That is how the order is checked along with the presence.
    qsizetype at = 0;
    for (const Swatch& s : counterpart.swatches) {
        at = darkText.indexOf("#" + s.color.hex().toUpper(), at);
        EXPECT_GE(at, 0) << s.color.hex().toStdString();
    }
    // Guards the loop above: if the counterpart left the colours alone, finding them in the text
    // would prove nothing about the dark flag.
    EXPECT_NE(counterpart.swatches[0].color, *CSSColorParser::parse("#f8f8f8"));

    const Response ase = call("POST", "/export", QJsonObject{{"kind", "ase"}, {"palette", ab}});
    EXPECT_FALSE(ase.object().contains("text"));
    EXPECT_EQ(ase.object().value("filename"), "A-B.ase");
    // The payload must be decoded before the check, since the four signature bytes that open the
    // format are not readable in the base64 text.
    EXPECT_TRUE(
        QByteArray::fromBase64(ase.object().value("base64").toString().toLatin1()).startsWith("ASEF"));

    // By library id, anywhere in the tree; an unknown valid id wins over a usable palette.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const Palette child(QUuid::createUuid(), "Child", {},
                        {Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), "x", {}, now)}, {}, now,
                        now);
    library->insert(Palette(QUuid::createUuid(), "Parent", {}, {}, {child}, now, now), "Test");
    // The id belongs to the nested child, while the library was given the parent. It is sent in
    // lower case although the bridge writes ids in upper case, so the lookup must not depend on
    // case.
    const Response byID = call(
        "POST", "/export", QJsonObject{{"kind", "json"}, {"id", JSONCoding::uuidText(child.id).toLower()}});
    EXPECT_EQ(byID.object().value("filename"), "Child.json");
    const Response unknown = call(
        "POST", "/export",
        QJsonObject{{"kind", "json"}, {"id", JSONCoding::uuidText(QUuid::createUuid())}, {"palette", ab}});
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.error(), "no colors to export");
    // An id that is no UUID falls back to the palette.
    EXPECT_EQ(call("POST", "/export", QJsonObject{{"kind", "json"}, {"id", "nope"}, {"palette", ab}}).status,
              200);

    // A kind in the wrong case and a missing kind get the same answer. It lists the valid kinds,
    // so a client can correct itself without a second request.
    for (const QJsonObject& body :
         {QJsonObject{{"kind", "CSSVariables"}, {"palette", ab}}, QJsonObject{{"palette", ab}}}) {
        const Response bad = call("POST", "/export", body);
        EXPECT_EQ(bad.status, 400);
        EXPECT_EQ(bad.error(), "expected { kind, palette } or { kind, id }");
        EXPECT_EQ(bad.object().value("kinds").toArray().size(), 11);
    }
}

} // namespace
} // namespace tessik::testing
