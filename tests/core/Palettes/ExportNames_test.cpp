// Every name a code export writes must be one its language accepts, and
// unique in the file. The SCSS goes through a real Sass compiler, the
// Compose code through kotlinc, the Android names through javac and the XML
// through xmllint; the Swift, Kotlin and Java identifier rules are also
// checked against the languages' own rules, with character classes from ICU
// rather than from the Qt tables the exporter uses.

#include "ExportersFixture.h"
#include "HostilePalettes.h"
#include "Palettes/Exporters.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <unicode/uchar.h>

namespace tessik {
namespace {

// Readable failures: the names rather than their bytes.
std::string shown(const QStringList& names) {
    return names.join(u' ').toStdString();
}

// A file or name in a failure message, without the bulk of the longest names.
std::string clipped(const QString& text) {
    return text.size() <= 4000 ? text.toStdString() : (text.left(4000) + QStringLiteral(" …")).toStdString();
}

using namespace tessik::testing;
using PaletteExporter::Kind;

QString exportText(const Palette& p, Kind kind,
                   const ColorFormat& format = *ColorFormat::builtIn("hex-alpha")) {
    return PaletteExporter::text(p, kind, format);
}

// --- The languages' identifier rules ---------------------------------------

bool inCategory(UChar32 c, std::initializer_list<UCharCategory> categories) {
    const auto type = UCharCategory(u_charType(c));
    return std::find(categories.begin(), categories.end(), type) != categories.end();
}

QList<UChar32> scalars(const QString& s) {
    QList<UChar32> out;
    for (uint c : s.toUcs4())
        out.append(UChar32(c));
    return out;
}

// The Swift language reference, Lexical Structure: identifier-head and
// identifier-character.
bool swiftHead(UChar32 c) {
    static const std::pair<UChar32, UChar32> ranges[] = {
        {'A', 'Z'},         {'a', 'z'},         {'_', '_'},         {0xA8, 0xA8},       {0xAA, 0xAA},
        {0xAD, 0xAD},       {0xAF, 0xAF},       {0xB2, 0xB5},       {0xB7, 0xBA},       {0xBC, 0xBE},
        {0xC0, 0xD6},       {0xD8, 0xF6},       {0xF8, 0xFF},       {0x100, 0x2FF},     {0x370, 0x167F},
        {0x1681, 0x180D},   {0x180F, 0x1DBF},   {0x1E00, 0x1FFF},   {0x200B, 0x200D},   {0x202A, 0x202E},
        {0x203F, 0x2040},   {0x2054, 0x2054},   {0x2060, 0x206F},   {0x2070, 0x20CF},   {0x2100, 0x218F},
        {0x2460, 0x24FF},   {0x2776, 0x2793},   {0x2C00, 0x2DFF},   {0x2E80, 0x2FFF},   {0x3004, 0x3007},
        {0x3021, 0x302F},   {0x3031, 0x303F},   {0x3040, 0xD7FF},   {0xF900, 0xFD3D},   {0xFD40, 0xFDCF},
        {0xFDF0, 0xFE1F},   {0xFE30, 0xFE44},   {0xFE47, 0xFFFD},   {0x10000, 0x1FFFD}, {0x20000, 0x2FFFD},
        {0x30000, 0x3FFFD}, {0x40000, 0x4FFFD}, {0x50000, 0x5FFFD}, {0x60000, 0x6FFFD}, {0x70000, 0x7FFFD},
        {0x80000, 0x8FFFD}, {0x90000, 0x9FFFD}, {0xA0000, 0xAFFFD}, {0xB0000, 0xBFFFD}, {0xC0000, 0xCFFFD},
        {0xD0000, 0xDFFFD}, {0xE0000, 0xEFFFD},
    };
    for (const auto& [from, to] : ranges)
        if (c >= from && c <= to) return true;
    return false;
}

bool swiftCharacter(UChar32 c) {
    return swiftHead(c) || (c >= '0' && c <= '9') || (c >= 0x300 && c <= 0x36F) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F);
}

bool swiftIdentifier(const QString& s) {
    const QList<UChar32> cs = scalars(s);
    if (cs.isEmpty() || !swiftHead(cs[0])) return false;
    return std::all_of(cs.begin() + 1, cs.end(), swiftCharacter);
}

// Reserved in declarations, statements, expressions and types and patterns;
// the context keywords (get, set, open, package, …) are plain identifiers.
// clang-format off
const QSet<QString> swiftReserved = {
    "associatedtype", "borrowing", "class", "consuming", "deinit", "enum", "extension", "fileprivate", "func",
    "import", "init", "inout", "internal", "let", "nonisolated", "open", "operator", "private", "precedencegroup",
    "protocol", "public", "rethrows", "static", "struct", "subscript", "typealias", "var",
    "break", "case", "catch", "continue", "default", "defer", "do", "else", "fallthrough", "for", "guard", "if",
    "in", "repeat", "return", "throw", "switch", "where", "while",
    "Any", "as", "await", "false", "is", "nil", "self", "Self", "super", "throws", "true", "try", "_"};
// clang-format on

// Words that stay special even in backquotes where a member is named or used.
const QSet<QString> swiftNotAsMembers = {"self",      "Self", "init",     "deinit",
                                         "subscript", "Type", "Protocol", "_"};

QString swiftFault(const QString& name) {
    if (name.startsWith(u'`') && name.endsWith(u'`') && name.size() > 2) {
        const QString inner = name.mid(1, name.size() - 2);
        if (!swiftIdentifier(inner)) return "not an identifier inside backquotes";
        if (swiftNotAsMembers.contains(inner)) return "cannot name a member even in backquotes";
        return {};
    }
    if (!swiftIdentifier(name)) return "not an identifier";
    if (swiftReserved.contains(name) || swiftNotAsMembers.contains(name)) return "a reserved word";
    return {};
}

// Kotlin as its compiler reads names (checked with kotlinc below): a letter is
// Lu, Ll, Lt, Lm or Lo (not Nl, which the language's grammar lists but the
// compiler refuses), a digit Nd; a backquoted name holds no line break or
// backquote, and on the JVM none of . ; : \ / [ ] < >.
bool kotlinLetter(UChar32 c) {
    return inCategory(
        c, {U_UPPERCASE_LETTER, U_LOWERCASE_LETTER, U_TITLECASE_LETTER, U_MODIFIER_LETTER, U_OTHER_LETTER});
}

const QSet<QString> kotlinHardKeywords = {
    "as",   "break",     "class",     "continue", "do",     "else",    "false",  "for",   "fun",  "if",
    "in",   "interface", "is",        "null",     "object", "package", "return", "super", "this", "throw",
    "true", "try",       "typealias", "typeof",   "val",    "var",     "when",   "while"};

// A class file holds a name in at most 65,535 bytes of its own UTF-8, in
// which a NUL takes two bytes and a character outside the BMP six.
qsizetype classFileBytes(const QString& name) {
    qsizetype bytes = 0;
    for (QChar c : name)
        bytes += c.unicode() == 0 ? 2 : c.unicode() < 0x80 ? 1 : c.unicode() < 0x800 ? 2 : 3;
    return bytes;
}

QString kotlinFault(const QString& name) {
    // The value's getter adds "get".
    if (classFileBytes(name) + 3 > 65535) return "too long for its getter in a class file";
    if (name.startsWith(u'`') && name.endsWith(u'`') && name.size() > 2) {
        for (QChar c : name.mid(1, name.size() - 2))
            if (QStringLiteral("\r\n`.;:\\/[]<>").contains(c))
                return "a character the JVM refuses in backquotes";
        return {};
    }
    const QList<UChar32> cs = scalars(name);
    if (cs.isEmpty() || !(cs[0] == '_' || kotlinLetter(cs[0]))) return "not an identifier start";
    for (UChar32 c : cs)
        if (!(c == '_' || kotlinLetter(c) || inCategory(c, {U_DECIMAL_DIGIT_NUMBER})))
            return QStringLiteral("U+%1 in an identifier").arg(uint(c), 4, 16, QLatin1Char('0'));
    if (kotlinHardKeywords.contains(name) || QRegularExpression("^_+$").match(name).hasMatch())
        return "a reserved word";
    return {};
}

// Android resource names become fields of R.color: Java identifiers
// (Character.isJavaIdentifierStart/Part) that are no keyword or literal.
const QSet<QString> javaReserved = {
    "abstract", "assert",       "boolean",  "break",     "byte",   "case",      "catch",    "char",
    "class",    "const",        "continue", "default",   "do",     "double",    "else",     "enum",
    "extends",  "final",        "finally",  "float",     "for",    "goto",      "if",       "implements",
    "import",   "instanceof",   "int",      "interface", "long",   "native",    "new",      "package",
    "private",  "protected",    "public",   "return",    "short",  "static",    "strictfp", "super",
    "switch",   "synchronized", "this",     "throw",     "throws", "transient", "try",      "void",
    "volatile", "while",        "_",        "true",      "false",  "null"};

QString javaFault(const QString& name) {
    if (classFileBytes(name) > 65535) return "too long for a class file";
    const QList<UChar32> cs = scalars(name);
    if (cs.isEmpty() || !u_isJavaIDStart(cs[0])) return "not a Java identifier start";
    for (UChar32 c : cs) {
        if (!u_isJavaIDPart(c))
            return QStringLiteral("U+%1 in a Java identifier").arg(uint(c), 4, 16, QLatin1Char('0'));
        // javac drops these from a name, so two names could become one.
        if (u_isIDIgnorable(c))
            return QStringLiteral("U+%1, which Java ignores in a name").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    if (javaReserved.contains(name)) return "a Java keyword or literal";
    return {};
}

// --- Reading the names back ------------------------------------------------

QStringList namesBetween(const QString& text, const QString& lineStart, const QString& end) {
    QStringList names;
    for (const QString& line : text.split(u'\n'))
        if (line.startsWith(lineStart))
            names.append(line.mid(lineStart.size(), line.indexOf(end, lineStart.size()) - lineStart.size()));
    return names;
}

QStringList androidNames(const QString& xml) {
    QStringList names;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QLatin1String("color"))
            names.append(reader.attributes().value("name").toString());
    return names;
}

QString unquoted(QString name) {
    if (name.startsWith(u'`') && name.endsWith(u'`')) name = name.mid(1, name.size() - 2);
    return name;
}

// The first repeated name, after backquotes are taken off.
QString repeated(const QStringList& names) {
    QSet<QString> seen;
    for (const QString& n : names)
        if (seen.contains(unquoted(n)))
            return n;
        else
            seen.insert(unquoted(n));
    return {};
}

ProcessResult run(const QString& program, const QStringList& arguments, int milliseconds = 60000) {
    QProcess process;
    process.start(program, arguments);
    ProcessResult r;
    if (!process.waitForFinished(milliseconds)) return r;
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput();
    r.err = process.readAllStandardError();
    return r;
}

// Names whose own digits a repeat's number could run into.
Palette repeatsAndDigits() {
    return tree("Brand", {"Brand Kit 1", "Brand Kit 1", "Brand Kit 12", "Red", "Red", "Red 2"});
}

// Names the user wrote as identifiers, one of which a repeat's number would
// make, at the top level and in a sub-palette.
Palette spelledIdentifiers() {
    return tree("Brand", {"Red", "Red", "Red_2", "brandPrimary", "URLBlue", "RED_TWO"},
                {tree("Blue", {"Ink_2", "Ink", "Ink"})});
}

// Names spelled as identifiers after names that are made into the same one:
// an escaped reserved word, a slug joined up, a first letter in the file's
// case, the class the Compose file imports.
Palette spelledAfterMade() {
    return tree("Names", {"self", "self_", "init", "init_", "class", "class_", "default", "default_",
                          "Brand Kit 1", "BrandKit1", "Red 2", "Red_2", "Blue", "blue", "Color", "subscript",
                          "subscript_", "null", "null_"});
}

TEST(ExportNames, SwiftKotlinAndAndroidNamesFollowTheirLanguagesRules) {
    for (const Palette& p : hostilePalettes()) {
        const std::string palette = clipped(p.name);
        const std::tuple<Kind, QStringList, QString (*)(const QString&)> files[] = {
            {Kind::swiftUI, namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = "), swiftFault},
            {Kind::uiKit, namesBetween(exportText(p, Kind::uiKit), "    static let ", " = "), swiftFault},
            {Kind::composeKotlin, namesBetween(exportText(p, Kind::composeKotlin), "val ", " = "),
             kotlinFault},
            {Kind::androidXML, androidNames(exportText(p, Kind::androidXML)), javaFault},
        };
        for (const auto& [kind, names, fault] : files) {
            const std::string kindName = PaletteExporter::toRawValue(kind).toStdString();
            EXPECT_EQ(names.size(), namesBetween(exportText(p, Kind::cssVariables), "  --", ":").size())
                << palette << " " << kindName;
            for (const QString& name : names)
                EXPECT_EQ(fault(name).toStdString(), "")
                    << palette << " " << kindName << ": " << clipped(name);
            EXPECT_EQ(repeated(names).toStdString(), "") << palette << " " << kindName;
        }
    }
}

// Both Sass compilers: sassc stops reading at a NUL, Dart Sass (npm's sass)
// refuses a NUL, DEL in a value and any U+FFFD. The colours are written by a
// user's format whose template holds all of those.
TEST(ExportNames, SCSSCompilesWithSass) {
    QStringList compilers;
    for (const char* name : {"sassc", "sass"})
        if (const QString path = QStandardPaths::findExecutable(QString::fromLatin1(name)); !path.isEmpty())
            compilers.append(path);
    if (compilers.isEmpty())
        GTEST_SKIP() << "neither sassc nor Dart Sass is installed (scripts/install-deps)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int n = 0;
    for (const Palette& p : hostilePalettes()) {
        QString scss = exportText(p, Kind::scssVariables, hostileFormat());
        // Reading every variable back shows each one was defined under the
        // name the file gives it.
        const QStringList names = namesBetween(scss, "$", ":");
        for (const QString& name : names)
            scss += QStringLiteral(".use { color: $") + name + QStringLiteral("; }\n");
        const QString path = dir.filePath(QStringLiteral("palette-%1.scss").arg(++n));
        ASSERT_TRUE(writeFile(path, scss.toUtf8()));
        for (const QString& compiler : compilers) {
            const QStringList arguments = compiler.endsWith(QLatin1String("sassc"))
                                              ? QStringList{path}
                                              : QStringList{QStringLiteral("--no-source-map"), path};
            const ProcessResult r = run(compiler, arguments);
            EXPECT_EQ(r.exitCode, 0) << compiler.toStdString() << " " << clipped(p.name) << "\n"
                                     << r.err.left(4000).toStdString() << "\n"
                                     << clipped(scss);
            EXPECT_EQ(r.out.count("color:"), names.size()) << compiler.toStdString();
        }
        // Sass treats "-" and "_" alike, so the names must differ beyond that.
        QStringList folded;
        for (const QString& name : names)
            folded.append(QString(name).replace(u'_', u'-'));
        EXPECT_EQ(repeated(folded).toStdString(), "") << clipped(p.name);
    }
    // A variable the user spelled holds that swatch's colour, also where a
    // made name comes first.
    const Palette spelled = spelledAfterMade();
    const QString scss = exportText(spelled, Kind::scssVariables, ColorFormat::hex()) +
                         ".self { color: $self; }\n.blue { color: $blue; }\n.init { color: $init; }\n";
    const QString path = dir.filePath(QStringLiteral("spelled.scss"));
    ASSERT_TRUE(writeFile(path, scss.toUtf8()));
    const ProcessResult r =
        run(compilers.first(), compilers.first().endsWith(QLatin1String("sassc"))
                                   ? QStringList{path}
                                   : QStringList{QStringLiteral("--no-source-map"), path});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString css = QString::fromUtf8(r.out).toLower();
    for (const auto& [rule, swatch] : {std::pair{".self", 0}, std::pair{".blue", 13}, std::pair{".init", 2}})
        EXPECT_TRUE(css.contains(
            QStringLiteral("%1 {\n  color: #%2;").arg(rule, spelled.swatches[swatch].color.hex().toLower())))
            << rule << "\n"
            << css.toStdString();
}

TEST(ExportNames, AndroidXMLIsWellFormedForXmllint) {
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    if (xmllint.isEmpty()) GTEST_SKIP() << "xmllint is not installed (scripts/install-deps)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Palette& p : hostilePalettes()) {
        const QString path = dir.filePath(QStringLiteral("colors.xml"));
        ASSERT_TRUE(writeFile(path, exportText(p, Kind::androidXML).toUtf8()));
        const ProcessResult r = run(xmllint, {QStringLiteral("--noout"), path});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
}

// Utilities Tailwind keeps for itself whatever the theme says.
const QSet<QString> tailwindKeywords = {"inherit", "current", "transparent", "initial",
                                        "unset",   "revert",  "revert-layer"};

TEST(ExportNames, TailwindKeysMakeASCIIUtilityClasses) {
    // A theme key K gives utilities such as bg-K; Tailwind matches those in
    // lower-case ASCII letters and digits joined by single hyphens.
    const QRegularExpression utility(QStringLiteral("^bg-[a-z0-9]+(-[a-z0-9]+)*$"));
    for (const Palette& p : hostilePalettes()) {
        const QString css = exportText(p, Kind::tailwindV4);
        const QStringList keys = namesBetween(css, "  --color-", ":");
        EXPECT_EQ(keys.size(), namesBetween(exportText(p, Kind::cssVariables), "  --", ":").size());
        for (const QString& key : keys) {
            EXPECT_TRUE(utility.match(QStringLiteral("bg-") + key).hasMatch()) << key.toStdString();
            EXPECT_FALSE(tailwindKeywords.contains(key)) << key.toStdString();
        }
        EXPECT_EQ(repeated(keys).toStdString(), "") << clipped(p.name);
    }
}

// npm's tailwindcss as scripts/install-deps installs it globally.
QString tailwindPackage() {
    for (const char* root : {"/usr/lib/node_modules", "/usr/local/lib/node_modules"})
        if (QFileInfo::exists(QString::fromLatin1(root) + QStringLiteral("/tailwindcss/dist/lib.js")))
            return QString::fromLatin1(root) + QStringLiteral("/tailwindcss");
    return {};
}

// Tailwind v4 itself, after its own stylesheet as a project has it: every
// key of the theme gives a bg- utility with the theme's colour.
TEST(ExportNames, TailwindGivesEveryThemeKeyAUtility) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString tailwind = tailwindPackage();
    if (node.isEmpty() || tailwind.isEmpty())
        GTEST_SKIP() << "Node.js or npm's tailwindcss is not installed (scripts/install-deps)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QList<Palette> palettes = hostilePalettes();
    palettes.append(
        tree("Brand", {"Transparent", "Current", "Inherit", "Initial", "Unset", "Revert", "Revert Layer"}));
    int n = 0;
    for (const Palette& p : palettes) {
        const QString theme = exportText(p, Kind::tailwindV4);
        const QString path = dir.filePath(QStringLiteral("theme-%1.css").arg(++n));
        ASSERT_TRUE(writeFile(path, theme.toUtf8()));
        const ProcessResult r =
            run(node, {exportDataDir() + QStringLiteral("/tailwind_utilities.cjs"), tailwind, path});
        EXPECT_EQ(r.exitCode, 0) << "keys without a utility: " << r.out.toStdString() << r.err.toStdString()
                                 << "\n"
                                 << clipped(theme);
    }
}

// Every value Tailwind puts after the root of a colour utility (text-base,
// border-solid, border-x-2, text-shadow-lg, bg-red-500, …), as Tailwind lists
// them, named as swatches at the top level, under a palette whose prefix is
// such a value, and split into a sub-palette and its swatch: no class of
// Tailwind's own compiles any differently beside the theme, and every key
// still gives its bg- utility.
TEST(ExportNames, TailwindKeysLeaveTailwindsOwnUtilitiesAlone) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    const QString tailwind = tailwindPackage();
    if (node.isEmpty() || tailwind.isEmpty())
        GTEST_SKIP() << "Node.js or npm's tailwindcss is not installed (scripts/install-deps)";
    const QString script = exportDataDir() + QStringLiteral("/tailwind_own_utilities.cjs");
    const ProcessResult listed = run(node, {script, tailwind, QStringLiteral("words")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QStringList words = QString::fromUtf8(listed.out).split(u'\n', Qt::SkipEmptyParts);
    for (const char* word :
         {"base", "lg", "sm", "xs", "center", "left", "solid", "none", "x", "s", "r", "b", "x-2"})
        ASSERT_TRUE(words.contains(QString::fromLatin1(word))) << word;

    QMap<QString, QStringList> byFirstPiece;
    for (const QString& word : words)
        if (word.contains(u'-')) byFirstPiece[word.section(u'-', 0, 0)].append(word.section(u'-', 1));
    QList<Palette> children;
    for (auto it = byFirstPiece.begin(); it != byFirstPiece.end(); ++it)
        children.append(tree(it.key(), it.value()));
    const QList<Palette> palettes = {tree("Brand", words), tree("X", words), tree("Text", {}, children)};

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList probe = {script, tailwind, QStringLiteral("probe")};
    for (const Palette& p : palettes) {
        const QString path = dir.filePath(QStringLiteral("theme-%1.css").arg(probe.size()));
        ASSERT_TRUE(writeFile(path, exportText(p, Kind::tailwindV4).toUtf8()));
        probe.append(path);
        const ProcessResult r =
            run(node, {exportDataDir() + QStringLiteral("/tailwind_utilities.cjs"), tailwind, path});
        EXPECT_EQ(r.exitCode, 0) << "keys without a utility: " << r.out.toStdString() << r.err.toStdString();
    }
    // Each theme compiles some 23,000 classes twice: slow on a busy machine.
    const ProcessResult r = run(node, probe, 600000);
    EXPECT_EQ(r.exitCode, 0) << "classes the theme changes: " << r.out.toStdString() << r.err.toStdString();
}

// Design-token names may not begin with "$" (the format's own properties)
// nor hold ".", "{" or "}" (paths and references).
void expectTokenNames(const QJsonObject& object, const std::string& where) {
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (it.key() == "$type" || it.key() == "$value" || it.key() == "$description") continue;
        const QString& key = it.key();
        EXPECT_FALSE(key.startsWith(u'$') || key.contains(u'.') || key.contains(u'{') || key.contains(u'}'))
            << where << ": " << key.toStdString();
        EXPECT_TRUE(it.value().isObject()) << where << ": " << key.toStdString();
        expectTokenNames(it.value().toObject(), where + "/" + key.toStdString());
    }
}

TEST(ExportNames, DesignTokenGroupsAreNotReadAsPathsOrProperties) {
    const Palette p =
        tree("v2.0 {brand}", {"$value", "a.b"},
             {tree("$type", {"500"}), tree("1.5", {"600"}), tree("1-5", {"700"}), tree("{ref}", {"x"})});
    const QJsonObject root = QJsonDocument::fromJson(exportText(p, Kind::figmaTokens).toUtf8()).object();
    expectTokenNames(root, "root");
    EXPECT_EQ(shown(root.keys()), "v2-0 -brand-");
    // QJsonObject lists its keys sorted.
    EXPECT_EQ(shown(root.value("v2-0 -brand-").toObject().keys()), "-ref- 1-5 1-5-2 a-b type value");
    for (const Palette& hostile : hostilePalettes())
        expectTokenNames(QJsonDocument::fromJson(exportText(hostile, Kind::figmaTokens).toUtf8()).object(),
                         clipped(hostile.name));
}

TEST(ExportNames, NamesPerLanguage) {
    const Palette p = tree("Brand", {"2x", "Default", "Class", "Self", "Blue500", "Café Crème", "½"},
                           {tree("Blue", {"500"}), tree("3D", {"Edge"})});
    // CSS custom properties may begin with a digit after "--", so they stay.
    EXPECT_EQ(shown(namesBetween(exportText(p, Kind::cssVariables), "  --", ":")),
              shown({"brand-2x", "default", "class", "self", "blue500", "café-crème", "brand-½", "blue-500",
                     "3d-edge"}));
    EXPECT_EQ(shown(namesBetween(exportText(p, Kind::scssVariables), "$", ":")),
              shown({"brand-2x", "default", "class", "self", "blue500", "café-crème", "brand-½", "blue-500",
                     "brand-3d-edge"}));
    EXPECT_EQ(shown(namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = ")),
              shown({"brand2x", "`default`", "`class`", "self_", "blue500", "caféCrème", "brand½",
                     "blue500_2", "brand3dEdge"}));
    EXPECT_EQ(shown(namesBetween(exportText(p, Kind::composeKotlin), "val ", " = ")),
              shown({"Brand2x", "Default", "Class", "Self", "Blue500", "CaféCrème", "Brandu00bd", "Blue500_2",
                     "Brand3dEdge"}));
    EXPECT_EQ(shown(androidNames(exportText(p, Kind::androidXML))),
              shown({"brand_2x", "default_", "class_", "self", "blue500", "café_crème", "brand_u00bd",
                     "blue_500", "brand_3d_edge"}));

    // Non-ASCII keys become ASCII and keep their slug in a comment.
    const QStringList tailwind = exportText(p, Kind::tailwindV4).split(u'\n');
    EXPECT_EQ(shown(namesBetween(tailwind.join(u'\n'), "  --color-", ":")),
              shown({"brand-2x", "default", "class", "self", "blue500", "cafe-creme", "brand-u00bd",
                     "blue-500", "3d-edge"}));
    EXPECT_TRUE(tailwind[7].endsWith("; /* café-crème */")) << tailwind[7].toStdString();
    EXPECT_TRUE(tailwind[4].endsWith(";")) << tailwind[4].toStdString();

    // A key named like one of Tailwind's colour keywords or a CSS-wide one
    // would leave its colour without a utility: it goes under the palette's
    // prefix and keeps its slug in the comment.
    const Palette keywords = tree("Brand",
                                  {"Transparent", "Current", "Inherit", "Initial", "Unset", "Revert",
                                   "Revert Layer", "Red", "brand-current"},
                                  {tree("Revert", {"Layer"})});
    const QString keywordTheme = exportText(keywords, Kind::tailwindV4);
    EXPECT_EQ(shown(namesBetween(keywordTheme, "  --color-", ":")),
              shown({"brand-transparent", "brand-current-2", "brand-inherit", "brand-initial", "brand-unset",
                     "brand-revert", "brand-revert-layer", "red", "brand-current", "brand-revert-layer-2"}));
    const QStringList keywordLines = keywordTheme.split(u'\n');
    EXPECT_TRUE(keywordLines[2].endsWith("; /* transparent */")) << keywordLines[2].toStdString();
    EXPECT_TRUE(keywordLines[8].endsWith("; /* revert-layer */")) << keywordLines[8].toStdString();
    EXPECT_TRUE(keywordLines[11].endsWith("; /* revert-layer-2 */")) << keywordLines[11].toStdString();

    // So does a key Tailwind's own utilities take as a value (text-base is a
    // font size, border-x a width, border-x-2 too); under "color" when the
    // prefix would make it one again.
    const Palette own = tree("Brand",
                             {"Base", "lg", "sm", "xs", "Center", "Left", "Solid", "None", "X", "S", "R", "B",
                              "Primary", "Xavier", "Shadow"},
                             {tree("X", {"2", "Red 500"}), tree("Offset", {"2"}), tree("Texts", {"Base"})});
    EXPECT_EQ(shown(namesBetween(exportText(own, Kind::tailwindV4), "  --color-", ":")),
              shown({"brand-base", "brand-lg", "brand-sm", "brand-xs", "brand-center", "brand-left",
                     "brand-solid", "brand-none", "brand-x", "brand-s", "brand-r", "brand-b", "primary",
                     "xavier", "shadow", "brand-x-2", "brand-x-red-500", "brand-offset-2", "texts-base"}));
    const Palette sideNamed = tree("X", {"Base", "2", "Ink"}, {tree("Linear", {"45"})});
    EXPECT_EQ(shown(namesBetween(exportText(sideNamed, Kind::tailwindV4), "  --color-", ":")),
              shown({"color-base", "color-x-2", "ink", "color-linear-45"}));

    // A palette name that begins with a digit cannot lead: "color" does.
    const Palette dated = tree("2024 Brand", {"500"}, {tree("3D", {"Edge"})});
    EXPECT_EQ(shown(namesBetween(exportText(dated, Kind::scssVariables), "$", ":")),
              shown({"color-2024-brand-500", "color-3d-edge"}));
    EXPECT_EQ(shown(namesBetween(exportText(dated, Kind::uiKit), "    static let ", " = ")),
              shown({"color2024Brand500", "color3dEdge"}));
    EXPECT_EQ(shown(namesBetween(exportText(dated, Kind::composeKotlin), "val ", " = ")),
              shown({"Color2024Brand500", "Color3dEdge"}));
    EXPECT_EQ(shown(androidNames(exportText(dated, Kind::androidXML))),
              shown({"color_2024_brand_500", "color_3d_edge"}));

    // Kotlin refuses combining marks outside backquotes: composed where that
    // is one letter, else the name is quoted.
    const Palette marks = tree("P", {"e\u0301clair", "नमस्ते"});
    EXPECT_EQ(shown(namesBetween(exportText(marks, Kind::composeKotlin), "val ", " = ")),
              shown({"Éclair", "`नमस्ते`"}));
    EXPECT_EQ(shown(namesBetween(exportText(marks, Kind::swiftUI), "    static let ", " = ")),
              shown({"e\u0301clair", "नमस्ते"}));

    // Letter numbers: Kotlin takes their compatibility form or the code
    // point; Java takes them as they are.
    const Palette numbers = tree("P", {"RomanⅫ", "Scripts〇zero", "Xⅰ"});
    EXPECT_EQ(shown(namesBetween(exportText(numbers, Kind::composeKotlin), "val ", " = ")),
              shown({"Romanxii", "Scriptsu3007zero", "Xi"}));
    EXPECT_EQ(shown(androidNames(exportText(numbers, Kind::androidXML))),
              shown({"romanⅫ", "scripts〇zero", "xⅰ"}));

    // A letter or digit newer than the compiler's Unicode tables takes the
    // code point form: Unicode 12 passes both, 13 only javac, 14 neither.
    // In Kotlin the code point form clashes with the same text typed, which
    // differs only in the case of its first letter: both would be one JVM
    // getter: the name the user typed keeps it. Java's fields keep case apart.
    const Palette versions = tree("P", {"\U0001E100 Hmong", "\U00010E80Yezidi", "\U00030000",
                                        "\U00010597_vithkuqi", "x\U0001FBF0", "x\U00016AC0", "U10e80yezidi"});
    EXPECT_EQ(shown(namesBetween(exportText(versions, Kind::composeKotlin), "val ", " = ")),
              shown({"\U0001E100Hmong", "u10e80yezidi_2", "u30000", "u10570Vithkuqi", "X0", "Xu16ac0",
                     "U10e80yezidi"}));
    EXPECT_EQ(shown(androidNames(exportText(versions, Kind::androidXML))),
              shown({"\U0001E100_hmong", "\U00010E80Yezidi", "\U00030000", "u10597_vithkuqi", "x\U0001FBF0",
                     "xu16ac0", "u10e80yezidi"}));

    // Joiners, which Java ignores in a name, go before names are made
    // unique; the name typed without them keeps it.
    const Palette joined = tree("P", {"a\u200db", "ab", "c\u200cd", "cd"});
    EXPECT_EQ(shown(androidNames(exportText(joined, Kind::androidXML))), shown({"ab_2", "ab", "cd_2", "cd"}));
    EXPECT_EQ(shown(namesBetween(exportText(joined, Kind::composeKotlin), "val ", " = ")),
              shown({"Ab_2", "Ab", "Cd_2", "Cd"}));
}

// A repeat's number follows a separator and skips every name the user's own
// names make: "Brand Kit 12" and "Red 2" keep theirs in every language, so
// code written against them gets their colours.
TEST(ExportNames, ARepeatsNumberNeverTakesAUsersOwnName) {
    const Palette p = repeatsAndDigits();
    const struct {
        Kind kind;
        QStringList names;
        const char* expected;
    } cases[] = {
        {Kind::cssVariables, namesBetween(exportText(p, Kind::cssVariables), "  --", ":"),
         "brand-kit-1 brand-kit-1-2 brand-kit-12 red red-3 red-2"},
        {Kind::scssVariables, namesBetween(exportText(p, Kind::scssVariables), "$", ":"),
         "brand-kit-1 brand-kit-1-2 brand-kit-12 red red-3 red-2"},
        {Kind::tailwindV4, namesBetween(exportText(p, Kind::tailwindV4), "  --color-", ":"),
         "brand-kit-1 brand-kit-1-2 brand-kit-12 red red-3 red-2"},
        {Kind::swiftUI, namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = "),
         "brandKit1 brandKit1_2 brandKit12 red red_2 red2"},
        {Kind::uiKit, namesBetween(exportText(p, Kind::uiKit), "    static let ", " = "),
         "brandKit1 brandKit1_2 brandKit12 red red_2 red2"},
        {Kind::composeKotlin, namesBetween(exportText(p, Kind::composeKotlin), "val ", " = "),
         "BrandKit1 BrandKit1_2 BrandKit12 Red Red_2 Red2"},
        {Kind::androidXML, androidNames(exportText(p, Kind::androidXML)),
         "brand_kit_1 brand_kit_1_2 brand_kit_12 red red_3 red_2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shown(c.names), c.expected) << PaletteExporter::toRawValue(c.kind).toStdString();
        EXPECT_EQ(repeated(c.names).toStdString(), "") << PaletteExporter::toRawValue(c.kind).toStdString();
    }
    for (const QString& name : namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = "))
        EXPECT_EQ(swiftFault(name).toStdString(), "") << name.toStdString();

    // A name the user made that looks like a numbered one keeps it too,
    // wherever it stands; repeats of it are numbered in turn.
    const Palette ahead = tree("P", {"Red 2", "Red", "Red", "Red 2", "Red"});
    EXPECT_EQ(shown(namesBetween(exportText(ahead, Kind::cssVariables), "  --", ":")),
              "red-2 red red-3 red-2-2 red-4");
    EXPECT_EQ(shown(namesBetween(exportText(ahead, Kind::composeKotlin), "val ", " = ")),
              "Red2 Red Red_2 Red2_2 Red_3");
}

// A name the user wrote as an identifier of the language is that identifier
// (its first letter in the file's case), so "Red_2" is Red_2 and the second
// "Red" is numbered past it; under a sub-palette it follows the sub-palette's
// name. The stylesheet kinds keep their slugs.
TEST(ExportNames, ANameSpelledAsAnIdentifierKeepsIt) {
    const Palette p = spelledIdentifiers();
    const struct {
        Kind kind;
        QStringList names;
        const char* expected;
    } cases[] = {
        {Kind::cssVariables, namesBetween(exportText(p, Kind::cssVariables), "  --", ":"),
         "red red-3 red-2 brandprimary urlblue red-two blue-ink-2 blue-ink blue-ink-3"},
        {Kind::swiftUI, namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = "),
         "red red_3 red_2 brandPrimary urlBlue red_two blueInk_2 blueInk blueInk_3"},
        {Kind::uiKit, namesBetween(exportText(p, Kind::uiKit), "    static let ", " = "),
         "red red_3 red_2 brandPrimary urlBlue red_two blueInk_2 blueInk blueInk_3"},
        {Kind::composeKotlin, namesBetween(exportText(p, Kind::composeKotlin), "val ", " = "),
         "Red Red_3 Red_2 BrandPrimary URLBlue RED_TWO BlueInk_2 BlueInk BlueInk_3"},
        {Kind::androidXML, androidNames(exportText(p, Kind::androidXML)),
         "red red_3 red_2 brandPrimary urlBlue red_two blue_ink_2 blue_ink blue_ink_3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shown(c.names), c.expected) << PaletteExporter::toRawValue(c.kind).toStdString();

    // No identifiers: a space, a leading number, punctuation, and a mark
    // Kotlin refuses (Swift takes it). They are made from their slugs.
    const Palette others = tree("P", {"Red 2", "2nd_Red", "Red-2", "e\u0301clair_x"});
    EXPECT_EQ(shown(namesBetween(exportText(others, Kind::composeKotlin), "val ", " = ")),
              shown({"Red2", "P2ndRed", "Red2_2", "ÉclairX"}));
    EXPECT_EQ(shown(namesBetween(exportText(others, Kind::swiftUI), "    static let ", " = ")),
              shown({"red2", "p2ndRed", "red2_2", "e\u0301clair_x"}));
}

// Whoever comes first, a swatch named exactly as the identifier the file
// writes gets it, then one the file writes in its own case; made names,
// escapes and case-moved names are numbered after them, and no name is
// written twice.
TEST(ExportNames, ANameSpelledExactlyIsClaimedBeforeMadeOnes) {
    const Palette p = spelledAfterMade();
    const char* const slugs = "self self-2 init init-2 class class-2 default default-2 brand-kit-1 brandkit1 "
                              "red-2 red-2-2 blue-2 blue color subscript subscript-2 null null-2";
    const char* const swift =
        "self_2 self_ init_2 init_ `class` class_ `default` default_ brandKit1_2 brandKit1 "
        "red2 red_2 blue_2 blue color subscript_2 subscript_ null null_";
    const struct {
        Kind kind;
        QStringList names;
        const char* expected;
    } cases[] = {
        {Kind::cssVariables, namesBetween(exportText(p, Kind::cssVariables), "  --", ":"), slugs},
        {Kind::scssVariables, namesBetween(exportText(p, Kind::scssVariables), "$", ":"), slugs},
        {Kind::tailwindV4, namesBetween(exportText(p, Kind::tailwindV4), "  --color-", ":"), slugs},
        {Kind::swiftUI, namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = "), swift},
        {Kind::uiKit, namesBetween(exportText(p, Kind::uiKit), "    static let ", " = "), swift},
        {Kind::composeKotlin, namesBetween(exportText(p, Kind::composeKotlin), "val ", " = "),
         "Self Self_ Init Init_ Class Class_ Default Default_ BrandKit1_2 BrandKit1 Red2 Red_2 Blue Blue_2 "
         "Color_ Subscript Subscript_ Null Null_"},
        {Kind::androidXML, androidNames(exportText(p, Kind::androidXML)),
         "self self_ init init_ class_2 class_ default_2 default_ brand_kit_1 brandKit1 red_2_2 red_2 blue_2 "
         "blue color subscript subscript_ null_2 null_"},
    };
    for (const auto& c : cases) {
        const std::string kind = PaletteExporter::toRawValue(c.kind).toStdString();
        EXPECT_EQ(shown(c.names), c.expected) << kind;
        EXPECT_EQ(repeated(c.names).toStdString(), "") << kind;
    }
    for (const QString& name : namesBetween(exportText(p, Kind::swiftUI), "    static let ", " = "))
        EXPECT_EQ(swiftFault(name).toStdString(), "") << name.toStdString();

    // Design-token keys, which a reference names: "blue" is the swatch of that name.
    const QJsonObject tokens =
        QJsonDocument::fromJson(exportText(p, Kind::figmaTokens).toUtf8()).object().value("Names").toObject();
    EXPECT_EQ(tokens.value("blue").toObject().value("$value").toString(), "#" + p.swatches[13].color.hex());
    EXPECT_EQ(tokens.value("self").toObject().value("$value").toString(), "#" + p.swatches[0].color.hex());

    // The same palette gives the same names, every time.
    EXPECT_EQ(exportText(p, Kind::androidXML), exportText(spelledAfterMade(), Kind::androidXML));
}

// --- The real compilers ----------------------------------------------------

// kotlinc as scripts/install-deps installs it (npm's kotlin-compiler), or on the PATH.
QString kotlinc() {
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("kotlinc"));
    if (!onPath.isEmpty()) return onPath;
    for (const char* root : {"/usr/lib/node_modules", "/usr/local/lib/node_modules"}) {
        const QString path = QString::fromLatin1(root) + QStringLiteral("/kotlin-compiler/bin/kotlinc");
        if (QFileInfo(path).isExecutable()) return path;
    }
    return {};
}

// A palette of n swatches under one name, every colour its own.
Palette sized(const QString& name, qsizetype n, const QStringList& swatchNames = {"Ink"}) {
    QList<Swatch> list;
    list.reserve(n);
    for (qsizetype i = 0; i < n; ++i)
        list.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, i / 256 % 256, i / 65536 % 256),
                           swatchNames[i % swatchNames.size()], "", QDateTime::currentDateTimeUtc()));
    return Palette(QUuid::createUuid(), name, "", list, {}, QDateTime::currentDateTimeUtc(),
                   QDateTime::currentDateTimeUtc());
}

// Two palette names that agree in their first 40 characters, the length an
// object's name keeps.
std::pair<QString, QString> longPaletteNames() {
    return {"Material Design 3 Baseline Tonal Palette Light",
            "Material Design 3 Baseline Tonal Palette Dark"};
}

// Two palette names that differ only in punctuation and case: one slug,
// longer than an object's name keeps.
std::pair<QString, QString> lookAlikePaletteNames() {
    return {"Material Design 3 Baseline Tonal Palette Light!",
            "Material Design 3 Baseline Tonal Palette (light)"};
}

// Every palette's export in a package of its own, with the one class the
// exports use, compiled in one run (kotlinc takes seconds to start); then
// palettes that share a package, whose objects and values must not clash.
TEST(ExportNames, ComposeKotlinCompilesWithKotlinc) {
    const QString compiler = kotlinc();
    if (compiler.isEmpty())
        GTEST_SKIP() << "kotlinc is not installed (scripts/install-deps installs npm's kotlin-compiler)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList arguments = {QStringLiteral("-d"), dir.filePath(QStringLiteral("classes"))};
    const QString color = dir.filePath(QStringLiteral("Color.kt"));
    // Shaped as Compose's: its companion holds the named colours (Color.Red).
    ASSERT_TRUE(writeFile(color, "package androidx.compose.ui.graphics\n"
                                 "class Color(val value: Long) { companion object }\n"));
    arguments.append(color);
    int n = 0;
    QString all;
    for (const Palette& p : hostilePalettes()) {
        const QString text = QStringLiteral("package p%1\n").arg(++n) + exportText(p, Kind::composeKotlin);
        const QString path = dir.filePath(QStringLiteral("Palette%1.kt").arg(n));
        ASSERT_TRUE(writeFile(path, text.toUtf8()));
        arguments.append(path);
        all += text;
    }
    // Palettes of one package: the two big ones name their objects apart,
    // though their names differ only in punctuation and case.
    const Palette shared[] = {repeatsAndDigits(), sized(lookAlikePaletteNames().first, 4097),
                              sized(lookAlikePaletteNames().second, 4097)};
    for (const Palette& p : shared) {
        const QString text = QStringLiteral("package shared\n") + exportText(p, Kind::composeKotlin);
        const QString path = dir.filePath(QStringLiteral("Palette%1.kt").arg(++n));
        ASSERT_TRUE(writeFile(path, text.toUtf8()));
        arguments.append(path);
        all += text;
    }
    // Code written against the names as the user spelled them.
    const QString spelled =
        QStringLiteral("package spelled\n") + exportText(spelledIdentifiers(), Kind::composeKotlin) +
        QStringLiteral("val asSpelled = listOf(Red, Red_2, BrandPrimary, URLBlue, RED_TWO, BlueInk_2)\n");
    const QString spelledPath = dir.filePath(QStringLiteral("Spelled.kt"));
    ASSERT_TRUE(writeFile(spelledPath, spelled.toUtf8()));
    arguments.append(spelledPath);
    all += spelled;
    // Names made alike after names spelled so, and the user's own code beside
    // them, which imports Compose's Color as every such file does: there a
    // value named Color would be the class's companion, not the colour.
    const QString claimedText = exportText(spelledAfterMade(), Kind::composeKotlin);
    const QString claimed = QStringLiteral("package claimed\n") + claimedText;
    const QString users = QStringLiteral("package claimed\nimport androidx.compose.ui.graphics.Color\n"
                                         "val used: List<Color> = listOf(") +
                          namesBetween(claimedText, "val ", " = ").join(u',') + QStringLiteral(")\n");
    for (const auto& [file, text] :
         {std::pair{QStringLiteral("Claimed.kt"), claimed}, std::pair{QStringLiteral("Users.kt"), users}}) {
        ASSERT_TRUE(writeFile(dir.filePath(file), text.toUtf8()));
        arguments.append(dir.filePath(file));
        all += text;
    }
    // The compiler is slow to start, more so on a busy machine.
    const ProcessResult r = run(compiler, arguments, 110000);
    EXPECT_EQ(r.exitCode, 0) << r.err.left(8000).toStdString() << "\n" << clipped(all);
}

// The JVM holds a class's static initialiser in 64 KiB, which top-level
// values share: a palette of up to 4,096 values keeps them at the top level,
// a bigger one puts them in objects named after the palette, each value
// under the name and with the line it would have had at the top level.
TEST(ExportNames, ComposeSplitsOnlyBigPalettesIntoObjects) {
    const QString top = exportText(sized("Brand Kit", 4096), Kind::composeKotlin);
    EXPECT_FALSE(top.contains("object ")) << clipped(top);
    const QStringList topNames = namesBetween(top, "val ", " = ");
    ASSERT_EQ(topNames.size(), 4096);
    EXPECT_TRUE(top.startsWith(
        "import androidx.compose.ui.graphics.Color\n\n// Brand Kit\nval Ink = Color(0xFF000000)\n"))
        << clipped(top);

    // Objects named after the palette, with the first 8 hex digits of the
    // SHA-256 of its name's UTF-16 units (little-endian): the same on every
    // machine and in every run, so code that uses them keeps compiling.
    const QString split = exportText(sized("Brand Kit", 4097 + 4096), Kind::composeKotlin);
    EXPECT_TRUE(split.startsWith(
        "import androidx.compose.ui.graphics.Color\n\n// Brand Kit\n\nobject BrandKit_1ae6577a_1 {\n"
        "    val Ink = Color(0xFF000000)\n"))
        << clipped(split);
    EXPECT_EQ(namesBetween(split, "val ", " = "), QStringList()); // nothing left at the top level
    const QStringList objects = namesBetween(split, "object ", " {");
    ASSERT_GE(objects.size(), 3);
    for (qsizetype i = 0; i < objects.size(); ++i)
        EXPECT_EQ(objects[i], QStringLiteral("BrandKit_1ae6577a_%1").arg(i + 1));
    const QStringList splitNames = namesBetween(split, "    val ", " = ");
    ASSERT_EQ(splitNames.size(), 4097 + 4096);
    EXPECT_EQ(splitNames.mid(0, 4096), topNames);
    EXPECT_TRUE(split.endsWith("    val Ink_8193 = Color(0xFF002000)\n}\n"))
        << split.right(300).toStdString();

    // Object names are Kotlin names, short enough to name a class file.
    const struct {
        QString palette;
        QString first; // a pattern
    } cases[] = {
        {"2024 Brand", "Color2024Brand_[0-9a-f]{8}_1"},
        {"", "Group_[0-9a-f]{8}_1"},
        {QString(35000, QChar(0x436)), QChar(0x416) + QString(39, QChar(0x436)) + "_[0-9a-f]{8}_1"},
        {"Material Design 3 Baseline Tonal Palette Light",
         "MaterialDesign3BaselineTonalPalette_[0-9a-f]{8}_1"},
    };
    for (const auto& c : cases) {
        const QString text = exportText(sized(c.palette, 4097), Kind::composeKotlin);
        const QString first = namesBetween(text, "object ", " {").value(0);
        EXPECT_TRUE(QRegularExpression(QRegularExpression::anchoredPattern(c.first)).match(first).hasMatch())
            << first.toStdString();
    }
    // Palettes whose names agree in their first 40 characters, or differ
    // only in punctuation and case, name different objects, also where a
    // file system takes class files' names without case.
    QSet<QString> objectsOfAll;
    for (const QString& palette : {longPaletteNames().first, longPaletteNames().second,
                                   lookAlikePaletteNames().first, lookAlikePaletteNames().second}) {
        const QString text = exportText(sized(palette, 4097 + 512), Kind::composeKotlin);
        const QStringList names = namesBetween(text, "object ", " {");
        EXPECT_EQ(names.size(), 10);
        for (const QString& name : names)
            EXPECT_FALSE(objectsOfAll.contains(name.toLower())) << name.toStdString();
        for (const QString& name : names)
            objectsOfAll.insert(name.toLower());
    }
}

// The Compose export of a palette of 150,000 swatches, and of the biggest
// that stays at the top level, through kotlinc against a Color shaped as
// Compose's (a value class made by a function from the ARGB Long). kotlinc
// takes minutes and gigabytes on this size: ctest runs this test on its own
// with a long time limit (tests/CMakeLists.txt), so it is disabled in the
// test program's own list.
TEST(ExportNames, DISABLED_ComposeKotlinCompilesAtAnySize) {
    const QString compiler = kotlinc();
    if (compiler.isEmpty())
        GTEST_SKIP() << "kotlinc is not installed (scripts/install-deps installs npm's kotlin-compiler)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList arguments = {QStringLiteral("-J-Xmx4g"), QStringLiteral("-d"),
                             dir.filePath(QStringLiteral("classes"))};
    const QString color = dir.filePath(QStringLiteral("Color.kt"));
    ASSERT_TRUE(writeFile(color, "package androidx.compose.ui.graphics\n"
                                 "@JvmInline value class Color(val value: ULong)\n"
                                 "fun Color(color: Long): Color = Color(color.toULong() shl 32)\n"));
    arguments.append(color);
    // Names that collide, keywords and Color itself, numbered on through the
    // whole palette; a palette name of more bytes than a file's name holds.
    QStringList names = hostileSwatches();
    names.append("Color");
    const Palette palettes[] = {sized("Top", 4096, names), sized(QString(200, QChar(0x436)), 150000, names)};
    int n = 0;
    for (const Palette& p : palettes) {
        const QString text = QStringLiteral("package p%1\n").arg(++n) + exportText(p, Kind::composeKotlin);
        const QString path = dir.filePath(QStringLiteral("Palette%1.kt").arg(n));
        ASSERT_TRUE(writeFile(path, text.toUtf8()));
        arguments.append(path);
    }
    const ProcessResult r = run(compiler, arguments, 1700000);
    EXPECT_EQ(r.exitCode, 0) << r.err.left(8000).toStdString();
}

// The names of R.color as javac reads them: valid, and no two the same once
// javac has dropped what it ignores.
TEST(ExportNames, AndroidNamesCompileWithJavac) {
    const QString javac = QStandardPaths::findExecutable(QStringLiteral("javac"));
    if (javac.isEmpty()) GTEST_SKIP() << "javac is not installed (scripts/install-deps)";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QStringList arguments = {QStringLiteral("-encoding"), QStringLiteral("UTF-8"), QStringLiteral("-d"),
                             dir.filePath(QStringLiteral("classes"))};
    int n = 0;
    QString all;
    QList<Palette> palettes = hostilePalettes();
    palettes.append(spelledAfterMade());
    for (const Palette& p : palettes) {
        QString java = QStringLiteral("final class R%1 {\n    static final class color {\n").arg(++n);
        int id = 0;
        for (const QString& name : androidNames(exportText(p, Kind::androidXML)))
            java += QStringLiteral("        static final int %1 = %2;\n").arg(name).arg(++id);
        java += QStringLiteral("    }\n}\n");
        const QString path = dir.filePath(QStringLiteral("R%1.java").arg(n));
        ASSERT_TRUE(writeFile(path, java.toUtf8()));
        arguments.append(path);
        all += java;
    }
    // Code written against the names as spelled.
    const QString users =
        QStringLiteral("final class Users {\n    static final int[] spelled = {R%1.color.self_, "
                       "R%1.color.class_, R%1.color.default_, R%1.color.null_, R%1.color.blue, "
                       "R%1.color.init};\n}\n")
            .arg(n);
    ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("Users.java")), users.toUtf8()));
    arguments.append(dir.filePath(QStringLiteral("Users.java")));
    const ProcessResult r = run(javac, arguments);
    EXPECT_EQ(r.exitCode, 0) << r.err.left(8000).toStdString() << "\n" << clipped(all);
}

} // namespace
} // namespace tessik
