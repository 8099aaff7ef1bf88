#include "Palettes/ExportNames.h"
#include "Palettes/ValidUnicode.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <array>
#include <utility>

namespace tessik::ExportNames {

namespace {

bool startsWithNumber(const QString& s) {
    const QList<uint> cps = s.toUcs4();
    return !cps.isEmpty() && QChar::isNumber(cps.first());
}

// A name that would begin with a digit is put under the top-level palette's
// prefix, as the slug list already does for the top-level swatches; when that
// prefix begins with a digit too, under "color", the prefix of unnamed swatches.
QString withLeadingLetter(const QString& slug, const QString& palettePrefix) {
    if (!startsWithNumber(slug)) return slug;
    if (!palettePrefix.isEmpty() && !startsWithNumber(palettePrefix)) return palettePrefix + u'-' + slug;
    return QStringLiteral("color-") + slug;
}

QString upperFirst(const QString& piece) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, piece);
    const qsizetype end = finder.toNextBoundary();
    if (end <= 0) return piece;
    return piece.left(end).toUpper() + piece.mid(end);
}

bool isLetter(uint c) {
    return QChar::isLetter(char32_t(c));
}

bool isMark(uint c) {
    switch (QChar::category(char32_t(c))) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

bool isAsciiLetter(uint c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool isAsciiDigit(uint c) {
    return c >= '0' && c <= '9';
}

bool isUpperLetter(uint c) {
    const QChar::Category category = QChar::category(char32_t(c));
    return category == QChar::Letter_Uppercase || category == QChar::Letter_Titlecase;
}
bool isLowerLetter(uint c) {
    return QChar::category(char32_t(c)) == QChar::Letter_Lowercase;
}

// --- Identifier characters of each language --------------------------------

// Swift: identifier-head and identifier-character of the language reference's
// lexical structure.
constexpr std::array<std::pair<uint, uint>, 47> swiftHeadRanges = {{
    {0x00A8, 0x00A8},   {0x00AA, 0x00AA},   {0x00AD, 0x00AD},   {0x00AF, 0x00AF},   {0x00B2, 0x00B5},
    {0x00B7, 0x00BA},   {0x00BC, 0x00BE},   {0x00C0, 0x00D6},   {0x00D8, 0x00F6},   {0x00F8, 0x00FF},
    {0x0100, 0x02FF},   {0x0370, 0x167F},   {0x1681, 0x180D},   {0x180F, 0x1DBF},   {0x1E00, 0x1FFF},
    {0x200B, 0x200D},   {0x202A, 0x202E},   {0x203F, 0x2040},   {0x2054, 0x2054},   {0x2060, 0x206F},
    {0x2070, 0x20CF},   {0x2100, 0x218F},   {0x2460, 0x24FF},   {0x2776, 0x2793},   {0x2C00, 0x2DFF},
    {0x2E80, 0x2FFF},   {0x3004, 0x3007},   {0x3021, 0x302F},   {0x3031, 0x303F},   {0x3040, 0xD7FF},
    {0xF900, 0xFD3D},   {0xFD40, 0xFDCF},   {0xFDF0, 0xFE1F},   {0xFE30, 0xFE44},   {0xFE47, 0xFFFD},
    {0x10000, 0x1FFFD}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD}, {0x40000, 0x4FFFD}, {0x50000, 0x5FFFD},
    {0x60000, 0x6FFFD}, {0x70000, 0x7FFFD}, {0x80000, 0x8FFFD}, {0x90000, 0x9FFFD}, {0xA0000, 0xAFFFD},
    {0xB0000, 0xBFFFD}, {0xC0000, 0xCFFFD},
}};

bool inRanges(uint c, const auto& ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const auto& r) { return c >= r.first && c <= r.second; });
}

bool swiftHead(uint c) {
    if (c < 0x80) return isAsciiLetter(c) || c == '_';
    return inRanges(c, swiftHeadRanges) || (c >= 0xD0000 && c <= 0xDFFFD) || (c >= 0xE0000 && c <= 0xEFFFD);
}

bool swiftPart(uint c) {
    constexpr std::array<std::pair<uint, uint>, 4> combining = {
        {{0x0300, 0x036F}, {0x1DC0, 0x1DFF}, {0x20D0, 0x20FF}, {0xFE20, 0xFE2F}}};
    return swiftHead(c) || isAsciiDigit(c) || inRanges(c, combining);
}

// Kotlin, as its compiler reads names: a letter (Lu, Ll, Lt, Lm, Lo) or "_",
// then also a decimal digit (Nd). Letter numbers such as "Ⅻ" are refused
// outside backquotes, and so are combining marks.
bool kotlinStart(uint c) {
    return c == '_' || isLetter(c);
}

bool kotlinPart(uint c) {
    return kotlinStart(c) || QChar::category(char32_t(c)) == QChar::Number_DecimalDigit;
}

// Java (the fields of R.color): Character.isJavaIdentifierStart / isJavaIdentifierPart,
// less the characters Java ignores in a name (isIdentifierIgnorable: format
// characters such as the zero-width joiners, and controls). javac reads "a‍b"
// as "ab", so such characters are left out before names are made unique.
bool javaStart(uint c) {
    switch (QChar::category(char32_t(c))) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Number_Letter:
    case QChar::Symbol_Currency:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return false;
    }
}

bool javaPart(uint c) {
    switch (QChar::category(char32_t(c))) {
    case QChar::Number_DecimalDigit:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
        return true;
    default:
        return javaStart(c);
    }
}

struct Rules {
    bool (*start)(uint);
    bool (*part)(uint);
    bool quotesMarks; // Kotlin: a backquoted name may hold combining marks
    // The compilers read names with the Unicode tables of their own release,
    // older than Qt's: a letter assigned later is no letter to them. Swift
    // names by code point ranges, which hold every version.
    QChar::UnicodeVersion newest;
};

Rules rulesOf(Language language) {
    switch (language) {
    case Language::swift:
        return {swiftHead, swiftPart, false, QChar::currentUnicodeVersion()};
    // kotlinc 2.4 refuses the letters and digits of Unicode 13 (Yezidi, CJK
    // extension G) and later.
    case Language::kotlin:
        return {kotlinStart, kotlinPart, true, QChar::Unicode_12_1};
    // javac 17 refuses those of Unicode 14 (Vithkuqi, Toto) and later.
    default:
        return {javaStart, javaPart, false, QChar::Unicode_13_0};
    }
}

// Unassigned code points have no version; they are no letter to Qt either.
bool knownTo(const Rules& rules, uint c) {
    return QChar::unicodeVersion(char32_t(c)) <= rules.newest;
}
bool startsName(const Rules& rules, uint c) {
    return knownTo(rules, c) && rules.start(c);
}
bool continuesName(const Rules& rules, uint c) {
    return knownTo(rules, c) && rules.part(c);
}

bool isLegal(const QList<uint>& cps, const Rules& rules, bool atStart) {
    for (qsizetype i = 0; i < cps.size(); ++i)
        if (!((atStart && i == 0) ? startsName(rules, cps[i]) : continuesName(rules, cps[i]))) return false;
    return !cps.isEmpty();
}

QString fromCodePoint(uint c) {
    const char32_t scalar = c;
    return QString::fromUcs4(&scalar, 1);
}

QString codePointName(uint c) {
    return u'u' + QString::number(c, 16).rightJustified(4, u'0');
}

// Keeps what the language accepts and mends only the rest. Combining marks,
// joiners and emoji modifiers never begin a slug's character, so they are
// left out (Kotlin keeps marks inside backquotes); a letter or number the
// language refuses, or one newer than its compiler, becomes its compatibility
// form ("²" -> "2") when that is accepted, else "u" and its code point.
QString legalize(const QString& name, const Rules& rules, bool* quoted) {
    if (isLegal(name.toUcs4(), rules, true)) return name;
    // Composed, a letter and its accents are usually one accepted letter.
    const QString text = rules.quotesMarks ? name.normalized(QString::NormalizationForm_C) : name;
    QString out;
    for (uint c : text.toUcs4()) {
        const bool first = out.isEmpty();
        if (first ? startsName(rules, c) : continuesName(rules, c)) {
            out += fromCodePoint(c);
        } else if (!QChar::isLetterOrNumber(char32_t(c))) {
            if (rules.quotesMarks && !first && isMark(c)) {
                out += fromCodePoint(c);
                *quoted = true;
            }
        } else {
            const QString compat = fromCodePoint(c).normalized(QString::NormalizationForm_KD);
            out += isLegal(compat.toUcs4(), rules, first) ? compat : codePointName(c);
        }
    }
    return out.isEmpty() ? QStringLiteral("color") : out;
}

// Whether the user wrote the name as an identifier the language takes as it
// is: letters, digits and marks it accepts and "_", beginning with a letter
// or "_" (a name that begins with a number goes under the palette's prefix,
// also where the language would take it) and holding a letter or digit.
// Spaces, punctuation and joiners, which the eye does not tell apart or the
// compilers read otherwise, make a name no identifier.
bool spelledAsIdentifier(const QString& name, const Rules& rules) {
    const QList<uint> cps = name.toUcs4();
    if (cps.isEmpty() || !(cps.first() == '_' || isLetter(cps.first()))) return false;
    bool letterOrDigit = false;
    for (qsizetype i = 0; i < cps.size(); ++i) {
        const uint c = cps[i];
        if (QChar::isLetterOrNumber(char32_t(c)))
            letterOrDigit = true;
        else if (c != '_' && !isMark(c))
            return false;
        if (!(i == 0 ? startsName(rules, c) : continuesName(rules, c))) return false;
    }
    return letterOrDigit;
}

// Swift's and Android's style for a name the user spelled: its leading
// capitals in lower case, but for the last before a lower-case letter
// ("URLBlue": urlBlue); a name without lower-case letters in lower case
// whole ("RED_2": red_2).
QString lowerLead(const QString& name) {
    const QList<uint> cps = name.toUcs4();
    if (std::none_of(cps.begin(), cps.end(), isLowerLetter)) return name.toLower();
    qsizetype run = 0;
    while (run < cps.size() && isUpperLetter(cps[run]))
        ++run;
    const qsizetype lowered = run > 1 && isLowerLetter(cps[run]) ? run - 1 : run;
    QString out;
    for (qsizetype i = 0; i < cps.size(); ++i)
        out += i < lowered ? fromCodePoint(cps[i]).toLower() : fromCodePoint(cps[i]);
    return out;
}

// A JVM class file holds every name as a constant of at most 65,535 bytes
// of modified UTF-8 (a character outside the BMP takes six, as two
// surrogates of three): kotlinc aborts the whole compile on a longer one,
// javac refuses the field. The cap leaves room for what goes around a name
// afterwards: "get", the mangled suffix of a value-class getter, "$annotations",
// a number that makes it unique, the "_" of a reserved word.
constexpr qsizetype jvmNameBytes = 65535 - 255;

int modifiedUtf8Bytes(char16_t unit) {
    if (unit == 0) return 2;
    return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
}

QString withinJvmLimit(const QString& name) {
    qsizetype bytes = 0;
    for (qsizetype i = 0; i < name.size(); ++i) {
        bytes += modifiedUtf8Bytes(name[i].unicode());
        if (bytes > jvmNameBytes) return ValidUnicode::cut(name, i);
    }
    return name;
}

// Top-level Kotlin values compile to JVM getters named "get" and the name
// with its first letter upper-cased when it is ASCII ("is" and a letter
// that is not lower case stays itself): u10e80 and U10e80 are both
// getU10e80, which the compiler refuses as a clash.
QString jvmGetter(const QString& name) {
    if (name.startsWith(QLatin1String("is")) && name.size() > 2 && !(name[2] >= u'a' && name[2] <= u'z'))
        return name;
    if (!name.isEmpty() && name[0] >= u'a' && name[0] <= u'z')
        return QStringLiteral("get") + name[0].toUpper() + name.mid(1);
    return QStringLiteral("get") + name;
}

// --- Reserved words --------------------------------------------------------

// Swift's reserved words (declarations, statements, expressions and types).
// Written in backquotes they are ordinary names, except those that stay
// special as members (self, init, …): those get a trailing "_" instead.
const QSet<QString>& swiftKeywords() {
    // clang-format off
    static const QSet<QString> words = {
        // declarations
        "associatedtype", "borrowing", "class", "consuming", "deinit", "enum", "extension", "fileprivate", "func",
        "import", "init", "inout", "internal", "let", "nonisolated", "open", "operator", "private",
        "precedencegroup", "protocol", "public", "rethrows", "static", "struct", "subscript", "typealias", "var",
        // statements
        "break", "case", "catch", "continue", "default", "defer", "do", "else", "fallthrough", "for", "guard", "if",
        "in", "repeat", "return", "throw", "switch", "where", "while",
        // expressions and types, patterns
        "Any", "as", "await", "false", "is", "nil", "self", "Self", "super", "throws", "true", "try", "_"};
    // clang-format on
    return words;
}

bool swiftNeedsSuffix(const QString& name) {
    static const QSet<QString> words = {"self",      "Self", "init",     "deinit",
                                        "subscript", "Type", "Protocol", "_"};
    return words.contains(name);
}

// Java's keywords and literals: a resource named like one gives no R.color field.
const QSet<QString>& javaReservedWords() {
    static const QSet<QString> words = {
        "abstract", "assert",       "boolean",  "break",     "byte",   "case",      "catch",    "char",
        "class",    "const",        "continue", "default",   "do",     "double",    "else",     "enum",
        "extends",  "final",        "finally",  "float",     "for",    "goto",      "if",       "implements",
        "import",   "instanceof",   "int",      "interface", "long",   "native",    "new",      "package",
        "private",  "protected",    "public",   "return",    "short",  "static",    "strictfp", "super",
        "switch",   "synchronized", "this",     "throw",     "throws", "transient", "try",      "void",
        "volatile", "while",        "_",        "true",      "false",  "null"};
    return words;
}

// --- Tailwind --------------------------------------------------------------

// Utility classes are matched in ASCII: accents are dropped from their
// letters (café -> cafe), compatibility forms are used ("ﬁ" -> fi), and any
// other letter or number is written as "u" and its code point ("½" -> u00bd).
QString asciiSlug(const QString& slug) {
    QString out;
    for (uint c : slug.toUcs4()) {
        if (c < 0x80) {
            if (isAsciiLetter(c) || isAsciiDigit(c) || c == '-') out += QChar(c).toLower();
            continue;
        }
        if (!QChar::isLetterOrNumber(char32_t(c))) continue; // a mark or joiner of the letter before it
        QString ascii;
        bool plain = true;
        for (uint d : fromCodePoint(c).normalized(QString::NormalizationForm_KD).toUcs4()) {
            if (isMark(d)) continue;
            plain = plain && d < 0x80 && (isAsciiLetter(d) || isAsciiDigit(d));
            ascii += QChar(d).toLower();
        }
        out += plain && !ascii.isEmpty() ? ascii : codePointName(c);
    }
    const QString joined = out.split(u'-', Qt::SkipEmptyParts).join(u'-');
    return joined.isEmpty() ? QStringLiteral("group") : joined;
}

// Tailwind's own colour keywords and the CSS-wide ones: with a theme key of
// that name, bg-transparent and the like stay Tailwind's keyword utilities
// and the colour gets none.
bool isTailwindKeyword(const QString& key) {
    static const QSet<QString> words = {"inherit", "current", "transparent", "initial",
                                        "unset",   "revert",  "revert-layer"};
    return words.contains(key);
}

// The values Tailwind's own utilities take after the root of a colour
// utility: with --color-base in the theme, text-base becomes a colour and
// loses its font size; with --color-x, border-x and divide-x give a colour
// besides their width. Derived from tailwindcss 4.3.5 with its default theme:
// the colour roots are the functional utilities whose ROOT-red-500 uses
// var(--color-red-500); every class of its class list, and every static
// utility, that is such a root, "-" and a value is a candidate, and the value
// is kept when, without our theme, that class does something else than use
// var(--color-VALUE) (tests/data/export/tailwind_own_utilities.cjs lists the
// candidates). Bare numbers (border-2, outline-4) are left out: no key of ours
// is a number alone.
bool isTailwindUtilityValue(const QString& key) {
    // clang-format off
    static const QSet<QString> words = {
        // bg- positions, sizes, repeats, clips, origins, attachments, blends, gradients
        "auto", "bottom", "bottom-left", "bottom-right", "center", "contain", "cover", "fixed", "left",
        "left-bottom", "left-top", "local", "right", "right-bottom", "right-top", "scroll", "top", "top-left",
        "top-right", "no-repeat", "repeat", "repeat-round", "repeat-space", "repeat-x", "repeat-y", "none",
        "clip-border", "clip-content", "clip-padding", "clip-text", "origin-border", "origin-content",
        "origin-padding", "blend-color", "blend-color-burn", "blend-color-dodge", "blend-darken",
        "blend-difference", "blend-exclusion", "blend-hard-light", "blend-hue", "blend-lighten",
        "blend-luminosity", "blend-multiply", "blend-normal", "blend-overlay", "blend-saturation",
        "blend-screen", "blend-soft-light", "conic", "radial", "gradient-to-t", "gradient-to-tr",
        "gradient-to-r", "gradient-to-br", "gradient-to-b", "gradient-to-bl", "gradient-to-l",
        "gradient-to-tl",
        // border- and divide- sides and styles, box-decoration
        "x", "y", "s", "e", "bs", "be", "t", "r", "b", "l", "solid", "dashed", "dotted", "double", "hidden",
        "collapse", "separate", "slice", "clone",
        // text- sizes, alignment, wrapping and overflow; shadow- sizes
        "2xs", "xs", "sm", "base", "md", "lg", "xl", "2xl", "3xl", "4xl", "5xl", "6xl", "7xl", "8xl", "9xl",
        "start", "end", "justify", "balance", "pretty", "wrap", "nowrap", "clip", "ellipsis", "inner",
        // decoration-, ring- and inset-shadow
        "wavy", "from-font", "inset"};
    // clang-format on
    return words.contains(key);
}

// Pieces that make another utility of a colour root (border-x, ring-offset,
// text-shadow, bg-linear, border-spacing, bg-size, bg-position) and take a
// value of their own after it: with --color-x-2 in the theme, border-x-2 would
// read as a border colour. Derived from the same version: the functional
// utilities named like a colour root, "-" and more.
bool startsWithUtilityRoot(const QString& key) {
    static const QSet<QString> roots = {"x",      "y",     "s",      "e",       "bs",     "be",
                                        "t",      "r",     "b",      "l",       "offset", "shadow",
                                        "linear", "conic", "radial", "spacing", "size",   "position"};
    const qsizetype dash = key.indexOf(u'-');
    return dash > 0 && roots.contains(key.left(dash));
}

bool isTailwindsOwn(const QString& key) {
    return isTailwindKeyword(key) || isTailwindUtilityValue(key) || startsWithUtilityRoot(key);
}

// Such a key goes under the top-level palette's prefix, as a name that would
// begin with a digit does elsewhere; when the prefix would make it Tailwind's
// again ("x" then "2" gives x-2), under "color", which no utility takes.
QString tailwindKey(const QString& slug, const QString& palettePrefix) {
    const QString key = asciiSlug(slug);
    if (!isTailwindsOwn(key)) return key;
    const QString prefixed = asciiSlug(palettePrefix) + u'-' + key;
    return isTailwindsOwn(prefixed) ? QStringLiteral("color-") + key : prefixed;
}

} // namespace

QString camel(const QString& slug) {
    const QStringList pieces = slug.split(u'-', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return QStringLiteral("color");
    QString result = pieces.first();
    for (qsizetype i = 1; i < pieces.size(); ++i)
        result += upperFirst(pieces[i]);
    return result;
}

QString pascal(const QString& slug) {
    QString result;
    for (const QString& piece : slug.split(u'-', Qt::SkipEmptyParts))
        result += upperFirst(piece);
    return result;
}

namespace {

// Gives every name its place: the names of rank 0 claim theirs first, then
// those of rank 1, and so on, each rank in the list's order; a name already
// claimed gets the separator and the next number whose name is neither taken
// nor one the list's own entries make. `escape` gives the name as written
// (a reserved word's escape), for the name itself and for each numbered
// form, so a name is made valid before it is made unique and an escape never
// writes a name twice. Names clash when their keys are equal.
template <typename Escape, typename Key>
QStringList claim(const QStringList& names, const QList<int>& ranks, QChar separator, Escape escape,
                  Key key) {
    QStringList out(names.size());
    QList<QString> keys(names.size());
    QSet<QString> own;
    for (qsizetype i = 0; i < names.size(); ++i) {
        out[i] = escape(i, names[i]);
        keys[i] = key(out[i]);
        own.insert(keys[i]);
    }
    QList<qsizetype> order(names.size());
    for (qsizetype i = 0; i < order.size(); ++i)
        order[i] = i;
    if (!ranks.isEmpty())
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return ranks[a] < ranks[b]; });
    // Where the numbering of a name goes on from, so many repeats of one
    // name do not try every number again.
    QHash<QString, int> next;
    QSet<QString> used;
    for (qsizetype i : order) {
        if (!used.contains(keys[i])) {
            used.insert(keys[i]);
            continue;
        }
        int& n = next[names[i]];
        n = std::max(n, 2);
        for (;; ++n) {
            const QString numbered = escape(i, names[i] + separator + QString::number(n));
            const QString numberedKey = key(numbered);
            if (own.contains(numberedKey) || used.contains(numberedKey)) continue;
            out[i] = numbered;
            used.insert(numberedKey);
            ++n;
            break;
        }
    }
    return out;
}

} // namespace

QStringList unique(const QStringList& names, QChar separator, QString (*clashKey)(const QString&),
                   const QList<int>& ranks) {
    return claim(
        names, ranks, separator, [](qsizetype, const QString& name) { return name; },
        [clashKey](const QString& name) { return clashKey ? clashKey(name) : name; });
}

namespace {

// The entry's name in the language, before repeats are numbered.
QString bareName(const Entry& entry, const QString& palettePrefix, Language language, bool* quoted) {
    switch (language) {
    case Language::scss:
        return withLeadingLetter(entry.slug, palettePrefix);
    case Language::tailwind:
        return tailwindKey(entry.slug, palettePrefix);
    default:
        break;
    }
    const Rules rules = rulesOf(language);
    // The sub-palettes' part, made as every name's is, before the name the
    // user spelled; else the whole name from the slug.
    const bool spelled = spelledAsIdentifier(entry.own, rules);
    const QString path =
        spelled && !entry.path.isEmpty() ? withLeadingLetter(entry.path, palettePrefix) : QString();
    const QString& own = entry.own;
    switch (language) {
    case Language::swift:
        if (spelled)
            return legalize(path.isEmpty() ? lowerLead(own) : camel(path) + upperFirst(own), rules, quoted);
        return legalize(camel(withLeadingLetter(entry.slug, palettePrefix)), rules, quoted);
    case Language::kotlin:
        if (spelled) return withinJvmLimit(legalize(pascal(path) + upperFirst(own), rules, quoted));
        return withinJvmLimit(legalize(pascal(withLeadingLetter(entry.slug, palettePrefix)), rules, quoted));
    default:
        if (spelled) {
            const QString under = path.isEmpty() ? QString() : QString(path).replace(u'-', u'_') + u'_';
            return withinJvmLimit(legalize(under + lowerLead(own), rules, quoted));
        }
        return withinJvmLimit(
            legalize(withLeadingLetter(entry.slug, palettePrefix).replace(u'-', u'_'), rules, quoted));
    }
}

} // namespace

namespace {

// A reserved word as the language's file writes it: Swift backquotes most
// and puts "_" after those that stay special as members (self, init, …);
// Java's keywords and literals take "_" in R.color; in Kotlin "Color", which
// the file imports from Compose, takes "_" (a value of that name shadows the
// class in the user's code), and a name holding marks is backquoted.
QString escaped(const QString& name, Language language, bool quoted) {
    switch (language) {
    case Language::swift:
        if (swiftNeedsSuffix(name)) return name + u'_';
        if (swiftKeywords().contains(name)) return u'`' + name + u'`';
        return name;
    case Language::android:
        return javaReservedWords().contains(name) ? name + u'_' : name;
    case Language::kotlin:
        if (name == QLatin1String("Color")) return name + u'_';
        return quoted ? u'`' + name + u'`' : name;
    default:
        return name;
    }
}

QString unquoted(const QString& name) {
    return name.size() > 2 && name.startsWith(u'`') && name.endsWith(u'`') ? name.mid(1, name.size() - 2)
                                                                           : name;
}

} // namespace

QStringList names(const QList<Entry>& entries, const QString& palettePrefix, Language language) {
    QStringList bare;
    bare.reserve(entries.size());
    QList<bool> quoted(entries.size(), false);
    for (qsizetype i = 0; i < entries.size(); ++i)
        bare.append(bareName(entries[i], palettePrefix, language, &quoted[i]));
    const bool css = language == Language::scss || language == Language::tailwind;
    // Who claims a name first: a swatch whose own name is exactly the
    // identifier written, then one the user spelled as an identifier (in the
    // file's case, under its sub-palettes), then names made from slugs. Code
    // written against the user's own spelling so always gets that swatch.
    const Rules rules = rulesOf(language);
    QList<int> ranks(entries.size(), 2);
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QString& own = entries[i].own;
        if (own.isEmpty()) continue;
        if (css)
            ranks[i] = own == bare[i] ? 0 : 2;
        else if (spelledAsIdentifier(own, rules))
            ranks[i] = own == escaped(bare[i], language, quoted[i]) ? 0 : 1;
    }
    const auto escape = [&](qsizetype i, const QString& name) { return escaped(name, language, quoted[i]); };
    if (language == Language::kotlin)
        return claim(bare, ranks, u'_', escape,
                     [](const QString& name) { return jvmGetter(unquoted(name)); });
    return claim(bare, ranks, css ? u'-' : u'_', escape, unquoted);
}

QStringList kotlinObjectNames(const QString& paletteSlug, const QString& paletteName, qsizetype count) {
    // 40 UTF-16 units stay within a file name's 255 bytes however the
    // language's rules write them (a refused letter becomes its short
    // compatibility form or "u" and its code point: 200 bytes at most), with
    // the hash, the number and ".class" after them.
    constexpr qsizetype kept = 40;
    const QString stem = ValidUnicode::cut(paletteSlug, kept);
    // The hash and number follow, so the name is never a word the file
    // reserves ("Color") and is not escaped as one.
    bool quoted = false;
    QString name = bareName(Entry{stem, {}, {}}, stem, Language::kotlin, &quoted);
    // The objects of exports that share a package must differ, and the slug
    // is the same for names that differ in case or punctuation ("Light!",
    // "(light)") or past what is kept: the hash of the whole name tells them
    // apart. Hashed as UTF-16 units, which also tell apart names that differ
    // only in a broken half, and the same on every machine and Qt version.
    QByteArray units;
    units.reserve(paletteName.size() * 2);
    for (QChar c : paletteName) {
        units.append(char(c.unicode() & 0xff));
        units.append(char(c.unicode() >> 8));
    }
    const QByteArray hash = QCryptographicHash::hash(units, QCryptographicHash::Sha256);
    // "_" before the number keeps the hash's last digit and the number apart to the eye.
    name += u'_' + QString::fromLatin1(hash.toHex().left(8)) + u'_';
    QStringList out;
    out.reserve(count);
    for (qsizetype i = 1; i <= count; ++i) {
        const QString numbered = name + QString::number(i);
        out.append(quoted ? u'`' + numbered + u'`' : numbered);
    }
    return out;
}

} // namespace tessik::ExportNames
