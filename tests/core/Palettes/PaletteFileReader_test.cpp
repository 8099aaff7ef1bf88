/*
 * Runs the same bytes through two readers, PaletteFileReader::read and the slower path of
 * JSONCoding::decode followed by Palette::fromJSON, and compares the outcomes. The second path is
 * the reference. A table of files states for each whether the quick reader answers, and whenever
 * it does, the expectAlike overloads walk both palettes down to swatches, colours, texts and
 * dates. Two further tests read back a large encoded palette and move the byte that ends a run of
 * text or space through its possible positions.
 */
#include "Palettes/PaletteFileReader.h"

#include "Palettes/JSONCoding.h"

#include <QJsonDocument>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cmath>

using namespace tessik;

namespace {

// The reference result. Bytes that do not decode and JSON that is not a palette both give nullopt,
// so a caller cannot tell the two refusals apart.
std::optional<Palette> documentRead(const QByteArray& bytes) {
    const auto json = JSONCoding::decode(bytes);
    return json ? Palette::fromJSON(*json) : std::nullopt;
}

// What a defaulted comparison does not see: whether a text is null or empty,
// the sign of a zero and how a date is kept.
void expectAlike(const ColorValue& quick, const ColorValue& document, const std::string& where) {
    // Equality covers the profile and the values, but it takes -0.0 and 0.0 for the same number,
    // so the loop below compares the sign bits as well.
    EXPECT_EQ(quick, document) << where;
    // Pairs each component with its counterpart. The profile has no sign and is left to the
    // equality above.
    for (auto [a, b] : {std::pair{quick.lr, document.lr},
                        {quick.lg, document.lg},
                        {quick.lb, document.lb},
                        {quick.alpha, document.alpha}})
        EXPECT_EQ(std::signbit(a), std::signbit(b)) << where;
}

void expectAlike(const QString& quick, const QString& document, const std::string& where) {
    EXPECT_EQ(quick, document) << where;
    // Qt counts a null QString equal to an empty one, so the line above passes when a missing text
    // is read as "" by one reader and as null by the other. This line tells them apart.
    EXPECT_EQ(quick.isNull(), document.isNull()) << where;
}

void expectAlike(const QDateTime& quick, const QDateTime& document, const std::string& where) {
    EXPECT_EQ(quick, document) << where;
    // QDateTime compares moments: 11:30 at +02:00 equals 09:30 UTC. Comparing the time spec as
    // well shows whether both readers keep the date in the same form.
    EXPECT_EQ(quick.timeSpec(), document.timeSpec()) << where;
}

// Identifiers and dates a file leaves out are made at reading, so they
// differ between two reads: those must be made, and are then taken over.
void expectAlike(Palette quick, const Palette& document, bool madeUp, const std::string& where) {
    // The flag covers the whole tree and replaces identifiers and dates even where the file does
    // spell them out. A case that is meant to check those values must therefore leave it false.
    if (madeUp) {
        EXPECT_FALSE(quick.id.isNull()) << where;
        // The palette was passed by value, so this changes only the local copy and not the
        // caller's result.
        quick.id = document.id;
        quick.createdAt = document.createdAt;
        quick.updatedAt = document.updatedAt;
    }
    expectAlike(quick.name, document.name, where + " name");
    expectAlike(quick.note, document.note, where + " note");
    expectAlike(quick.createdAt, document.createdAt, where + " createdAt");
    expectAlike(quick.updatedAt, document.updatedAt, where + " updatedAt");
    EXPECT_EQ(quick.sourcePath, document.sourcePath) << where;
    EXPECT_EQ(quick.sortIndex, document.sortIndex) << where;
    EXPECT_EQ(quick.recipe, document.recipe) << where;
    // The loop below indexes both lists with one counter, so unequal sizes must stop here. ASSERT
    // returns from this function only; the calling test carries on with its next case.
    ASSERT_EQ(quick.swatches.size(), document.swatches.size()) << where;
    for (qsizetype i = 0; i < quick.swatches.size(); ++i) {
        // A copy, because the identifier and date may be replaced below while the swatch in the
        // list stays as it was read.
        Swatch q = quick.swatches[i];
        const Swatch& d = document.swatches[i];
        const std::string at = where + " swatch " + std::to_string(i);
        if (madeUp) {
            q.id = d.id;
            q.createdAt = d.createdAt;
        }
        EXPECT_EQ(q.id, d.id) << at;
        expectAlike(q.color, d.color, at + " color");
        expectAlike(q.name, d.name, at + " name");
        expectAlike(q.note, d.note, at + " note");
        expectAlike(q.createdAt, d.createdAt, at + " createdAt");
        // Must be fatal: the next line dereferences both optionals after testing only one of them.
        ASSERT_EQ(q.original.has_value(), d.original.has_value()) << at;
        if (q.original) expectAlike(*q.original, *d.original, at + " original");
    }
    ASSERT_EQ(quick.children.size(), document.children.size()) << where;
    // Recurses with the same flag and a longer label, so a failure deep in the tree reads like
    // "stored palette child 0 child 0 name".
    for (qsizetype i = 0; i < quick.children.size(); ++i)
        expectAlike(quick.children[i], document.children[i], madeUp, where + " child " + std::to_string(i));
    // Compares the whole palette at once, which also catches a member not listed above. It cannot
    // be used with madeUp: the swatches and children had their identifiers replaced only in
    // copies, so the ones still inside quick differ from the document's.
    if (!madeUp) EXPECT_EQ(quick, document) << where;
}

// Counts the leaf as a level: nested(1) is the leaf alone and nested(64) wraps it 63 times. The
// table uses 64 and 65 to stand on both sides of the quick reader's depth limit.
QByteArray nested(int levels) {
    QByteArray text = R"({"name":"leaf"})";
    for (int i = 1; i < levels; ++i)
        text = R"({"name":"level","children":[)" + text + "]}";
    return text;
}

// A valid colour for the cases that vary something else, so that what they show comes from the
// part around it.
const char* const colour = R"({"alpha":1,"lb":0.25,"lg":0.5,"lr":0.75,"source":"sRGB"})";

// Gives the palette a fixed identifier and creation date. The missing updatedAt is no obstacle to
// an exact comparison, since it takes createdAt and not the current time.
QByteArray withSwatch(const QByteArray& swatch) {
    return R"({"name":"P","id":"1F8E5B1C-3C0A-4A57-9D3E-2B4F6A7C8D9E","createdAt":"2025-01-02T03:04:05Z","swatches":[)" +
           swatch + "]}";
}
// Adds a fixed identifier and date to the swatch too. Nothing is then made up at reading, and
// these cases can compare whole palettes with madeUp left false.
QByteArray withColour(const QByteArray& colourText) {
    return withSwatch(
        R"({"id":"0F8E5B1C-3C0A-4A57-9D3E-2B4F6A7C8D9E","createdAt":"2025-01-02T03:04:05Z","color":)" +
        colourText + "}");
}

// One file and what is expected of it. The label goes into every failure message, so it should be
// unique in the table.
struct Case {
    const char* label;
    // A plain literal converts only up to its first NUL. The case with a NUL after the document
    // therefore passes its length: 12 bytes of text and one NUL make 13.
    QByteArray bytes;
    bool quick;          // the quick reader answers (else the document reader decides)
    bool madeUp = false; // identifiers or dates are left out
};

} // namespace

// Every file is read as the document reader reads it: when the quick reader
// answers, the palette is the same to the last detail; when the file is
// malformed or unreadable, it leaves the decision (and its wording) to the
// document reader. And the files the store writes take the quick way.
TEST(PaletteFileReader, ReadsWhatTheDocumentReaderReads) {
    const QDateTime t(QDate(2025, 1, 31), QTime(9, 30), QTimeZone::utc());
    // The name mixes what the encoder must escape (quote, backslash, tab, control character) with
    // accents and a character outside the BMP. The sort index is 2^53 + 1, which a double would
    // round to 9007199254740992, so it survives only if it is read as an integer.
    Palette full(QUuid::createUuid(), QStringLiteral("Brand «é» 😀 \"quoted\" back\\slash\ttab\x01"),
                 QStringLiteral("line\nbreak / slash"), {}, {}, t, t.addSecs(60),
                 QStringLiteral("/tmp/a b.json"), qint64(9007199254740993),
                 PaletteRecipe{PaletteRecipe::ScaleRecipe{ColorValue::sRGB8(1, 2, 3), 9, {}}});
    // The note is empty but not null, and the first component is a negative zero; both are details
    // that plain equality overlooks.
    Swatch edited(QUuid::createUuid(), ColorValue(-0.0, 1e-300, 123456.789e10, 0.5, ColorProfile::displayP3),
                  QStringLiteral("Ünïcödé"), QStringLiteral(""), t);
    // Set directly, not through edit(), so that the earlier colour can have a profile and
    // components of its own. 2.5e-308 lies just above the smallest normal double, about
    // 2.225e-308.
    edited.original = ColorValue(0.1, 1.0 / 3.0, 2.5e-308, 1, ColorProfile::displayICC);
    full.swatches.append(edited);
    // Name and note are null here, beside the empty note of the swatch above.
    full.swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(255, 0, 0), {}, {}, t));
    Palette child(QUuid::createUuid(), QStringLiteral("Child"), {}, {}, {}, t, t);
    child.swatches.append(
        Swatch(QUuid::createUuid(), ColorValue::sRGB8(0, 0, 255), QStringLiteral("Blue"), {}, t));
    child.children.append(Palette(QUuid::createUuid(), QStringLiteral("Grandchild"), {}, {}, {}, t, t));
    // append() takes a copy, so the child needs its swatch and the grandchild before this line;
    // later changes to child would not reach full.
    full.children.append(child);
    // Encoded once the tree is complete. The truncated case further down cuts these same bytes in
    // half.
    const QByteArray stored = JSONCoding::encode(full.toJSON());

    // The columns are label, bytes, quick and madeUp. With quick false, a case states only that
    // the quick reader gives no answer; whether the document reader then accepts the file is not
    // checked, and madeUp has no effect. Neighbouring cases mark the limits: a sort index of 3e0
    // is the integer 3 and is read, and so is -9223372036854775808, the lowest 64-bit value, while
    // 2.5 has a fraction and 1e19 exceeds 9223372036854775807.
    const std::vector<Case> cases = {
        // As the store writes them, and the same squeezed or spread out.
        {"stored palette", stored, true},
        {"stored, compact", QJsonDocument(full.toJSON()).toJson(QJsonDocument::Compact), true},
        {"whitespace everywhere",
         " \r\n\t{ \"name\" :\t\"P\" , \"swatches\" : [ " + QByteArray(colour).prepend("{\"color\":") +
             " } ] }\n\n",
         true, true},
        {"empty palette", R"({"name":""})", true, true},
        {"empty lists", R"({"name":"P","swatches":[],"children":[]})", true, true},
        // Optional keys missing or null.
        {"swatch with a colour only", withSwatch(QByteArray("{\"color\":") + colour + "}"), true, true},
        {"nulls for every optional key",
         R"({"name":"P","id":null,"note":null,"swatches":null,"children":null,"createdAt":null,"updatedAt":null,)"
         R"("sourcePath":null,"sortIndex":null,"recipe":null})",
         true, true},
        {"swatch nulls",
         withSwatch(
             QByteArray(R"({"id":null,"name":null,"note":null,"createdAt":null,"original":null,"color":)") +
             colour + "}"),
         true, true},
        {"updatedAt missing takes createdAt",
         R"({"name":"P","id":"0F8E5B1C-3C0A-4A57-9D3E-2B4F6A7C8D9E","createdAt":"2025-01-31T11:30:00+02:00"})",
         true},
        {"lower-case id",
         R"({"name":"P","id":"0f8e5b1c-3c0a-4a57-9d3e-2b4f6a7c8d9e","createdAt":"2025-01-31T09:30:00Z"})",
         true},
        // Numbers in every form JSON allows.
        {"integers and exponents",
         withColour(R"({"alpha":1E0,"lb":-0,"lg":25e-2,"lr":0.5e1,"source":"displayP3"})"), true},
        {"negative zero fraction",
         withColour(R"({"alpha":1.0,"lb":-0.0,"lg":-0e3,"lr":-1.5E+2,"source":"sRGB"})"), true},
        {"integer past double precision",
         withColour(
             R"({"alpha":1,"lb":9007199254740993,"lg":-9223372036854775808,"lr":92233720368547758070,"source":"sRGB"})"),
         true},
        {"tiny and huge",
         withColour(
             R"({"alpha":1,"lb":1e-300,"lg":1.7976931348623157e308,"lr":2.2250738585072014e-308,"source":"sRGB"})"),
         true},
        {"subnormal number", withColour(R"({"alpha":1,"lb":5e-324,"lg":0,"lr":0,"source":"sRGB"})"), false},
        {"sort index forms", R"({"name":"P","sortIndex":3e0,"createdAt":"2025-01-31T09:30:00Z"})", true,
         true},
        {"sort index negative", R"({"name":"P","sortIndex":-9223372036854775808})", true, true},
        // Text.
        {"escapes", R"({"name":"\"\\\/\b\f\n\r\t\u00e9\u0000\u20AC","note":"\u0041"})", true, true},
        {"raw unicode", "{\"name\":\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xef\xbf\xbe\xf4\x8f\xbf\xbf\"}",
         true, true},
        // U+FEFF in a text with escapes is kept everywhere: at the start, after
        // every escape, twice in a row; the one that begins a text without
        // escapes the document reader drops.
        {"U+FEFF after every escape",
         "{\"name\":\"\xef\xbb\xbf"
         "a\\\"\xef\xbb\xbf\\\\\xef\xbb\xbf\\/\xef\xbb\xbf\\b\xef\xbb\xbf\\f\xef\xbb\xbf"
         "\\n\xef\xbb\xbf\\r\xef\xbb\xbf\\t\xef\xbb\xbf\\u00e9\xef\xbb\xbf\xef\xbb\xbf"
         "b\",\"note\":\"\xef\xbb\xbf\"}",
         true, true},
        {"surrogate pair escape", R"({"name":"\ud83d\ude00"})", false, true},
        {"lone surrogate escape", R"({"name":"a\ud800b","note":"\udc00"})", false, true},
        {"raw control character", "{\"name\":\"a\x01\x7f\"}", false, true},
        // Keys the record does not read, and keys written oddly.
        {"unknown keys",
         R"({"extra":{"a":[1,2,{"b":null}],"c":true,"d":false},"name":"P","more":[[],{}],"x":-1.5e-3})", true,
         true},
        {"unicode unknown key", "{\"\xc3\xa9\":1,\"name\":\"P\"}", true, true},
        {"escaped key", R"({"n\u0061me":"P"})", false, true},
        {"escaped unknown key", R"({"name":"P","\u00e9":1})", false, true},
        {"repeated key", R"({"name":"first","name":"second"})", false, true},
        {"repeated colour key", withColour(R"({"alpha":1,"alpha":0.5,"lb":0,"lg":0,"lr":0,"source":"sRGB"})"),
         false},
        {"escaped source", withColour(R"({"alpha":1,"lb":0,"lg":0,"lr":0,"source":"s\u0052GB"})"), false},
        {"escaped id and date",
         R"({"name":"P","id":"0F8E5B1C\u002d3C0A-4A57-9D3E-2B4F6A7C8D9E","createdAt":"2025\u002d01-31T09:30:00Z"})",
         true},
        // Recipes: read by the document reader, dropped when unreadable.
        {"system recipe", R"({"name":"P","recipe":{"system":{"_0":{}}}})", true, true},
        {"recipe not an object", R"({"name":"P","recipe":5})", true, true},
        {"recipe with both kinds", R"({"name":"P","recipe":{"scale":{},"system":{}}})", true, true},
        // Trees.
        {"64 levels", nested(64), true, true},
        {"65 levels", nested(65), false},
        // Not a palette.
        {"name missing", R"({"id":"0F8E5B1C-3C0A-4A57-9D3E-2B4F6A7C8D9E"})", false},
        {"name null", R"({"name":null})", false},
        {"name a number", R"({"name":5})", false},
        {"id malformed", R"({"name":"P","id":"{0F8E5B1C-3C0A-4A57-9D3E-2B4F6A7C8D9E}"})", false},
        {"id not text", R"({"name":"P","id":7})", false},
        {"note a number", R"({"name":"P","note":1})", false},
        {"swatches an object", R"({"name":"P","swatches":{}})", false},
        {"swatch not an object", R"({"name":"P","swatches":[1]})", false},
        {"child not an object", R"({"name":"P","children":["x"]})", false},
        {"colour missing", withSwatch(R"({"name":"x"})"), false},
        {"colour null", withSwatch(R"({"color":null})"), false},
        {"colour component text", withColour(R"({"alpha":1,"lb":0,"lg":0,"lr":"0","source":"sRGB"})"), false},
        {"colour component missing", withColour(R"({"lb":0,"lg":0,"lr":0,"source":"sRGB"})"), false},
        {"colour component true", withColour(R"({"alpha":true,"lb":0,"lg":0,"lr":0,"source":"sRGB"})"),
         false},
        {"unknown profile", withColour(R"({"alpha":1,"lb":0,"lg":0,"lr":0,"source":"rgb"})"), false},
        {"original not a colour", withSwatch(QByteArray("{\"color\":") + colour + ",\"original\":{}}"),
         false},
        {"bad date", R"({"name":"P","createdAt":"2025-02-30T09:30:00Z"})", false},
        {"date a number", R"({"name":"P","updatedAt":1})", false},
        {"sort index fraction", R"({"name":"P","sortIndex":2.5})", false},
        {"sort index past 64 bits", R"({"name":"P","sortIndex":1e19})", false},
        {"sort index text", R"({"name":"P","sortIndex":"1"})", false},
        {"source path a number", R"({"name":"P","sourcePath":1})", false},
        {"top-level array", R"([{"name":"P"}])", false},
        // Not JSON, or JSON the document reader refuses.
        {"empty file", "", false},
        {"truncated", stored.left(stored.size() / 2), false},
        {"trailing comma", R"({"name":"P",})", false},
        {"trailing text", R"({"name":"P"} x)", false},
        {"two documents", R"({"name":"P"}{"name":"Q"})", false},
        {"unterminated text", R"({"name":"P)", false},
        {"invalid UTF-8", "{\"name\":\"\xc0\xaf\"}", false},
        {"encoded surrogate", "{\"name\":\"\xed\xa0\x80\"}", false},
        {"unknown escape", R"({"name":"\x"})", false},
        {"leading zero", R"({"name":"P","extra":01})", false},
        {"bare fraction", R"({"name":"P","extra":.5})", false},
        {"bare point", R"({"name":"P","extra":1.})", false},
        {"number out of range", R"({"name":"P","extra":1e400})", false},
        {"number underflowing", R"({"name":"P","extra":1e-400})", false},
        {"not a number", R"({"name":"P","extra":NaN})", false},
        {"misspelt literal", R"({"name":"P","extra":nul})", false},
        {"byte-order mark", "\xef\xbb\xbf{\"name\":\"P\"}", false, true},
        {"NUL after the document", QByteArray("{\"name\":\"P\"}\0", 13), false},
        {"nesting past the document reader's limit",
         R"({"name":"P","extra":)" + QByteArray(1100, '[') + QByteArray(1100, ']') + "}", false},
    };

    for (const Case& c : cases) {
        const auto quick = PaletteFileReader::read(c.bytes);
        const auto document = documentRead(c.bytes);
        // Not fatal, so one wrong expectation does not hide the results of the cases after it.
        EXPECT_EQ(quick.has_value(), c.quick) << c.label;
        if (quick) {
            // This ASSERT stands in the test body and ends the whole test. It has to come before
            // document is dereferenced below.
            ASSERT_TRUE(document) << c.label
                                  << ": the quick reader read a palette the document reader refuses";
            expectAlike(*quick, *document, c.madeUp, c.label);
        }
    }
}

// A palette written by the store, then read the quick way, is the palette saved.
TEST(PaletteFileReader, TheStoresFilesRoundTrip) {
    // One second before midnight, so the dates of the swatches, each a second later than the last,
    // run into the next day: the swatch at 999 is dated 00:16:38 on 2 December.
    const QDateTime t(QDate(2024, 12, 1), QTime(23, 59, 59), QTimeZone::utc());
    Palette p(QUuid::createUuid(), QStringLiteral("Big"), QStringLiteral("note"), {}, {}, t, t, std::nullopt,
              4);
    // Varies the swatches by index: alpha is 0.5 for even and 1 for odd ones, and every third has
    // a name while the others have a null one. Swatch 1 has the components 0.001, 0.25 and 0.999,
    // fractions without an exact binary form, which must come back unchanged for the equality
    // below.
    for (int i = 0; i < 1000; ++i)
        p.swatches.append(Swatch(QUuid::createUuid(),
                                 ColorValue::sRGB(i / 1000.0, 0.25, 1 - i / 1000.0, i % 2 ? 1 : 0.5),
                                 i % 3 ? QString() : QStringLiteral("Swatch %1").arg(i), {}, t.addSecs(i)));
    const auto read = PaletteFileReader::read(JSONCoding::encode(p.toJSON()));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, p);
}

// Text and space are passed eight bytes at a time. Wherever in its word the
// byte that ends a run stands, and however near the end of the file, the
// reader stops on it and reads what the document reader reads.
TEST(PaletteFileReader, StopsOnTheByteThatEndsARunAtAnyPosition) {
    // A byte sequence that interrupts a run of plain letters, and whether the quick reader reads
    // past it or gives up on the file.
    struct Stop {
        const char* label;
        QByteArray bytes;
        bool quick;
    };
    // With "nothing" the run goes on into the z, and the closing quote is what ends it.
    const std::vector<Stop> stops = {
        {"nothing", "", true},
        {"escape", "\\n", true},
        {"unicode escape", "\\u00e9", true},
        {"two-byte UTF-8", "\xc3\xa9", true},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", true},
        {"control character", "\x01", false},
        {"delete", "\x7f", false},
        {"invalid UTF-8", "\xc0\xaf", false},
    };
    // Runs of 0 to 16 letters put the stop at each of the eight places of a word, twice over, and
    // once more at the start of a third. With eight stops and two tails that makes 272 files. The
    // short tail leaves a single byte after the closing quote, the long one 21, more than two
    // whole words.
    for (int before = 0; before < 17; ++before)
        for (const Stop& stop : stops)
            for (const QByteArray& tail : {QByteArray("}"), QByteArray(20, ' ') + "}"}) {
                // The z after the stop shows that reading resumes: a reader that ended the text at
                // the stop would lose it from the name.
                const QByteArray bytes = "{\"name\":\"" + QByteArray(before, 'a') + stop.bytes + "z\"" + tail;
                const std::string where = std::string(stop.label) + " after " + std::to_string(before) +
                                          " bytes, " + std::to_string(tail.size()) + " before the end";
                const auto quick = PaletteFileReader::read(bytes);
                EXPECT_EQ(quick.has_value(), stop.quick) << where;
                const auto document = documentRead(bytes);
                if (quick) {
                    ASSERT_TRUE(document) << where;
                    // Only the name is compared, because the file has no identifier or dates and
                    // each read makes its own.
                    expectAlike(quick->name, document->name, where);
                }
            }

    // Runs of space of every length, with a tab, a return or a line break anywhere in them.
    for (int length = 0; length < 18; ++length)
        for (const char other : {' ', '\t', '\r', '\n'})
            for (int at = 0; at < std::max(length, 1); ++at) {
                QByteArray space(length, ' ');
                // With length 0 the loop over positions still runs once, so that the file without
                // any space is read too; there is then no byte to replace.
                if (length > 0) space[at] = other;
                // The same run stands in all six places where JSON allows space here, including
                // before and after the document.
                const QByteArray bytes =
                    space + "{" + space + "\"name\"" + space + ":" + space + "\"P\"" + space + "}" + space;
                const auto quick = PaletteFileReader::read(bytes);
                // The differing character is printed as its code, 9 for a tab, since the character
                // itself would not show in the message.
                ASSERT_TRUE(quick) << "space of " << length << " with " << int(other) << " at " << at;
                EXPECT_EQ(quick->name, QStringLiteral("P"));
            }
}
