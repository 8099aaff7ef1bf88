#include "Palettes/Exporters.h"
#include "RawValue.h"

#include "Color/ColorSpaces.h"
#include "Palettes/ExportNames.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/ValidUnicode.h"

#include <QJsonObject>
#include <QTextBoundaryFinder>
#include <bit>
#include <charconv>

namespace tessik {

namespace PaletteExporter {

namespace {

struct KindInfo {
    Kind kind;
    const char* raw;
    const char* displayName;
    const char* detail;
    const char* fileExtension;
    bool usesColorFormat;
    Group group;
};

constexpr std::array<KindInfo, 11> kindTable = {{
    {Kind::cssVariables, "cssVariables", "CSS variables",
     "Custom properties on :root. Sub-palettes are prefixed, so blue-500 stays unique.", "css", true,
     Group::code},
    {Kind::scssVariables, "scssVariables", "SCSS variables", "One $variable per color.", "scss", true,
     Group::code},
    {Kind::tailwindV4, "tailwindV4", "Tailwind @theme", "An @theme block for Tailwind v4, in OKLCH.", "css",
     false, Group::code},
    {Kind::swiftUI, "swiftUI", "SwiftUI extension", "A Color extension with one static let per color.",
     "swift", false, Group::code},
    {Kind::uiKit, "uiKit", "UIKit extension", "A UIColor extension with one static let per color.", "swift",
     false, Group::code},
    {Kind::androidXML, "androidXML", "Android colors.xml", "res/values/colors.xml with ARGB hex.", "xml",
     false, Group::code},
    {Kind::composeKotlin, "composeKotlin", "Jetpack Compose", "Top-level Color values for Jetpack Compose.",
     "kt", false, Group::code},
    {Kind::figmaTokens, "figmaTokens", "Figma variables",
     "W3C Design Tokens JSON. Import from Figma's variables panel or Tokens Studio; sub-palettes become "
     "groups.",
     "json", false, Group::design},
    {Kind::json, "json", "Tessik JSON",
     "Everything, including names, notes and groups. Import it back into Tessik.", "json", false,
     Group::data},
    {Kind::ase, "ase", "Adobe Swatch Exchange",
     ".ase swatch file for Photoshop, Illustrator, InDesign and Affinity.", "ase", false, Group::design},
    {Kind::plainText, "plainText", "Plain text", "One color per line, with its name.", "txt", true,
     Group::data},
}};

const KindInfo& info(Kind kind) {
    return kindTable[static_cast<std::size_t>(kind)];
}

// --- Slugs -----------------------------------------------------------------

// Splits text into user-perceived characters (grapheme clusters).
QStringList characters(const QString& text) {
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        result.append(text.mid(start, end - start));
        start = end;
    }
    return result;
}

char32_t firstScalar(QStringView s) {
    if (s.isEmpty()) return 0;
    if (s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return QChar::surrogateToUcs4(s[0], s[1]);
    return s[0].unicode();
}

bool isLetterOrNumber(QStringView character) {
    const char32_t c = firstScalar(character);
    return QChar::isLetter(c) || QChar::isNumber(c);
}

bool startsWithNumber(const QString& s) {
    return !s.isEmpty() && QChar::isNumber(firstScalar(s));
}

QString slugify(const QString& text) {
    QString replaced;
    for (const QString& c : characters(text.toLower()))
        replaced += isLetterOrNumber(c) ? c : QStringLiteral("-");
    const QString slug = replaced.split(u'-', Qt::SkipEmptyParts).join(u'-');
    return slug.isEmpty() ? QStringLiteral("group") : slug;
}

QString baseText(const Swatch& swatch) {
    return swatch.name.isEmpty() ? swatch.color.hex() : swatch.name;
}

struct Entry {
    QString slug;
    Swatch swatch;
    QString path = {}; // the slug of the sub-palettes above it, empty at the top level
};

// Repeats get "-2", "-3", … in order, past any slug the user's own names
// make, so no two entries share one and every name keeps its own slug
// ("Red", "Red", "Red-2" give red, red-3, red-2). A swatch whose name is
// its slug exactly ("blue" beside "Blue") keeps it wherever it stands.
void dedupe(QList<Entry>& entries) {
    QStringList slugs;
    QList<int> ranks;
    for (const Entry& entry : entries) {
        slugs.append(entry.slug);
        ranks.append(!entry.swatch.name.isEmpty() && entry.swatch.name == entry.slug ? 0 : 1);
    }
    slugs = ExportNames::unique(slugs, u'-', nullptr, ranks);
    for (qsizetype i = 0; i < entries.size(); ++i)
        entries[i].slug = slugs[i];
}

void walk(const Palette& palette, const QString& prefix, QList<Entry>& out) {
    const QString own = slugify(palette.name);
    const QString path = prefix.isEmpty() ? own : prefix + u'-' + own;
    for (const Swatch& swatch : palette.swatches)
        out.append({path + u'-' + slugify(baseText(swatch)), swatch, path});
    for (const Palette& child : palette.children)
        walk(child, path, out);
}

// Each entry's slug from its own name alone: repeats are not told apart yet.
QList<Entry> ownSlugs(const Palette& palette) {
    QList<Entry> out;
    const QString prefix = slugify(palette.name);
    for (const Swatch& swatch : palette.swatches) {
        const QString s = slugify(baseText(swatch));
        if (swatch.name.isEmpty())
            out.append({QStringLiteral("color-") + s, swatch});
        else if (startsWithNumber(s))
            out.append({prefix + u'-' + s, swatch});
        else
            out.append({s, swatch});
    }
    for (const Palette& child : palette.children)
        walk(child, QString(), out);
    return out;
}

QList<Entry> flattenedSlugs(const Palette& palette) {
    QList<Entry> out = ownSlugs(palette);
    dedupe(out);
    return out;
}

// Three decimals, trailing zeros dropped but one kept after the point.
QString fmt(double x) {
    char buffer[400];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::fixed, 3);
    if (ec != std::errc()) return QStringLiteral("0.0");
    QString text = QString::fromLatin1(buffer, end - buffer);
    if (!text.contains(u'.')) return text; // "nan" or "inf": not produced from clamped components
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.')) text += u'0';
    return text;
}

QString argbHex(const ColorValue& color) {
    return color.argbHex().toUpper();
}

// The slug list with the name each entry gets in a language's file. A name
// is made from the entry's own slug (or the name the user spelled), not its
// numbered one: a language that joins the pieces of a slug would run a
// repeat's number into the name's own digits ("Brand Kit 1" again and "Brand
// Kit 12" both BrandKit12).
struct NamedEntry {
    QString name;
    QString slug; // as the stylesheet variables have it
    Swatch swatch;
};

QList<NamedEntry> namedEntries(const Palette& palette, ExportNames::Language language) {
    QList<Entry> entries = ownSlugs(palette);
    QList<ExportNames::Entry> own;
    own.reserve(entries.size());
    for (const Entry& e : entries)
        own.append({e.slug, e.swatch.name, e.path});
    const QStringList names = ExportNames::names(own, slugify(palette.name), language);
    dedupe(entries);
    QList<NamedEntry> out;
    for (qsizetype i = 0; i < entries.size(); ++i)
        out.append({names[i], entries[i].slug, entries[i].swatch});
    return out;
}

// --- Names inside comments and lines ---------------------------------------
// Names are the user's text. A line break would end a "//" comment and put
// the rest of the name into the code; "*/" would close a block comment and
// "--" is not allowed inside an XML comment. They are neutralised so the
// exported file stays valid.

bool isLineBreak(QChar c) {
    const char16_t u = c.unicode();
    return u == '\n' || u == '\r' || u == 0x0b || u == 0x0c || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// DEL and the C1 controls, U+0080 to U+009F: no text file means them as
// text, and a terminal or an editor may take one (U+009B, the one-character
// CSI) for the start of a command.
bool isDELOrC1Control(QChar c) {
    return c.unicode() >= 0x7f && c.unicode() <= 0x9f;
}

// Every text export writes the user's names through here. Line breaks become
// spaces; the other control characters but the tab (NUL above all, where Sass
// stops reading the file, and which XML allows nowhere), DEL and C1 included,
// become U+FFFD.
QString printableLine(QString text) {
    for (QChar& c : text) {
        if (isLineBreak(c))
            c = u' ';
        else if ((c.unicode() < 0x20 && c != u'\t') || isDELOrC1Control(c))
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

// The text a copy format renders for a colour: the user's own template, so
// it may hold anything a name may, and keeps to the rule of names (both Sass
// compilers refuse DEL in a value).
QString printableValue(const QString& text) {
    return printableLine(text);
}

QString blockComment(const QString& text) {
    return printableLine(text).replace(QLatin1String("*/"), QLatin1String("* /"));
}

QString xmlComment(const QString& text) {
    QString s = ValidUnicode::text(printableLine(text));
    // Characters XML does not allow anywhere, comments included.
    for (QChar& c : s)
        if (c.unicode() == 0xfffe || c.unicode() == 0xffff) c = QChar(QChar::ReplacementCharacter);
    while (s.contains(QLatin1String("--")))
        s.replace(QLatin1String("--"), QLatin1String("- -"));
    return s;
}

// --- Design tokens ---------------------------------------------------------

QJsonObject token(const Swatch& swatch) {
    QJsonObject object{{QStringLiteral("$type"), QStringLiteral("color")},
                       {QStringLiteral("$value"), QStringLiteral("#") + swatch.color.hex()}};
    if (!swatch.note.isEmpty()) object.insert(QStringLiteral("$description"), swatch.note);
    return object;
}

// The design-token reader takes these keys, of design-tool variable exports,
// for wrappers around the variables inside and leaves them out of the path:
// a group or token written under one would be read into its parent and could
// replace a token there. They get a trailing "_", as a reserved word does in
// code.
QString memberKey(const QString& key) {
    const bool wrapper = key == QLatin1String("meta") || key == QLatin1String("variables") ||
                         key == QLatin1String("modes") || key == QLatin1String("collections");
    return wrapper ? key + u'_' : key;
}

// Design-token readers take "." as the path separator and "{…}" as a
// reference, and keep "$" names for the format's own properties: a group
// named with them would be read as something else, so those characters go.
QString groupName(const QString& name) {
    QString key = ValidUnicode::text(name);
    while (key.startsWith(u'$'))
        key.remove(0, 1);
    for (QChar& c : key)
        if (c == u'.' || c == u'{' || c == u'}') c = u'-';
    return memberKey(key);
}

// A sub-palette whose name is already a member (a swatch's slug or an earlier
// sub-palette) gets "-2", "-3", … rather than replacing that member.
QJsonObject group(const Palette& palette) {
    QList<Entry> entries;
    for (const Swatch& swatch : palette.swatches)
        entries.append({memberKey(slugify(baseText(swatch))), swatch});
    dedupe(entries);
    QJsonObject object;
    for (const Entry& entry : entries)
        object.insert(entry.slug, token(entry.swatch));
    for (const Palette& child : palette.children) {
        const QString name = groupName(child.name);
        QString key = name;
        for (int n = 2; object.contains(key); ++n)
            key = name + u'-' + QString::number(n);
        object.insert(key, group(child));
    }
    return object;
}

// DEL or a C1 control inside a JSON string is written as its escape, which
// reads back as the same character: the name or note keeps it and the file
// holds none. Outside strings the document is printable ASCII, so DEL and the
// two bytes of a C1 control (C2 80 to C2 9F) only ever stand inside one; C2
// is never a later byte of another character.
QByteArray escapingControls(const QByteArray& json) {
    if (!json.contains('\xc2') && !json.contains('\x7f')) return json;
    QByteArray out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const auto lead = static_cast<unsigned char>(json[i]);
        const auto next = i + 1 < json.size() ? static_cast<unsigned char>(json[i + 1]) : 0u;
        if (lead == 0x7f) {
            out += "\\u007f";
        } else if (lead == 0xc2 && next >= 0x80 && next <= 0x9f) {
            out += "\\u00";
            out += QByteArray::number(next, 16);
            ++i;
        } else {
            out += char(lead);
        }
    }
    return out;
}

// The store's writer, without the final line feed: the text ends with its
// closing brace. A writer failure gives the empty text.
QString jsonText(const QJsonObject& object) {
    try {
        QByteArray bytes = JSONCoding::encode(object);
        while (bytes.endsWith('\n'))
            bytes.chop(1);
        return QString::fromUtf8(escapingControls(bytes));
    } catch (const std::exception&) {
        return QString();
    }
}

} // namespace

const std::array<Kind, 11>& allKinds() {
    static const std::array<Kind, 11> kinds = [] {
        std::array<Kind, 11> k{};
        for (std::size_t i = 0; i < kindTable.size(); ++i)
            k[i] = kindTable[i].kind;
        return k;
    }();
    return kinds;
}

QString toRawValue(Kind kind) {
    return QString::fromLatin1(info(kind).raw);
}

std::optional<Kind> kindFromRawValue(const QString& raw) {
    for (const KindInfo& k : kindTable)
        if (raw == QLatin1String(k.raw)) return k.kind;
    return std::nullopt;
}

QString displayName(Kind kind) {
    return QString::fromUtf8(info(kind).displayName);
}
QString detail(Kind kind) {
    return QString::fromUtf8(info(kind).detail);
}
QString fileExtension(Kind kind) {
    return QString::fromLatin1(info(kind).fileExtension);
}
bool usesColorFormat(Kind kind) {
    return info(kind).usesColorFormat;
}
bool isBinary(Kind kind) {
    return kind == Kind::ase;
}
Group group(Kind kind) {
    return info(kind).group;
}

const std::array<Group, 3>& allGroups() {
    static const std::array<Group, 3> groups = {Group::code, Group::design, Group::data};
    return groups;
}

QString toRawValue(Group group) {
    switch (group) {
    case Group::code:
        return QStringLiteral("Code");
    case Group::design:
        return QStringLiteral("Design tools");
    case Group::data:
        return QStringLiteral("Data");
    }
    return {};
}

std::optional<Group> groupFromRawValue(const QString& raw) {
    return caseWithRawValue(allGroups(), raw);
}

QList<Kind> kinds(Group g) {
    QList<Kind> result;
    for (const KindInfo& k : kindTable)
        if (k.group == g) result.append(k.kind);
    return result;
}

namespace {

// Top-level Kotlin values all initialise in one static initialiser of the
// file's class, and the JVM holds a method's code in 64 KiB: each value
// takes 9 bytes of it (13 where Color is a plain class), so a file of more
// than about 7,000 does not compile. A palette of up to composeTopLevelValues
// keeps them at the top level; a bigger one puts them in objects, each with
// an initialiser (and a constant pool) of its own. kotlinc compiles many
// small objects far faster than a few big ones (150,000 values: about a
// minute in objects of 512, five in objects of 4,096).
constexpr qsizetype composeTopLevelValues = 4096;
constexpr qsizetype composeValuesPerObject = 512;

void composeValues(const Palette& palette, QString& out) {
    const QList<NamedEntry> entries = namedEntries(palette, ExportNames::Language::kotlin);
    if (entries.size() <= composeTopLevelValues) {
        for (const NamedEntry& e : entries)
            out += QStringLiteral("val ") + e.name + QStringLiteral(" = Color(0x") + argbHex(e.swatch.color) +
                   QStringLiteral(")\n");
        return;
    }
    const qsizetype count = (entries.size() + composeValuesPerObject - 1) / composeValuesPerObject;
    const QStringList objects = ExportNames::kotlinObjectNames(slugify(palette.name), palette.name, count);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (i % composeValuesPerObject == 0)
            out += (i == 0 ? QStringLiteral("\nobject ") : QStringLiteral("}\n\nobject ")) +
                   objects[i / composeValuesPerObject] + QStringLiteral(" {\n");
        out += QStringLiteral("    val ") + entries[i].name + QStringLiteral(" = Color(0x") +
               argbHex(entries[i].swatch.color) + QStringLiteral(")\n");
    }
    out += QStringLiteral("}\n");
}

QString textOf(const Palette& palette, Kind as, const ColorFormat& format) {
    const QString& n = palette.name;
    QString out;
    switch (as) {
    case Kind::cssVariables:
        out = QStringLiteral("/* ") + blockComment(n) + QStringLiteral(" */\n:root {\n");
        for (const Entry& e : flattenedSlugs(palette))
            out += QStringLiteral("  --") + e.slug + QStringLiteral(": ") +
                   printableValue(format.render(e.swatch.color)) + QStringLiteral(";\n");
        out += QStringLiteral("}\n");
        return out;
    case Kind::scssVariables:
        out = QStringLiteral("// ") + printableLine(n) + u'\n';
        for (const NamedEntry& e : namedEntries(palette, ExportNames::Language::scss))
            out += u'$' + e.name + QStringLiteral(": ") + printableValue(format.render(e.swatch.color)) +
                   QStringLiteral(";\n");
        return out;
    case Kind::tailwindV4: {
        const ColorFormat oklch =
            ColorFormat::builtIn(QStringLiteral("css-oklch")).value_or(ColorFormat::hex());
        out = QStringLiteral("/* ") + blockComment(n) + QStringLiteral(" */\n@theme {\n");
        // A key that had to become ASCII keeps its slug in a comment.
        for (const NamedEntry& e : namedEntries(palette, ExportNames::Language::tailwind)) {
            out += QStringLiteral("  --color-") + e.name + QStringLiteral(": ") +
                   oklch.render(e.swatch.color) + u';';
            if (e.name != e.slug) out += QStringLiteral(" /* ") + e.slug + QStringLiteral(" */");
            out += u'\n';
        }
        out += QStringLiteral("}\n");
        return out;
    }
    case Kind::swiftUI:
        out = QStringLiteral("import SwiftUI\n\n// ") + printableLine(n) +
              QStringLiteral("\nextension Color {\n");
        for (const NamedEntry& e : namedEntries(palette, ExportNames::Language::swift)) {
            const RGB c = e.swatch.color.srgb();
            out += QStringLiteral("    static let ") + e.name + QStringLiteral(" = Color(red: ") +
                   fmt(clamped01(c.r)) + QStringLiteral(", green: ") + fmt(clamped01(c.g)) +
                   QStringLiteral(", blue: ") + fmt(clamped01(c.b)) + u')';
            if (e.swatch.color.alpha < 1)
                out += QStringLiteral(".opacity(") + fmt(e.swatch.color.alpha) + u')';
            out += u'\n';
        }
        out += QStringLiteral("}\n");
        return out;
    case Kind::uiKit:
        out = QStringLiteral("import UIKit\n\n// ") + printableLine(n) +
              QStringLiteral("\nextension UIColor {\n");
        for (const NamedEntry& e : namedEntries(palette, ExportNames::Language::swift)) {
            const RGB c = e.swatch.color.srgb();
            out += QStringLiteral("    static let ") + e.name + QStringLiteral(" = UIColor(red: ") +
                   fmt(clamped01(c.r)) + QStringLiteral(", green: ") + fmt(clamped01(c.g)) +
                   QStringLiteral(", blue: ") + fmt(clamped01(c.b)) + QStringLiteral(", alpha: ") +
                   fmt(e.swatch.color.alpha) + QStringLiteral(")\n");
        }
        out += QStringLiteral("}\n");
        return out;
    case Kind::androidXML:
        out = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- ") + xmlComment(n) +
              QStringLiteral(" -->\n<resources>\n");
        for (const NamedEntry& e : namedEntries(palette, ExportNames::Language::android))
            out += QStringLiteral("    <color name=\"") + e.name + QStringLiteral("\">#") +
                   argbHex(e.swatch.color) + QStringLiteral("</color>\n");
        out += QStringLiteral("</resources>\n");
        return out;
    case Kind::composeKotlin:
        out = QStringLiteral("import androidx.compose.ui.graphics.Color\n\n// ") + printableLine(n) + u'\n';
        composeValues(palette, out);
        return out;
    case Kind::figmaTokens:
        return jsonText(QJsonObject{{groupName(n), group(palette)}});
    case Kind::json:
        return jsonText(palette.toJSON());
    case Kind::ase:
        return QString();
    case Kind::plainText:
        // One colour per line: a line break inside a name would split it.
        out = printableLine(n) + u'\n';
        for (const Entry& e : flattenedSlugs(palette)) {
            out += printableValue(format.render(e.swatch.color));
            if (!e.swatch.name.isEmpty()) out += QStringLiteral("  ") + printableLine(e.swatch.name);
            out += u'\n';
        }
        return out;
    }
    return QString();
}

} // namespace

// Names, notes and the user's own format templates may hold lone surrogates.
QString text(const Palette& palette, Kind as, const ColorFormat& format) {
    QString out = ValidUnicode::text(textOf(palette, as, format));
    // Dart Sass takes U+FFFD anywhere in a file for a sign of broken UTF-8
    // and refuses the file: in Sass files the replacement character, ours or
    // the user's, is written as the picture of the substitute control.
    if (as == Kind::scssVariables) out.replace(QChar(QChar::ReplacementCharacter), QChar(0x241A));
    return out;
}

QByteArray export_(const Palette& palette, Kind as, const ColorFormat& format) {
    if (as == Kind::ase) return ASEWriter::data(palette);
    return text(palette, as, format).toUtf8();
}

} // namespace PaletteExporter

namespace ASEWriter {

namespace {

// The name length is a 16-bit count that includes the terminator.
constexpr qsizetype maxNameUnits = 0xffff - 1;

void appendU16(QByteArray& out, quint16 v) {
    out.append(char(v >> 8));
    out.append(char(v & 0xff));
}

void appendU32(QByteArray& out, quint32 v) {
    appendU16(out, quint16(v >> 16));
    appendU16(out, quint16(v & 0xffff));
}

void appendFloat(QByteArray& out, float f) {
    appendU32(out, std::bit_cast<quint32>(f));
}

// The count, the UTF-16 big-endian units and the terminator. A name too long
// for the count is cut between two characters. Control characters are left
// out: a reader may end the name at a NUL and show the others raw.
QByteArray name(const QString& given) {
    const QString text =
        ValidUnicode::cut(ValidUnicode::withoutNameControls(ValidUnicode::text(given)), maxNameUnits);
    const qsizetype units = text.size();
    QByteArray out;
    out.reserve(2 * units + 4);
    appendU16(out, quint16(units + 1));
    for (qsizetype i = 0; i < units; ++i)
        appendU16(out, text[i].unicode());
    appendU16(out, 0);
    return out;
}

void appendBlock(QByteArray& body, quint16 type, const QByteArray& content) {
    appendU16(body, type);
    appendU32(body, quint32(content.size()));
    body.append(content);
}

float component(double value) {
    return float(clamped01(value));
}

void appendGroup(const Palette& palette, QByteArray& body, quint32& count) {
    appendBlock(body, 0xC001, name(palette.name));
    ++count;
    for (const Swatch& swatch : palette.swatches) {
        const bool named = !ValidUnicode::withoutNameControls(swatch.name).isEmpty();
        QByteArray entry = name(named ? swatch.name : QStringLiteral("#") + swatch.color.hex());
        entry.append("RGB ", 4);
        const RGB c = swatch.color.srgb();
        appendFloat(entry, component(c.r));
        appendFloat(entry, component(c.g));
        appendFloat(entry, component(c.b));
        appendU16(entry, 0); // a global colour
        appendBlock(body, 0x0001, entry);
        ++count;
    }
    for (const Palette& child : palette.children)
        appendGroup(child, body, count);
    appendBlock(body, 0xC002, QByteArray());
    ++count;
}

} // namespace

QByteArray data(const Palette& palette) {
    QByteArray body;
    quint32 count = 0;
    appendGroup(palette, body, count);
    QByteArray out("ASEF", 4);
    appendU16(out, 1);
    appendU16(out, 0);
    appendU32(out, count);
    out.append(body);
    return out;
}

} // namespace ASEWriter

} // namespace tessik
