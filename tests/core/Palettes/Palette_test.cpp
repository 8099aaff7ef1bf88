/*
 * Checks the palette model without touching a file: which JSON makes a Swatch, Palette,
 * PaletteRecipe or Spec and what they write back, how edits to a swatch are remembered and undone,
 * how names become slugs, and how searches, updates and removals move through a tree of palettes.
 * The helpers build small swatches and trees with fresh identifiers and fixed dates. Tests that
 * need the same swatch or palette in two places must therefore copy one object, not call a helper
 * twice.
 */
#include "Palettes/JSONCoding.h"
#include "Palettes/Palette.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace tessik;
using ::testing::ElementsAre;

namespace {

// Text that is not valid JSON gives an empty object, not an error. Keep the JSON in the refusal
// tests well formed, or they refuse {} and no longer the content they are about.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

const char* const color = R"({"lr": 0.1, "lg": 0.2, "lb": 0.3, "alpha": 1, "source": "sRGB"})";

// Replaces each COLOR in the text and leaves text without it alone, so lists may mix both kinds.
// The match is case-sensitive, which keeps the "color" key intact. The temporary byte array lives
// until parse() has returned, so the pointer stays valid.
QJsonObject withColor(const char* jsonTemplate) {
    return parse(QByteArray(jsonTemplate).replace("COLOR", color).constData());
}

QDateTime utc(int y, int mo, int d) {
    return QDateTime(QDate(y, mo, d), QTime(0, 0), QTimeZone::utc());
}

// The default colour is #0d75ee (13, 117, 238). The slug tests depend on its hex form beginning
// with a digit.
Swatch named(const QString& name, ColorValue c = ColorValue::sRGB8(13, 117, 238)) {
    return Swatch(QUuid::createUuid(), c, name, {}, utc(2024, 1, 1));
}

// Dates every palette to the start of 2020, so that a stamp made while a test runs is certain to
// be later.
Palette node(const QString& name, QList<Swatch> swatches = {}, QList<Palette> children = {}) {
    return Palette(QUuid::createUuid(), name, {}, std::move(swatches), std::move(children), utc(2020, 1, 1),
                   utc(2020, 1, 1));
}

QStringList names(const QList<Swatch>& list) {
    QStringList out;
    for (const Swatch& s : list)
        out.append(s.name);
    return out;
}

} // namespace

TEST(SwatchJSON, OnlyColorIsRequiredAndNullCountsAsMissing) {
    // Taken before the read, so a creation date made up during the read cannot be earlier.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const auto s =
        Swatch::fromJSON(withColor(R"({"color": COLOR, "id": null, "name": null, "createdAt": null})"));
    ASSERT_TRUE(s);
    EXPECT_FALSE(s->id.isNull());
    EXPECT_TRUE(s->name.isEmpty());
    EXPECT_TRUE(s->note.isEmpty());
    EXPECT_GE(s->createdAt, before);
    EXPECT_FALSE(s->original);
    // A second read of a swatch without an identifier makes another one; the identifier is not
    // derived from the content.
    EXPECT_NE(Swatch::fromJSON(withColor(R"({"color": COLOR})"))->id, s->id);
}

TEST(SwatchJSON, WrongTypesMakeTheSwatchUnreadable) {
    // An optional key may be missing or null, but a value of the wrong kind refuses the swatch
    // instead of falling back to the default. A date without a time counts as wrong too.
    for (const char* json :
         {R"({"name": "no colour"})", R"({"color": null})", R"({"color": COLOR, "name": 5})",
          R"({"color": COLOR, "id": "not-a-uuid"})", R"({"color": COLOR, "createdAt": 0})",
          R"({"color": COLOR, "createdAt": "2024-01-01"})", R"({"color": COLOR, "original": {}})",
          R"({"color": {"lr": 0, "lg": 0, "lb": 0, "alpha": 1, "source": "p3"}})"})
        EXPECT_FALSE(Swatch::fromJSON(withColor(json))) << json;
    // A value that is no object at all is refused in the same way.
    EXPECT_FALSE(Swatch::fromJSON(QJsonValue(QStringLiteral("text"))));
}

TEST(SwatchJSON, WritesOriginalOnlyWhenPresent) {
    Swatch s = named("A");
    EXPECT_FALSE(s.toJSON().contains("original"));
    // The first edit stores the previous colour, which is what makes the "original" key appear.
    s.edit(ColorValue::white());
    const QJsonObject o = s.toJSON();
    EXPECT_TRUE(o.contains("original"));
    EXPECT_EQ(o.value("id").toString(), JSONCoding::uuidText(s.id));
    EXPECT_EQ(Swatch::fromJSON(o), s);
}

TEST(PaletteJSON, OnlyNameIsRequired) {
    const auto p = Palette::fromJSON(parse(R"({"name": "Only"})"));
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->id.isNull());
    EXPECT_TRUE(p->note.isEmpty() && p->swatches.isEmpty() && p->children.isEmpty());
    // A missing updatedAt takes the creation date and not a second reading of the clock, which
    // could differ by a moment.
    EXPECT_EQ(p->updatedAt, p->createdAt);
    EXPECT_FALSE(p->sourcePath || p->sortIndex || p->recipe);

    // The same rule when the creation date comes from the file.
    const auto dated = Palette::fromJSON(parse(R"({"name": "D", "createdAt": "2024-02-03T04:05:06Z"})"));
    ASSERT_TRUE(dated);
    EXPECT_EQ(dated->updatedAt, QDateTime(QDate(2024, 2, 3), QTime(4, 5, 6), QTimeZone::utc()));
}

TEST(PaletteJSON, UnreadableContentMakesThePaletteUnreadable) {
    // Refusal spreads upwards: one swatch without a colour or one child without a name makes the
    // whole palette unreadable. A sort index of 2.5 is refused, not rounded.
    for (const char* json :
         {R"({})", R"({"name": null})", R"({"name": "P", "swatches": {}})",
          R"({"name": "P", "swatches": [{"name": "no colour"}]})",
          R"({"name": "P", "children": [{"note": "no name"}]})", R"({"name": "P", "sortIndex": "1"})",
          R"({"name": "P", "sortIndex": 2.5})", R"({"name": "P", "sourcePath": 1})",
          R"({"name": "P", "updatedAt": "yesterday"})"})
        EXPECT_FALSE(Palette::fromJSON(parse(json))) << json;
}

// Unlike the other optional keys, a recipe that cannot be read costs only itself. Among the
// samples are one with both kinds at once, one without steps, and one whose only mistake is the
// capital in "Linear".
TEST(PaletteJSON, RecipeThatCannotBeReadIsDropped) {
    for (
        const char* recipe :
        {R"({})", R"([])", R"("scale")", R"({"scale": {"base": COLOR, "steps": 5}, "system": {"_0": {}}})",
         R"({"scale": {"base": COLOR}})", R"({"scale": {"base": COLOR, "steps": 5, "range": "wide"}})",
         R"({"system": {"_0": {"seeds": [], "hueCount": 3, "curve": "Linear", "steps": "tens", "neutrals": false}}})",
         R"({"system": {"spec": {}}})"}) {
        // The recipe is joined in before withColor() runs, so a COLOR inside it is replaced as
        // well. The note is there to show that the rest of the palette survives.
        const QByteArray json = QByteArray(R"({"name": "P", "note": "kept", "recipe": )") + recipe + "}";
        const auto p = Palette::fromJSON(withColor(json.constData()));
        ASSERT_TRUE(p) << recipe;
        EXPECT_FALSE(p->recipe) << recipe;
        EXPECT_EQ(p->note, QStringLiteral("kept"));
    }
}

TEST(PaletteJSON, RecipesHaveTheirExactShape) {
    // Without a range the key is left out, not written as null. QJsonObject lists its keys in
    // sorted order, so the expected lists here must be alphabetical.
    const PaletteRecipe scale{PaletteRecipe::ScaleRecipe{ColorValue::sRGB8(1, 2, 3), 7, std::nullopt}};
    const QJsonObject scaleJSON = scale.toJSON();
    EXPECT_EQ(scaleJSON.keys(), QStringList{"scale"});
    EXPECT_EQ(scaleJSON.value("scale").toObject().keys(), (QStringList{"base", "steps"}));
    EXPECT_EQ(PaletteRecipe::fromJSON(scaleJSON), scale);
    EXPECT_EQ(scale.toolName(), QStringLiteral("Scale"));

    const PaletteRecipe system{DesignSystemGenerator::Spec({ColorValue::white()}, 3,
                                                           DesignSystemGenerator::Curve::linear,
                                                           DesignSystemGenerator::StepNaming::tens, false)};
    const QJsonObject systemJSON = system.toJSON();
    EXPECT_EQ(systemJSON.value("system").toObject().keys(), QStringList{"_0"});
    // The constructor call above names neither gamut nor range, yet both are written with their
    // defaults.
    EXPECT_EQ(systemJSON.value("system").toObject().value("_0").toObject().keys(),
              (QStringList{"curve", "gamut", "hueCount", "neutrals", "range", "seeds", "steps"}));
    EXPECT_EQ(PaletteRecipe::fromJSON(systemJSON), system);
    EXPECT_EQ(system.toolName(), QStringLiteral("Design System"));
}

TEST(PaletteJSON, OptionalKeysAreWrittenOnlyWhenPresent) {
    Palette p = node("P", {named("a")}, {node("child")});
    QJsonObject o = p.toJSON();
    for (const char* key : {"sourcePath", "sortIndex", "recipe"})
        EXPECT_FALSE(o.contains(key)) << key;
    p.sourcePath = QStringLiteral("/x.css");
    // 2^53 + 1 is the first whole number a double cannot hold; stored as one it would come back as
    // 9007199254740992.
    p.sortIndex = (qint64(1) << 53) + 1;
    o = p.toJSON();
    // Goes through the encoded bytes and not just the object, so the large integer has to survive
    // as text too.
    EXPECT_EQ(Palette::fromJSON(QJsonDocument::fromJson(JSONCoding::encode(o)).object()), p);
}

TEST(SwatchEditing, KeepsTheColourBeforeTheRunOfEdits) {
    const ColorValue a = ColorValue::sRGB8(10, 10, 10), b = ColorValue::sRGB8(20, 20, 20),
                     c = ColorValue::sRGB8(30, 30, 30);
    Swatch s = named("s", a);
    // An edit to the colour the swatch already has starts no run, so there is nothing to restore
    // and reset() changes nothing.
    s.edit(a);
    EXPECT_FALSE(s.original);
    s.reset();
    EXPECT_EQ(s.color, a);
    // The first edit of the run stores a; the second finds it stored and leaves it, so the
    // original is a and not b.
    s.edit(b);
    s.edit(c);
    EXPECT_EQ(s.original, a);
    EXPECT_EQ(s.color, c);
    // Returning to the stored colour ends the run and clears the original, as reset() would.
    s.edit(a);
    EXPECT_FALSE(s.original);
    EXPECT_EQ(s.color, a);

    s.edit(a.withSource(ColorProfile::displayP3)); // a profile change is a change
    EXPECT_EQ(s.original, a);
    s.reset();
    EXPECT_EQ(s.color, a);
    EXPECT_FALSE(s.original);

    // A copy's colour before the edits is its own: resetting one leaves the other's.
    s.edit(b);
    Swatch copy = s;
    EXPECT_EQ(copy, s);
    copy.reset();
    EXPECT_EQ(s.original, a);
    EXPECT_EQ(s.color, b);
    EXPECT_NE(copy, s);
    // Both now have the colour b and the original a. The next two edits clear the original of s by
    // returning to a, and the copy must still keep its own.
    copy = s;
    s.edit(c);
    s.edit(a);
    EXPECT_EQ(copy.original, a);
}

TEST(SwatchNames, SlugAndDisplayName) {
    // Letters and numbers are kept in lower case, each run of other characters becomes one dash,
    // and dashes at the ends go. A slug that would begin with a number gets a leading c, so "500"
    // becomes "c500"; if nothing is left, it is "color".
    const struct {
        const char* name;
        const char* slug;
    } cases[] = {
        {"Brand Blue 500", "brand-blue-500"},
        {"  Ocean / Deep  ", "ocean-deep"},
        {"500", "c500"},
        {"?!.,", "color"},
        {"Crème Brûlée", "crème-brûlée"},
        {"Cre\u0300me", "cre\u0300me"},   // a decomposed accent stays with its letter
        {"Ⅻ Roman", "cⅻ-roman"},          // a letter-number counts as a number
        {"a\U0001F600b", "a-b"},          // a character outside the BMP is one character
        {"\U0001D400bc", "\U0001D400bc"}, // mathematical bold A is a letter
    };
    for (const auto& c : cases)
        EXPECT_EQ(named(QString::fromUtf8(c.name)).slug(), QString::fromUtf8(c.slug)) << c.name;

    // Without a name the slug comes from the hex value: 0d75ee begins with a digit and gets the c,
    // ff8800 does not need it. The display name has a # instead and never the c.
    EXPECT_EQ(named("", ColorValue::sRGB8(13, 117, 238)).slug(), QStringLiteral("c0d75ee"));
    EXPECT_EQ(named("", ColorValue::sRGB8(255, 136, 0)).slug(), QStringLiteral("ff8800"));
    EXPECT_EQ(named("", ColorValue::sRGB8(13, 117, 238)).displayName(), QStringLiteral("#0d75ee"));
    // A name of spaces is not empty, so it is shown as it stands and not replaced by the hex
    // value.
    EXPECT_EQ(named("   ").displayName(), QStringLiteral("   "));
}

TEST(PaletteTree, WalksDepthFirstAndStampsAncestors) {
    // Built from the leaves up, because node() stores copies: a change to z after this would not
    // reach the tree under root.
    Palette z = node("Z", {named("z1")});
    Palette y = node("Y", {named("y1")}, {z});
    Palette x = node("X", {named("x1")});
    Palette root = node("Root", {named("a"), named("b")}, {x, y});

    // A palette's own swatches come before those of its children, and the children follow in list
    // order.
    EXPECT_THAT(names(root.allSwatches()), ElementsAre("a", "b", "x1", "y1", "z1"));
    EXPECT_EQ(root.sharedSwatches(), SwatchArray(root.allSwatches()));
    EXPECT_EQ(root.totalCount(), 5);
    EXPECT_EQ(root.find(root.id)->name, QStringLiteral("Root"));
    EXPECT_EQ(root.find(z.id)->name, QStringLiteral("Z"));
    EXPECT_FALSE(root.find(QUuid::createUuid()));
    EXPECT_FALSE(root.parent(root.id));
    EXPECT_EQ(root.parent(z.id)->name, QStringLiteral("Y"));
    EXPECT_EQ(root.path(z.id), (QStringList{"Root", "Y", "Z"}));
    EXPECT_FALSE(root.path(QUuid::createUuid()));

    // The entries come in the same order as allSwatches(): index 0 is a and index 4 is z1. Each
    // path begins at the root and ends with the palette that holds the swatch.
    const QList<LocatedSwatch> located = root.locatedSwatches({});
    ASSERT_EQ(located.size(), 5);
    EXPECT_EQ(located[0].path, QStringList{"Root"});
    EXPECT_EQ(located[4].path, (QStringList{"Root", "Y", "Z"}));

    // Kept to show that an update that finds nothing leaves the tree as it was, dates included.
    const Palette unchanged = root;
    EXPECT_FALSE(root.update(QUuid::createUuid(), [](Palette& p) { p.name = "never"; }));
    EXPECT_EQ(root, unchanged);
    // A palette can remove what lies below it but not itself, even though find() does return the
    // root.
    EXPECT_FALSE(root.remove(root.id));

    // The stamp is made after the callback has run and reaches the palette found and its ancestors
    // up to the root. The sibling X keeps its date of 2020.
    EXPECT_TRUE(root.update(z.id, [](Palette& p) {
        p.name = "Z2";
        p.updatedAt = QDateTime(); // overwritten by the stamp
    }));
    EXPECT_GT(root.updatedAt, utc(2020, 1, 1));
    EXPECT_GT(root.children[1].updatedAt, utc(2020, 1, 1));
    EXPECT_GT(root.children[1].children[0].updatedAt, utc(2020, 1, 1));
    EXPECT_EQ(root.children[0].updatedAt, utc(2020, 1, 1)); // X is no ancestor
    EXPECT_EQ(root.children[1].children[0].name, QStringLiteral("Z2"));

    EXPECT_TRUE(root.remove(z.id));
    EXPECT_FALSE(root.find(z.id));
    // Removing Z takes its swatch z1 along: five less one.
    EXPECT_EQ(root.totalCount(), 4);
}

TEST(PaletteTree, DuplicateIdsActOnTheFirstInSearchOrder) {
    Palette inner = node("Inner");
    Palette deep = node("Deep", {}, {inner});
    // The copy keeps the identifier of inner, so the tree below holds the same one at two depths.
    Palette shallow = inner;
    shallow.name = "Shallow";
    // remove() scans direct children before descending: the shallow copy goes.
    Palette root = node("Root", {}, {deep, shallow});
    EXPECT_EQ(root.find(inner.id)->name, QStringLiteral("Inner")); // depth first finds the deep one
    EXPECT_TRUE(root.remove(inner.id));
    // What is left is Deep, still with Inner inside: one call removes one match, not all of them.
    EXPECT_EQ(root.children.size(), 1);
    EXPECT_EQ(root.children[0].children.size(), 1);
}

TEST(DesignSystemSpec, ClampsOnlyWhenConstructed) {
    using namespace DesignSystemGenerator;
    // The constructor brings the hue count into 1 to 24: 0 becomes 1 and 30 becomes 24.
    EXPECT_EQ(Spec({}, 0, Curve::linear, StepNaming::tens, false).hueCount, 1);
    EXPECT_EQ(Spec({}, 30, Curve::linear, StepNaming::tens, false).hueCount, 24);
    // This is the names() for step namings. The argument type picks it over the helper of the same
    // name that takes swatches.
    EXPECT_THAT(names(StepNaming::tailwind),
                ElementsAre("50", "100", "200", "300", "400", "500", "600", "700", "800", "900"));
    EXPECT_EQ(names(StepNaming::hundreds).last(), QStringLiteral("1000"));
    EXPECT_EQ(displayName(StepNaming::tailwind), QStringLiteral("50 \u2013 900"));
    EXPECT_EQ(displayName(StepNaming::numeric), QStringLiteral("1 \u2013 10"));
    EXPECT_EQ(displayName(Gamut::displayP3), QStringLiteral("Display P3"));
    // Raw values must match in case as well.
    EXPECT_FALSE(curveFromRawValue("Linear"));
    EXPECT_EQ(gamutFromRawValue("displayP3"), Gamut::displayP3);

    // These five keys are required. Gamut and range are not among them.
    for (const char* missing : {"seeds", "hueCount", "curve", "steps", "neutrals"}) {
        // Made anew on each pass, so exactly one key is missing each time.
        QJsonObject o = Spec({ColorValue::white()}, 2, Curve::sevranta, StepNaming::tailwind, true).toJSON();
        o.remove(QString::fromLatin1(missing));
        EXPECT_FALSE(Spec::fromJSON(o)) << missing;
    }
    QJsonObject o = Spec({}, 2, Curve::sevranta, StepNaming::tailwind, true).toJSON();
    o.insert("hueCount", 2.5);
    EXPECT_FALSE(Spec::fromJSON(o));
    // Restores a valid count, so that the last refusal can come only from the misspelt gamut.
    o.insert("hueCount", 2);
    o.insert("gamut", "DisplayP3");
    EXPECT_FALSE(Spec::fromJSON(o));
}

TEST(PaletteOwner, FindsTheOwnerAnywhereInTheTreeDepthFirst) {
    // The same swatch, with one identifier, goes into both Grandchild and Second.
    const Swatch top = named("top"), deep = named("deep"), shared = named("shared");
    Palette grandchild = node("Grandchild", {deep, shared});
    Palette first = node("First", {}, {grandchild});
    Palette second = node("Second", {shared});
    const Palette root = node("Root", {top}, {first, second});
    EXPECT_EQ(root.owner(top.id), root.id);
    EXPECT_EQ(root.owner(deep.id), grandchild.id);
    EXPECT_EQ(root.owner(shared.id), grandchild.id); // the first hit, depth first
    // The answer depends on where the search begins: asked directly, Second finds the swatch in
    // itself.
    EXPECT_EQ(second.owner(shared.id), second.id);
    EXPECT_EQ(root.owner(QUuid::createUuid()), std::nullopt);
}
