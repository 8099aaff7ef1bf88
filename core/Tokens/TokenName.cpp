/*
 * Turns a swatch's name and palette path into a token identifier, and writes an identifier in the
 * style chosen for copying. match goes through the swatches in the order given and calls
 * identifier on the close ones; identifier decides which text counts and hands it to slug, which
 * alone fixes the alphabet of the result. render adds only a prefix or wrapper and does not run
 * slug itself.
 */
#include "Tokens/TokenName.h"
#include "RawValue.h"

namespace tessik {

QString toRawValue(TokenCopyStyle style) {
    switch (style) {
    case TokenCopyStyle::name:
        return QStringLiteral("name");
    case TokenCopyStyle::cssVar:
        return QStringLiteral("cssVar");
    case TokenCopyStyle::scssVar:
        return QStringLiteral("scssVar");
    case TokenCopyStyle::tailwind:
        return QStringLiteral("tailwind");
    }
    return {};
}

std::optional<TokenCopyStyle> tokenCopyStyleFromRawValue(const QString& raw) {
    return caseWithRawValue(allTokenCopyStyles(), raw);
}

// tokenCopyStyleFromRawValue looks only through this list, so a new style must be added here, with
// the array size raised, or its raw value will not read back.
const std::array<TokenCopyStyle, 4>& allTokenCopyStyles() {
    static const std::array<TokenCopyStyle, 4> all{TokenCopyStyle::name, TokenCopyStyle::cssVar,
                                                   TokenCopyStyle::scssVar, TokenCopyStyle::tailwind};
    return all;
}

QString displayName(TokenCopyStyle style) {
    switch (style) {
    case TokenCopyStyle::name:
        return QStringLiteral("Name");
    case TokenCopyStyle::cssVar:
        return QStringLiteral("CSS variable");
    case TokenCopyStyle::scssVar:
        return QStringLiteral("SCSS variable");
    case TokenCopyStyle::tailwind:
        return QStringLiteral("Tailwind class");
    }
    return {};
}

QString render(TokenCopyStyle style, const QString& name) {
    switch (style) {
    case TokenCopyStyle::name:
        return name;
    case TokenCopyStyle::cssVar:
        return QStringLiteral("var(--") + name + QLatin1Char(')');
    case TokenCopyStyle::scssVar:
        return QLatin1Char('$') + name;
    case TokenCopyStyle::tailwind:
        return QStringLiteral("bg-") + name;
    }
    return name;
}

QString example(TokenCopyStyle style) {
    return render(style, QStringLiteral("blue-500"));
}

namespace TokenName {

namespace {

bool isASCIIAlphanumeric(char32_t cp) {
    return (cp >= U'a' && cp <= U'z') || (cp >= U'A' && cp <= U'Z') || (cp >= U'0' && cp <= U'9');
}

// White space other than line breaks: the space separators and the tab.
bool isTrimmable(char32_t cp) {
    // The category also takes in the no-break space; a line feed is a control character and stays.
    return cp == U'\t' || QChar::category(cp) == QChar::Separator_Space;
}

QString trimmed(const QString& text) {
    const QList<uint> cps = text.toUcs4();
    qsizetype begin = 0;
    qsizetype end = cps.size();
    while (begin < end && isTrimmable(cps[begin]))
        ++begin;
    while (end > begin && isTrimmable(cps[end - 1]))
        --end;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()) + begin, end - begin);
}

} // namespace

std::optional<QString> slug(const QString& text) {
    QString out;
    // Starting as if after a separator keeps a leading one from writing "-".
    bool afterSeparator = true;
    // Walk code points, not UTF-16 units: a character outside the BMP is one
    // separator, not two.
    for (const char32_t cp : text.toLower().toUcs4()) {
        if (isASCIIAlphanumeric(cp)) {
            out.append(QChar(static_cast<char16_t>(cp)));
            afterSeparator = false;
        } else {
            // Only the first character of a run writes "-": "Blue / 500!" becomes "blue-500-"
            // here, and the loop below takes off the last one.
            if (!afterSeparator) out.append(QLatin1Char('-'));
            afterSeparator = true;
        }
    }
    while (out.endsWith(QLatin1Char('-')))
        out.chop(1);
    if (out.isEmpty()) return std::nullopt;
    return out;
}

std::optional<QString> identifier(const std::optional<QString>& swatchName, const QStringList& path) {
    if (!swatchName) return std::nullopt;
    const QString name = trimmed(*swatchName);
    if (name.isEmpty()) return std::nullopt;
    if (name.startsWith(QLatin1String("--"))) return slug(name.mid(2));
    // A name with "." or "/" carries its own path, so the palette path is left out. The name "."
    // gives no pieces, and slug then returns nothing.
    if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('/'))) {
        QStringList pieces;
        QString current;
        for (const QChar c : name) {
            if (c == u'.' || c == u'/') {
                if (!current.isEmpty()) pieces.append(current);
                current.clear();
            } else {
                current.append(c);
            }
        }
        if (!current.isEmpty()) pieces.append(current);
        return slug(pieces.join(QLatin1Char('-')));
    }
    // The top-level palette is dropped here and reported by match as the set: path Brand, Blue
    // with name 500 gives blue-500. An empty path leaves the name alone.
    QStringList parts = path.mid(1);
    parts.append(name);
    return slug(parts.join(QLatin1Char('-')));
}

std::optional<Match> match(const QList<SwatchMatch>& matches) {
    for (const SwatchMatch& m : matches) {
        if (!m.isClose()) continue;
        // A close swatch that gives no identifier is passed over, and the next close one is tried.
        if (auto token = identifier(m.swatch.name, m.path))
            return Match{*token, m.path.isEmpty() ? QString() : m.path.first(), m.deltaE};
    }
    return std::nullopt;
}

} // namespace TokenName
} // namespace tessik
