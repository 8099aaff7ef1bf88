/*
 * Checks what PaletteExporter writes for each kind against golden files, exact strings and readers
 * outside the exporter (Qt's XML and JSON parsers, Python and jq). Typically a test builds a small
 * palette with paletteOf(), exports it through exportText() or export_(), and cuts lines or names
 * out of the result with lines(), cssNames() and identifiers(), so it depends on the exact layout
 * of each output. Where a program has to read the export, the bytes go to a temporary directory
 * first and the exit code is the verdict. The constant format from hexAlpha() is the one object
 * kept from test to test here.
 */
#include "ExportersFixture.h"
#include "Palettes/Exporters.h"

#include <QJsonArray>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace tessik {
namespace {

using namespace tessik::testing;
using PaletteExporter::Kind;

const ColorFormat& hexAlpha() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid as a default argument. The lookup is dereferenced unchecked: the id must name a
    // built-in format.
    static const ColorFormat f = *ColorFormat::builtIn(QStringLiteral("hex-alpha"));
    return f;
}

// With the default format a colour carries its alpha as two last digits, which is why the expected
// texts below read #010203ff and not #010203.
QString exportText(const Palette& p, Kind kind, const ColorFormat& format = hexAlpha()) {
    return PaletteExporter::text(p, kind, format);
}

// The piece after the last line feed is kept, though empty: "Empty\n" gives two entries. The line
// counts expected below include that last one.
QStringList lines(const QString& text) {
    return text.split(u'\n');
}

// Reads the whole document, since a fault can sit in its last token. atEnd() is also true once the
// reader has met an error, so the loop ends on bad input too, and only hasError() afterwards tells
// the two ends apart. The message is written on failure alone.
bool xmlIsWellFormed(const QString& text, QString* error = nullptr) {
    QXmlStreamReader reader(text);
    while (!reader.atEnd())
        reader.readNext();
    if (reader.hasError() && error) *error = reader.errorString();
    return !reader.hasError();
}

TEST(Exporters, KindTable) {
    const auto& kinds = PaletteExporter::allKinds();
    // Stops the test here on another count, because the loop below uses the position in allKinds()
    // as the index into both lists of eleven. A new kind needs an entry in each list at its own
    // place.
    ASSERT_EQ(kinds.size(), 11u);
    const QStringList raw = {"cssVariables", "scssVariables", "tailwindV4",    "swiftUI",
                             "uiKit",        "androidXML",    "composeKotlin", "figmaTokens",
                             "json",         "ase",           "plainText"};
    const QStringList ext = {"css", "scss", "css",  "swift", "swift", "xml",
                             "kt",  "json", "json", "ase",   "txt"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        EXPECT_EQ(PaletteExporter::toRawValue(kinds[i]), raw[qsizetype(i)]);
        EXPECT_EQ(PaletteExporter::id(kinds[i]), raw[qsizetype(i)]);
        EXPECT_EQ(PaletteExporter::kindFromRawValue(raw[qsizetype(i)]), kinds[i]);
        EXPECT_EQ(PaletteExporter::fileExtension(kinds[i]), ext[qsizetype(i)]);
        const bool usesFormat =
            kinds[i] == Kind::cssVariables || kinds[i] == Kind::scssVariables || kinds[i] == Kind::plainText;
        EXPECT_EQ(PaletteExporter::usesColorFormat(kinds[i]), usesFormat);
        EXPECT_EQ(PaletteExporter::isBinary(kinds[i]), kinds[i] == Kind::ase);
    }
    // Raw values are matched with their case: "CSSVariables" is not "cssVariables". The group
    // lookup below is as strict about "Design tools".
    EXPECT_FALSE(PaletteExporter::kindFromRawValue("CSSVariables"));
    EXPECT_EQ(PaletteExporter::displayName(Kind::json), "Tessik JSON");
    EXPECT_EQ(PaletteExporter::detail(Kind::androidXML), "res/values/colors.xml with ARGB hex.");

    using PaletteExporter::Group;
    // The three lists hold seven, two and two kinds, together the eleven of allKinds() with none
    // twice, so a kind left out of the groups or put in two of them shows up here.
    EXPECT_EQ(PaletteExporter::kinds(Group::code),
              (QList<Kind>{Kind::cssVariables, Kind::scssVariables, Kind::tailwindV4, Kind::swiftUI,
                           Kind::uiKit, Kind::androidXML, Kind::composeKotlin}));
    EXPECT_EQ(PaletteExporter::kinds(Group::design), (QList<Kind>{Kind::figmaTokens, Kind::ase}));
    EXPECT_EQ(PaletteExporter::kinds(Group::data), (QList<Kind>{Kind::json, Kind::plainText}));
    EXPECT_EQ(PaletteExporter::groupFromRawValue("Design tools"), Group::design);
    EXPECT_FALSE(PaletteExporter::groupFromRawValue("design tools"));
    EXPECT_EQ(PaletteExporter::group(Kind::ase), Group::design);
}

// The golden files were written by hand from the export rules; the numbers
// (hex bytes, three-decimal components, OKLCH) come from an independent
// computation of the sRGB curve and OKLab.
TEST(Exporters, LineKindsMatchTheirGoldenFilesByteForByte) {
    const Palette fixture = exportFixture();
    const std::pair<Kind, const char*> cases[] = {
        {Kind::cssVariables, "cssVariables.css"},
        {Kind::scssVariables, "scssVariables.scss"},
        {Kind::tailwindV4, "tailwindV4.css"},
        {Kind::swiftUI, "swiftUI.swift"},
        {Kind::uiKit, "uiKit.swift"},
        {Kind::androidXML, "androidXML.xml"},
        {Kind::composeKotlin, "composeKotlin.kt"},
        {Kind::plainText, "plainText.txt"},
    };
    for (const auto& [kind, file] : cases) {
        const QByteArray golden = readFile(exportDataDir() + u'/' + QLatin1String(file));
        // An empty golden file ends the test at once, with the file's name, instead of leaving a
        // long comparison against nothing.
        ASSERT_FALSE(golden.isEmpty()) << file;
        EXPECT_EQ(PaletteExporter::export_(fixture, kind, hexAlpha()).toStdString(), golden.toStdString())
            << file;
    }
    // Only the copy-format kinds look at the format.
    const ColorFormat rgb = *ColorFormat::builtIn(QStringLiteral("css-rgb"));
    EXPECT_EQ(exportText(fixture, Kind::swiftUI, rgb), exportText(fixture, Kind::swiftUI));
    EXPECT_EQ(exportText(fixture, Kind::tailwindV4, rgb), exportText(fixture, Kind::tailwindV4));
    // The counterpart of the two equalities above: a kind that does use the format must change
    // with it. Without this line they would also hold if the format were ignored everywhere.
    EXPECT_TRUE(exportText(fixture, Kind::cssVariables, rgb).contains("--primary: rgb(137 188 255);"));
}

TEST(Exporters, JSONKindsMatchTheirGoldenValuesAndParse) {
    const Palette fixture = exportFixture();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [kind, file] :
         {std::pair{Kind::figmaTokens, "figmaTokens.json"}, std::pair{Kind::json, "json.json"}}) {
        const QByteArray bytes = PaletteExporter::export_(fixture, kind, hexAlpha());
        // The JSON kinds end at the closing brace with no line feed after it, unlike the line
        // kinds, and start without a byte order mark, which strict JSON parsers refuse.
        EXPECT_TRUE(bytes.endsWith('}')) << file;
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        const QString out = dir.filePath(QLatin1String(file));
        ASSERT_TRUE(writeFile(out, bytes));
        // The comparison is of JSON values, not bytes, so the golden files need not match the
        // writer's spacing. The export itself is printed on failure, because the temporary
        // directory is gone after the test.
        const ProcessResult r = sameJSON(out, exportDataDir() + u'/' + QLatin1String(file));
        EXPECT_EQ(r.exitCode, 0) << file << " " << r.err.toStdString() << "\n" << bytes.toStdString();
    }
    // The JSON export is the palette's own record: it reads back as the same tree.
    const auto doc = QJsonDocument::fromJson(PaletteExporter::export_(fixture, Kind::json, hexAlpha()));
    EXPECT_EQ(Palette::fromJSON(doc.object()), fixture);
}

TEST(Exporters, AndroidXMLIsWellFormed) {
    QString error;
    EXPECT_TRUE(xmlIsWellFormed(exportText(exportFixture(), Kind::androidXML), &error))
        << error.toStdString();
}

TEST(Exporters, EmptyPaletteGivesHeaderAndFooterOnly) {
    const Palette empty(QUuid::createUuid(), "Empty", "", {}, {}, QDateTime::currentDateTimeUtc(),
                        QDateTime::currentDateTimeUtc());
    EXPECT_EQ(exportText(empty, Kind::cssVariables), "/* Empty */\n:root {\n}\n");
    EXPECT_EQ(exportText(empty, Kind::scssVariables), "// Empty\n");
    EXPECT_EQ(exportText(empty, Kind::plainText), "Empty\n");
    // The binary kind has no text form, so not even the palette's name comes out here; its bytes
    // are read through export_() in the tests below.
    EXPECT_EQ(exportText(empty, Kind::ase), "");
    const auto doc = QJsonDocument::fromJson(exportText(empty, Kind::figmaTokens).toUtf8());
    // A palette without swatches still gets its group, as an empty object under its name, so the
    // file stays valid JSON with one top-level key.
    EXPECT_EQ(doc.object(), (QJsonObject{{"Empty", QJsonObject()}}));
}

// Each call makes new ids and takes the current time, so two palettes built from the same
// arguments are not the same record. Compare what they export, not the palettes. Notes start
// empty; a test that needs one sets it afterwards.
Palette paletteOf(const QString& name, const QList<std::pair<QString, ColorValue>>& swatches,
                  const QList<Palette>& children = {}) {
    QList<Swatch> list;
    for (const auto& [n, c] : swatches)
        list.append(Swatch(QUuid::createUuid(), c, n, "", QDateTime::currentDateTimeUtc()));
    return Palette(QUuid::createUuid(), name, "", list, children, QDateTime::currentDateTimeUtc(),
                   QDateTime::currentDateTimeUtc());
}

// The names each kind gives the entries, in order.
QStringList cssNames(const Palette& p) {
    QStringList names;
    // An entry line starts with two spaces and two hyphens, so the name begins at index 4 and ends
    // before the first colon. In "  --red-2: #..." the colon is at 9, which leaves the five
    // characters "red-2".
    for (const QString& line : lines(exportText(p, Kind::cssVariables)))
        if (line.startsWith("  --")) names.append(line.mid(4, line.indexOf(u':') - 4));
    return names;
}

// Takes the text between the first `before` on a line and the next `after`, at most one piece per
// line. In "    static let opaque = ..." the marker starts at 4 and is 11 long, so the name runs
// from 15 to the space at 21. `before` must not occur in header lines, and `after` must follow it
// on the same line. Other markers cut out colours instead of names, as the alpha test does.
QStringList identifiers(const Palette& p, Kind kind, const QString& before, QChar after) {
    QStringList names;
    for (const QString& line : lines(exportText(p, kind))) {
        const qsizetype at = line.indexOf(before);
        if (at >= 0)
            names.append(
                line.mid(at + before.size(), line.indexOf(after, at + before.size()) - at - before.size()));
    }
    return names;
}

TEST(Exporters, SlugsAndIdentifiers) {
    const Palette blue = paletteOf("Blue", {{"500", ColorValue::sRGB8(0, 0, 255)},
                                            {"Primary", ColorValue::sRGB8(1, 2, 3)},
                                            {"", ColorValue::sRGB8(255, 0, 0)}});
    // Three ways to a slug: "500" starts with a digit and takes the palette's name in front,
    // "Primary" stands alone, and an empty name falls back to the colour's hex. The checks below
    // show the same three slugs recased: joined with capitals for Swift, with a capital first
    // letter too for Compose, and with underscores for Android.
    EXPECT_EQ(cssNames(blue), (QStringList{"blue-500", "primary", "color-ff0000"}));
    EXPECT_EQ(identifiers(blue, Kind::swiftUI, "static let ", u' '),
              (QStringList{"blue500", "primary", "colorFf0000"}));
    EXPECT_EQ(identifiers(blue, Kind::uiKit, "static let ", u' '),
              (QStringList{"blue500", "primary", "colorFf0000"}));
    EXPECT_EQ(identifiers(blue, Kind::composeKotlin, "val ", u' '),
              (QStringList{"Blue500", "Primary", "ColorFf0000"}));
    EXPECT_EQ(identifiers(blue, Kind::androidXML, "name=\"", u'"'),
              (QStringList{"blue_500", "primary", "color_ff0000"}));

    // Letters and numbers of any script stay; the first letter of each further piece is upper-cased.
    const Palette intl =
        paletteOf("Ünï", {{"Straße Grün", ColorValue::sRGB8(0, 128, 0)}, {"٣ Ocean", ColorValue()}});
    // The digit rule is not limited to ASCII: "٣" is a digit too, so that swatch takes the
    // palette's name in front just as "500" does. The sharp s stays one letter in every casing.
    EXPECT_EQ(cssNames(intl), (QStringList{"straße-grün", "ünï-٣-ocean"}));
    EXPECT_EQ(identifiers(intl, Kind::swiftUI, "static let ", u' '),
              (QStringList{"straßeGrün", "ünï٣Ocean"}));
    EXPECT_EQ(identifiers(intl, Kind::composeKotlin, "val ", u' '), (QStringList{"StraßeGrün", "Ünï٣Ocean"}));

    // The top-level name is not part of a child's slugs; repeats are numbered.
    const Palette brand =
        paletteOf("Brand", {},
                  {paletteOf("Blue", {{"500", ColorValue()}}), paletteOf("Blue", {{"500", ColorValue()}})});
    // The two swatches sit in different children, yet the second is numbered: a slug has to be
    // unique in the whole file, because the CSS variables of all sub-palettes share one block.
    EXPECT_EQ(cssNames(brand), (QStringList{"blue-500", "blue-500-2"}));

    // No letter or digit in a name: "group".
    const Palette unnamed = paletteOf("", {{"100", ColorValue()}, {"!!!", ColorValue()}},
                                      {paletteOf("Sub", {{"?", ColorValue()}})});
    // "100" needs the palette's name in front, which is empty and so becomes "group". "!!!" has
    // nothing usable itself and becomes "group" alone. "?" becomes "group" after its sub-palette's
    // name.
    EXPECT_EQ(cssNames(unnamed), (QStringList{"group-100", "group", "sub-group"}));
    EXPECT_TRUE(exportText(unnamed, Kind::cssVariables).startsWith("/*  */\n"));
    const auto doc = QJsonDocument::fromJson(exportText(unnamed, Kind::figmaTokens).toUtf8());
    // The top token group is keyed by the palette's name as written, not by a slug, so an unnamed
    // palette gives an empty key and not "group".
    EXPECT_TRUE(doc.object().contains(""));
}

TEST(Exporters, RepeatedSlugsNeverCollide) {
    // "Red-2" is a slug that numbering also makes: it stays the user's, and
    // the repeat's number skips it, also when the user's name comes later.
    const std::pair<QList<QString>, QStringList> cases[] = {
        {{"Red", "Red", "Red-2"}, {"red", "red-3", "red-2"}},
        {{"Red", "Red-2", "Red", "Red"}, {"red", "red-2", "red-3", "red-4"}},
        {{"Red", "Red", "Red"}, {"red", "red-2", "red-3"}},
    };
    for (const auto& [names, expected] : cases) {
        QList<std::pair<QString, ColorValue>> swatches;
        for (const QString& n : names)
            swatches.append({n, ColorValue()});
        const Palette p = paletteOf("P", swatches);
        EXPECT_EQ(cssNames(p), expected);
        // The token groups use the same numbering.
        const QJsonObject group =
            QJsonDocument::fromJson(exportText(p, Kind::figmaTokens).toUtf8()).object().value("P").toObject();
        // An object read back has one value per key, so two tokens under one name would show as a
        // smaller count.
        EXPECT_EQ(group.keys().size(), names.size());
    }
}

TEST(Exporters, NumbersAndAlpha) {
    const Palette p = paletteOf("P", {{"Opaque", ColorValue::sRGB(1, 0.5, 0.25)},
                                      {"Half", ColorValue::sRGB(1, 1, 1, 0.5)},
                                      {"Third", ColorValue::sRGB(2.0 / 3.0, 0, 0)}});
    const QStringList swift = lines(exportText(p, Kind::swiftUI));
    // Index 4 is the first entry, after four lines of header; another header line shifts the
    // indexes in this test. Numbers have at most three decimals and at least one: 2/3 becomes
    // 0.667 and 1 stays 1.0. SwiftUI states alpha only when the colour is not opaque, while UIKit
    // writes it for an opaque one too.
    EXPECT_EQ(swift[4], "    static let opaque = Color(red: 1.0, green: 0.5, blue: 0.25)");
    EXPECT_EQ(swift[5], "    static let half = Color(red: 1.0, green: 1.0, blue: 1.0).opacity(0.5)");
    EXPECT_EQ(swift[6], "    static let third = Color(red: 0.667, green: 0.0, blue: 0.0)");
    const QStringList uikit = lines(exportText(p, Kind::uiKit));
    EXPECT_EQ(uikit[4], "    static let opaque = UIColor(red: 1.0, green: 0.5, blue: 0.25, alpha: 1.0)");
}

TEST(Exporters, AlphaOutsideZeroToOneStaysTwoHexDigits) {
    // A colour read from JSON keeps an alpha outside [0, 1]; its byte is clamped.
    auto stored = [](double alpha) {
        // Goes through fromJSON() because that path keeps the alpha as stored. The result is
        // dereferenced unchecked, so the object must hold what the reader needs. The linear
        // components 1, 0, 0 are pure red, FF0000.
        return *ColorValue::fromJSON(
            QJsonObject{{"lr", 1}, {"lg", 0}, {"lb", 0}, {"alpha", alpha}, {"source", "sRGB"}});
    };
    const Palette p = paletteOf("P", {{"Over", stored(1.5)}, {"Under", stored(-0.5)}});
    // Android and Compose put alpha first, CSS last. 1.5 clamps to FF and -0.5 to 00; unclamped,
    // 1.5 times 255 is about 382, which takes three hex digits and would shift the colour's
    // digits.
    EXPECT_EQ(identifiers(p, Kind::androidXML, "\">#", u'<'), (QStringList{"FFFF0000", "00FF0000"}));
    EXPECT_EQ(identifiers(p, Kind::composeKotlin, "(0x", u')'), (QStringList{"FFFF0000", "00FF0000"}));
    EXPECT_EQ(cssNames(p).size(), 2);
    EXPECT_TRUE(exportText(p, Kind::cssVariables).contains("--over: #ff0000ff;"));
    EXPECT_TRUE(exportText(p, Kind::cssVariables).contains("--under: #ff000000;"));
}

TEST(Exporters, NamesCannotBreakOutOfCommentsOrLines) {
    // One name carrying the end of a CSS comment, the start of another, both kinds of line break,
    // a line comment and the double hyphens XML forbids inside comments, so that a single palette
    // tries every kind's header.
    const QString hostile = "Evil */ body { color: red } /* \n// x\r\nfun main() {} <!-- -- --->";
    Palette p = paletteOf(hostile, {{"Line\nbreak", ColorValue::sRGB8(1, 2, 3)}});

    const QString css = exportText(p, Kind::cssVariables);
    // First and last position being equal means there is at most one terminator.
    EXPECT_EQ(css.indexOf("*/"), css.lastIndexOf("*/")); // only the header's own terminator
    EXPECT_EQ(lines(css).size(), 5);                     // header, :root {, one entry, }, and the end
    const QString tailwind = exportText(p, Kind::tailwindV4);
    EXPECT_EQ(tailwind.indexOf("*/"), tailwind.lastIndexOf("*/"));
    // The rule's own opening on the second line shows that the whole name, line breaks included,
    // stayed on the first.
    EXPECT_EQ(lines(tailwind)[1], "@theme {");

    for (Kind kind : {Kind::scssVariables, Kind::swiftUI, Kind::uiKit, Kind::composeKotlin}) {
        const QStringList l = lines(exportText(p, kind));
        // The comment is searched for because it is not the first line in every kind. "fun main()"
        // comes after both line breaks in the name, so finding it on that same line proves that
        // neither break was written.
        qsizetype comment = -1;
        for (qsizetype i = 0; i < l.size() && comment < 0; ++i)
            if (l[i].startsWith("// ")) comment = i;
        ASSERT_GE(comment, 0) << PaletteExporter::toRawValue(kind).toStdString();
        // The comment is one line and the next line is the export's own.
        EXPECT_TRUE(l[comment].contains("fun main()"));
        // value() gives an empty string past the end, so a comment on the last line needs no
        // special case.
        EXPECT_FALSE(l.value(comment + 1).contains("fun main()"));
    }

    const QString xml = exportText(p, Kind::androidXML);
    QString error;
    EXPECT_TRUE(xmlIsWellFormed(xml, &error)) << error.toStdString() << "\n" << xml.toStdString();
    // U+0001 and U+FFFF are not allowed in XML 1.0, even as character references, so they have to
    // be replaced or dropped. The literal is split after \x01 because the b that follows is a hex
    // digit and would be read into the escape.
    const Palette controls = paletteOf(QString("a\x01"
                                               "b-") +
                                           QChar(0xFFFF),
                                       {});
    EXPECT_TRUE(xmlIsWellFormed(exportText(controls, Kind::androidXML), &error)) << error.toStdString();

    const QStringList text = lines(exportText(p, Kind::plainText));
    ASSERT_EQ(text.size(), 3); // name, one colour line, the end
    EXPECT_EQ(text[1], "#010203ff  Line break");
}

// A control character in a name (a NUL above all: Sass stops reading there)
// reaches no text export, DEL included; the tab stays. Sass files write
// U+FFFD as the substitute picture (Dart Sass refuses U+FFFD).
TEST(Exporters, ControlCharactersInNamesBecomeReplacementCharacters) {
    // The NULs are added as QChar because a C string ends at its first one. Each control gets a
    // mark of its own in the expected text: four before the tab, for NUL, 01, 1b and 1f, and two
    // after it, for DEL and NUL.
    const QString name = QString("Ink") + QChar(0) + "\x01\x1b\x1f\t\x7f" + QChar(0) + "End";
    const QString written = QString::fromUtf8("Ink\uFFFD\uFFFD\uFFFD\uFFFD\t\uFFFD\uFFFDEnd");
    // The palette and its swatch share the name on purpose: kinds that turn swatch names into
    // identifiers still write the palette's name in their header, so the expected text can be
    // looked for in each of them.
    const Palette p = paletteOf(name, {{name, ColorValue::sRGB8(1, 2, 3)}});
    for (Kind kind : PaletteExporter::allKinds()) {
        if (kind == Kind::ase || kind == Kind::figmaTokens || kind == Kind::json)
            continue; // binary, or JSON, which escapes them
        const QString text = exportText(p, kind);
        const std::string kindName = PaletteExporter::toRawValue(kind).toStdString();
        for (QChar c : text)
            EXPECT_FALSE((c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f)
                << kindName << ": U+" << QString::number(c.unicode(), 16).toStdString();
        QString expected = written;
        if (kind == Kind::scssVariables) expected.replace(QChar(0xfffd), QChar(0x241a));
        EXPECT_TRUE(text.contains(expected)) << kindName << "\n" << text.toStdString();
    }
    EXPECT_EQ(exportText(p, Kind::plainText), written + "\n#010203ff  " + written + "\n");
}

// A lone surrogate in a name or a note (a JSON file's "\ud800" reads into
// one) reaches no export: every kind holds U+FFFD in its place, a pair
// stays, and the files read back with strict readers: Python's UTF-8 and
// JSON, jq, and the UTF-16 names of the swatch exchange file.
TEST(Exporters, LoneSurrogatesBecomeReplacementCharactersInEveryKind) {
    const QString high = QString(QChar(0xd800)), low = QString(QChar(0xdc00));
    const QString emoji = QString::fromUtf8("\U0001F3A8");
    // The lone high half stands right before the emoji, itself a pair starting with a high half,
    // so the mending must replace the first and keep the pair. The two sub-palettes have different
    // names here and the same one once mended.
    Palette p = paletteOf("Lone" + high + emoji, {{"a" + low + "b", ColorValue::sRGB8(1, 2, 3)}},
                          {paletteOf("Sub" + high, {{high, ColorValue::sRGB8(4, 5, 6)}}),
                           paletteOf(QString("Sub") + QChar(0xfffd), {{"c", ColorValue::sRGB8(7, 8, 9)}})});
    p.note = "Note" + low;
    p.swatches.mutableAt(0).note = high + "note";
    // A custom format whose template holds one too.
    ColorFormat format = hexAlpha();
    // The bad half also comes in through the template, which reaches the kinds that use the copy
    // format by another way than the names do.
    format.templateText = "{hex}" + low;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList files;
    for (Kind kind : PaletteExporter::allKinds()) {
        const QByteArray bytes = PaletteExporter::export_(p, kind, format);
        const QString path =
            dir.filePath(PaletteExporter::toRawValue(kind) + u'.' + PaletteExporter::fileExtension(kind));
        ASSERT_TRUE(writeFile(path, bytes));
        // Every kind is added, the binary one too, because the list is indexed by int(Kind)
        // further down. That works only while the enum's values follow the order of allKinds().
        files.append(path);
        if (kind != Kind::ase) {
            // Looks at the UTF-16 text as well as the file: valid UTF-8 cannot hold a lone
            // surrogate, so the written bytes alone would not show one.
            const QString text = PaletteExporter::text(p, kind, format);
            EXPECT_TRUE(text.isValidUtf16()) << path.toStdString();
            EXPECT_TRUE(text.contains(QChar(kind == Kind::scssVariables ? 0x241a : 0xfffd)))
                << path.toStdString();
        }
    }
    // A failed assert, a decoding error or a refused .ase file (check=True) ends the script with a
    // non-zero code. The JSON step encodes the parsed values again because Python's parser accepts
    // an escaped lone surrogate; only encoding the result as UTF-8 fails on it.
    const ProcessResult r =
        python(QStringList{QStringLiteral("-c"),
                           QStringLiteral(
                               "import json, subprocess, sys\n"
                               "for path in sys.argv[2:]:\n"
                               "    if path.endswith('.ase'):\n"
                               "        subprocess.run([sys.executable, sys.argv[1], path], check=True,\n"
                               "                       stdout=subprocess.DEVNULL)\n"
                               "        continue\n"
                               "    text = open(path, encoding='utf-8', errors='strict').read()\n"
                               "    mark = '\\u241a' if path.endswith('.scss') else '\\ufffd'\n"
                               "    assert mark in text and '\\U0001F3A8' in text, path\n"
                               "    if path.endswith('.json'):\n"
                               "        json.dumps(json.loads(text), ensure_ascii=False).encode('utf-8')\n"),
                           exportDataDir() + "/read_ase.py"} +
               files);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // The swatch exchange names as the independent reader decodes them.
    const ProcessResult ase = python({exportDataDir() + "/read_ase.py", files[int(Kind::ase)]});
    ASSERT_EQ(ase.exitCode, 0) << ase.err.toStdString();
    const QJsonArray blocks = QJsonDocument::fromJson(ase.out).object().value("blocks").toArray();
    // Block 0 opens the palette's group and carries its name; block 1 is its first swatch.
    EXPECT_EQ(blocks[0].toObject().value("name").toString(), "Lone" + QString(QChar(0xfffd)) + emoji);
    EXPECT_EQ(blocks[1].toObject().value("name").toString(), "a" + QString(QChar(0xfffd)) + "b");

    // jq, the reader other tools' scripts use.
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    if (jq.isEmpty()) GTEST_SKIP() << "jq is not installed (scripts/install-deps --tests)";
    for (Kind kind : {Kind::figmaTokens, Kind::json}) {
        QProcess process;
        process.start(jq, {QStringLiteral("."), files[int(kind)]});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    // Two sub-palettes whose names differ only there stay two token groups.
    const QJsonObject tokens =
        QJsonDocument::fromJson(readFile(files[int(Kind::figmaTokens)])).object().begin().value().toObject();
    // The names are told apart after mending: both become "Sub" with U+FFFD, and the second gets
    // "-2". Numbering before mending would see two different names and let one group replace the
    // other.
    EXPECT_TRUE(tokens.contains(QString("Sub") + QChar(0xfffd)));
    EXPECT_TRUE(tokens.contains(QString("Sub") + QChar(0xfffd) + "-2"));
}

// DEL or a C1 control (U+0080 to U+009F; U+009B is a terminal's
// one-character CSI) in a template, a palette's name, a sub-palette's, a
// swatch's or a note reaches no export as a character: the text kinds hold
// U+FFFD (the Sass file its picture) where the name or template had one, and
// NEL, a line break, is a space; the JSON kinds write the escape, so the
// value reads back whole. The swatch exchange file is binary and carries
// names as UTF-16 data.
TEST(Exporters, DELAndC1ControlsReachNoExport) {
    // Built from code units, because a char literal such as "\x9b" is a lone continuation byte and
    // not valid UTF-8.
    const QString csi = QString(QChar(0x9b)), pad = QString(QChar(0x80)), apc = QString(QChar(0x9f));
    const QString del = QString(QChar(0x7f));
    Palette p = paletteOf("Brand" + csi + "2J" + del, {{"Ink" + pad + del, ColorValue::sRGB8(1, 2, 3)}},
                          {paletteOf("Sub" + apc + del, {{csi, ColorValue::sRGB8(4, 5, 6)}})});
    p.note = "Note" + csi;
    p.swatches.mutableAt(0).note = "Body" + apc;
    ColorFormat format = hexAlpha();
    // NEL becomes a space, so the plain text line expected below has three spaces in a row: one
    // from the template and the two that separate colour and name. The template has no alpha,
    // hence six digits.
    format.templateText = "#{hex}" + csi + "\u0085";

    struct Case {
        Kind kind;
        const char* header; // the palette's name as the file's first lines write it
    };
    // Ten of the eleven kinds; the swatch exchange file is binary and is checked on its bytes
    // further down. The headers are UTF-8 literals, and the two JSON rows expect the escape as
    // written, backslash included.
    const Case cases[] = {
        {Kind::cssVariables, "/* Brand\uFFFD2J\uFFFD */"},
        {Kind::scssVariables, "// Brand\u241A2J\u241A"},
        {Kind::tailwindV4, "/* Brand\uFFFD2J\uFFFD */"},
        {Kind::swiftUI, "// Brand\uFFFD2J\uFFFD"},
        {Kind::uiKit, "// Brand\uFFFD2J\uFFFD"},
        {Kind::androidXML, "<!-- Brand\uFFFD2J\uFFFD -->"},
        {Kind::composeKotlin, "// Brand\uFFFD2J\uFFFD"},
        {Kind::figmaTokens, "\"Brand\\u009b2J\\u007f\""},
        {Kind::json, "\"name\": \"Brand\\u009b2J\\u007f\""},
        {Kind::plainText, "Brand\uFFFD2J\uFFFD"},
    };
    for (const Case& c : cases) {
        const std::string kindName = PaletteExporter::toRawValue(c.kind).toStdString();
        const QString text = QString::fromUtf8(PaletteExporter::export_(p, c.kind, format));
        for (QChar ch : text)
            EXPECT_FALSE(ch.unicode() >= 0x7f && ch.unicode() <= 0x9f)
                << kindName << ": U+" << QString::number(ch.unicode(), 16).toStdString() << "\n"
                << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.header))) << kindName << "\n" << text.toStdString();
    }
    // The copy format's colour text, with its NEL as a space.
    EXPECT_EQ(lines(exportText(p, Kind::plainText, format)).value(1), "#010203\uFFFD   Ink\uFFFD\uFFFD");
    EXPECT_TRUE(exportText(p, Kind::cssVariables, format).contains(": #010203\uFFFD ;"));
    EXPECT_TRUE(exportText(p, Kind::scssVariables, format).contains(": #010203\u241A ;"));

    // The JSON kinds read back with the characters themselves.
    const QJsonObject json = QJsonDocument::fromJson(exportText(p, Kind::json).toUtf8()).object();
    EXPECT_EQ(json.value("name").toString(), p.name);
    EXPECT_EQ(json.value("note").toString(), p.note);
    EXPECT_EQ(json.value("swatches").toArray().at(0).toObject().value("note").toString(), "Body" + apc);
    const QJsonObject tokens = QJsonDocument::fromJson(exportText(p, Kind::figmaTokens).toUtf8()).object();
    EXPECT_TRUE(tokens.value(p.name).toObject().contains("Sub" + apc + del));

    // The swatch exchange file writes the name as UTF-16 without them.
    const QByteArray ase = PaletteExporter::export_(p, Kind::ase, format);
    // "Brand2J" in big-endian UTF-16 with its closing zero unit: seven characters and the end, 16
    // bytes. The d directly before the 2 shows that this kind drops the control instead of marking
    // it. The length is given because the literal holds NULs, and the literal is split so that
    // "\0" and "2" are not read as one octal escape.
    EXPECT_TRUE(ase.contains(QByteArray("\0B\0r\0a\0n\0d\0"
                                        "2\0J\0\0",
                                        16)));

    // jq, the strict reader other tools' scripts use, reads the escapes back.
    const QString jq = QStandardPaths::findExecutable(QStringLiteral("jq"));
    // Skipping returns from the test, so the checks that need no jq come before it; a failure they
    // recorded still counts.
    if (jq.isEmpty()) GTEST_SKIP() << "jq is not installed (scripts/install-deps --tests)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto& [kind, filter] :
         {std::pair{Kind::json, ".name"}, std::pair{Kind::figmaTokens, "keys[0]"}}) {
        const QString path = dir.filePath(PaletteExporter::toRawValue(kind) + QStringLiteral(".json"));
        ASSERT_TRUE(writeFile(path, PaletteExporter::export_(p, kind, format)));
        QProcess process;
        // -j prints the string raw and without a line feed, so the output must equal the name
        // exactly. For the token file the name is the single top-level key, hence keys[0].
        process.start(jq, {QStringLiteral("-j"), QString::fromLatin1(filter), path});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        EXPECT_EQ(QString::fromUtf8(process.readAllStandardOutput()), p.name);
    }
}

TEST(Exporters, SubPaletteNamedLikeATokenIsKeptBeside) {
    const Palette p = paletteOf("P", {{"blue", ColorValue::sRGB8(0, 0, 255)}},
                                {paletteOf("blue", {{"500", ColorValue::sRGB8(0, 0, 200)}}),
                                 paletteOf("blue", {{"600", ColorValue::sRGB8(0, 0, 100)}})});
    const QJsonObject group =
        QJsonDocument::fromJson(exportText(p, Kind::figmaTokens).toUtf8()).object().value("P").toObject();
    // A token and a group cannot share a key in one JSON object, so the swatch keeps "blue" and
    // the sub-palettes move on to 2 and 3. Inside them "500" and "600" need no prefix, since the
    // group already carries the name.
    EXPECT_EQ(group.value("blue").toObject().value("$value"), "#0000ff");
    EXPECT_TRUE(group.value("blue-2").toObject().contains("500"));
    EXPECT_TRUE(group.value("blue-3").toObject().contains("600"));
}

TEST(Exporters, TokensCarryNotesAndNoAlpha) {
    Palette p = paletteOf("P", {{"Ink", ColorValue::sRGB8(17, 34, 51, 0.5)}});
    p.swatches.mutableAt(0).note = "Body text";
    const QJsonObject token = QJsonDocument::fromJson(exportText(p, Kind::figmaTokens).toUtf8())
                                  .object()
                                  .value("P")
                                  .toObject()
                                  .value("ink")
                                  .toObject();
    // The whole object is compared, so an extra key for the alpha of 0.5 would fail too. 17, 34
    // and 51 are the bytes 11, 22 and 33.
    EXPECT_EQ(token, (QJsonObject{{"$type", "color"}, {"$value", "#112233"}, {"$description", "Body text"}}));
}

TEST(Exporters, UnwritableNumbersGiveEmptyJSON) {
    // JSON has no way to write NaN, so the export gives nothing rather than a file with a changed
    // number. An empty result cannot be mistaken for an empty palette, which still gives an
    // object.
    const Palette p = paletteOf("P", {{"NaN", ColorValue(std::nan(""), 0, 0)}});
    EXPECT_EQ(exportText(p, Kind::json), "");
    EXPECT_TRUE(PaletteExporter::export_(p, Kind::json, hexAlpha()).isEmpty());
    // The token export holds only hex text, which clamps.
    EXPECT_FALSE(exportText(p, Kind::figmaTokens).isEmpty());
}

} // namespace
} // namespace tessik
