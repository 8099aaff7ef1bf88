/*
 * Turns the text of a stylesheet or a JSON token file into a list of named colours, and such a
 * list into a palette of swatches. importTokens picks the reader, by the kind asked for or by the
 * first character of the text, and the tokens it returns go to palette, which sorts them into
 * child palettes by the groups their names spell. The JSON reader can also fill a Notes with
 * counts of what it left out, which describe turns into sentences for a person to read. Nothing is
 * kept between calls except the constant list of kinds.
 */
#include "Tokens/TokenImporter.h"
#include "RawValue.h"

#include "Color/CSSColorParser.h"
#include "Palettes/NameBound.h"
#include "Tokens/CustomPropertyScan.h"

#include <QHash>
#include <QSet>
#include <QStringView>
#include <vector>

namespace tessik::TokenImporter {

// The enumerator has a trailing underscore because auto is a C++ keyword; the string goes without
// it.
QString toRawValue(Kind kind) {
    switch (kind) {
    case Kind::auto_:
        return QStringLiteral("auto");
    case Kind::css:
        return QStringLiteral("css");
    case Kind::tokensJSON:
        return QStringLiteral("tokensJSON");
    }
    return {};
}

// Only kinds listed in allKinds() are searched, so a new Kind needs an entry there as well as a
// case in toRawValue.
std::optional<Kind> kindFromRawValue(const QString& raw) {
    return caseWithRawValue(allKinds(), raw);
}

const std::array<Kind, 3>& allKinds() {
    static const std::array<Kind, 3> kinds = {Kind::auto_, Kind::css, Kind::tokensJSON};
    return kinds;
}

namespace {

// The first character that is not white space decides. Empty or blank text gives false, so the
// automatic kind reads it as CSS.
bool looksLikeJSON(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace()) continue;
        return c == u'{' || c == u'[';
    }
    return false;
}

// Each call makes a new id, so importing the same token twice gives two distinct swatches. The
// caller passes the time in, so that all swatches of one import share it.
Swatch swatchFor(const DesignToken& token, const QDateTime& now) {
    return Swatch(QUuid::createUuid(), token.color, token.name, QString(), now);
}

} // namespace

QList<DesignToken> parseCSS(const QString& text, const QString& set) {
    using namespace CustomPropertyScan;
    const std::vector<Declaration> found = declarations(text);

    QHash<QString, QString> table; // the last declared value of each name
    // values[i] is the trimmed value of found[i]; the loop below relies on the two staying in
    // step.
    std::vector<QString> values;
    values.reserve(found.size());
    for (const Declaration& d : found) {
        values.push_back(trimSpacesAndTabs(d.value).toString());
        table.insert(d.name, values.back());
    }

    // A value that refers to a declared name is that name's last value: it
    // is parsed once, however many declarations refer to it (one long value
    // read again for each took time growing with the square of the text).
    QHash<QString, std::optional<ColorValue>> referredColors;
    // A name's own token comes from its first declaration that parses, while a reference takes the
    // last declared value. With --a: red, --a: blue and --b: var(--a), the tokens are --a red and
    // --b blue.
    QList<DesignToken> tokens;
    QSet<QString> produced;
    for (std::size_t i = 0; i < found.size(); ++i) {
        // The first declaration of a name that parses wins.
        if (produced.contains(found[i].name)) continue;
        const QString& value = values[i];
        std::optional<ColorValue> color;
        std::optional<QString> referred;
        if (value.startsWith(QLatin1String("var("))) {
            // Drops the four characters of "var(" and the last one: "var(--brand)" has 12, so 7
            // are kept from position 4, "--brand". With a fallback, as in "var(--a, red)", what
            // remains is not just a name; unless the table holds it, the whole value goes to the
            // parser as written.
            const QStringView inner = trimSpacesAndTabs(QStringView(value).mid(4, value.size() - 5));
            if (inner.startsWith(QLatin1String("--"))) {
                // The table's keys have no leading dashes, so they are taken off here; the token's
                // name gets them back below.
                QString target = unescapedName(inner.mid(2));
                if (table.contains(target)) referred = std::move(target);
            }
        }
        if (referred) {
            // A failed parse is stored too, as an empty optional. Finding the entry therefore
            // means "already tried", not "is a colour", and a long value that is no colour is
            // still read only once.
            auto known = referredColors.constFind(*referred);
            if (known == referredColors.constEnd())
                known = referredColors.insert(*referred,
                                              CSSColorParser::parseStylesheetValue(table.value(*referred)));
            color = *known;
        } else {
            color = CSSColorParser::parseStylesheetValue(value);
        }
        // The name is not marked as produced here, so a later declaration of it still gets its
        // chance.
        if (!color) continue;
        produced.insert(found[i].name);
        tokens.append(DesignToken{QStringLiteral("--") + found[i].name, *color, set});
    }
    return tokens;
}

namespace {

// "A", "A and B", "A, B and C".
QString listed(const QStringList& names) {
    // An empty list gives an empty string and a single name stands alone; last() needs at least
    // one element.
    if (names.size() < 2) return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// "the mode Dark" or "the modes Dark and Dim".
QString modes(const QStringList& names) {
    return (names.size() == 1 ? QStringLiteral("the mode ") : QStringLiteral("the modes ")) + listed(names);
}

} // namespace

QString describe(const Notes& notes) {
    QStringList sentences;
    if (notes.leftOutDeeperThan)
        sentences.append(QStringLiteral("Groups nested deeper than %1 levels were left out.")
                             .arg(*notes.leftOutDeeperThan));
    // The depth note stays out of the sum because it holds a number of levels, not of tokens.
    const int total = notes.colourSpaceObjects + notes.referencesToColourSpace + notes.unresolvedReferences +
                      notes.unknownAliases + notes.repeatedVariables;
    if (total > 0) {
        QStringList why;
        if (notes.colourSpaceObjects == 1)
            why.append(QStringLiteral("1 written as a color-space object, which is not read"));
        else if (notes.colourSpaceObjects > 1)
            why.append(QStringLiteral("%1 written as color-space objects, which are not read")
                           .arg(notes.colourSpaceObjects));
        // This clause must follow the one on colour-space objects, since "it" and "them" point
        // back to it. One object and two references give "3 tokens were left out: 1 written as a
        // color-space object, which is not read, 2 with references to it."
        if (notes.referencesToColourSpace == 1)
            why.append(QStringLiteral("1 with a reference to ") + (notes.colourSpaceObjects == 1
                                                                       ? QStringLiteral("it")
                                                                       : QStringLiteral("one of them")));
        else if (notes.referencesToColourSpace > 1)
            why.append(QStringLiteral("%1 with references to ").arg(notes.referencesToColourSpace) +
                       (notes.colourSpaceObjects == 1 ? QStringLiteral("it") : QStringLiteral("them")));
        if (notes.unresolvedReferences == 1)
            why.append(QStringLiteral("1 with an unresolved reference"));
        else if (notes.unresolvedReferences > 1)
            why.append(QStringLiteral("%1 with unresolved references").arg(notes.unresolvedReferences));
        if (notes.unknownAliases == 1)
            why.append(QStringLiteral("1 with an alias to an unknown variable"));
        else if (notes.unknownAliases > 1)
            why.append(QStringLiteral("%1 with aliases to unknown variables").arg(notes.unknownAliases));
        if (notes.repeatedVariables == 1)
            why.append(QStringLiteral("1 variable named like an earlier one of its collection"));
        else if (notes.repeatedVariables > 1)
            why.append(QStringLiteral("%1 variables named like earlier ones of their collections")
                           .arg(notes.repeatedVariables));
        sentences.append((total == 1 ? QStringLiteral("1 token was left out: ")
                                     : QStringLiteral("%1 tokens were left out: ").arg(total)) +
                         why.join(QStringLiteral(", ")) + u'.');
    }
    for (const Notes::Modes& m : notes.modes) {
        // The sentence is built from its end to its start. For collection Theme with Light read
        // and Dark left out, it becomes "In Theme only the mode Light was read; the mode Dark was
        // left out."
        QString sentence = modes(m.leftOut) + (m.leftOut.size() == 1 ? QStringLiteral(" was left out.")
                                                                     : QStringLiteral(" were left out."));
        if (!m.read.isEmpty())
            sentence = QStringLiteral("only ") + modes(m.read) +
                       (m.read.size() == 1 ? QStringLiteral(" was read; ") : QStringLiteral(" were read; ")) +
                       sentence;
        // Without a collection the sentence starts with "only" or "the", so its first letter is
        // raised; otherwise "In" already opens it.
        if (m.collection.isEmpty())
            sentence[0] = sentence[0].toUpper();
        else
            sentence = QStringLiteral("In ") + m.collection + u' ' + sentence;
        sentences.append(sentence);
    }
    return sentences.join(u' ');
}

// Only the JSON reader receives `notes`; for CSS they stay as the caller left them.
QList<DesignToken> importTokens(const QString& text, const QString& setName, Kind kind, Notes* notes) {
    switch (kind) {
    case Kind::css:
        return parseCSS(text, setName);
    case Kind::tokensJSON:
        return parseTokensJSON(text, setName, notes);
    case Kind::auto_:
        return looksLikeJSON(text) ? parseTokensJSON(text, setName, notes) : parseCSS(text, setName);
    }
    return {};
}

std::optional<Palette> palette(const QString& text, const QString& name,
                               const std::optional<QString>& sourcePath, Kind kind, Notes* notes) {
    const QList<DesignToken> tokens = importTokens(text, name, kind, notes);
    // Text without a single usable colour gives no palette rather than an empty one.
    if (tokens.isEmpty()) return std::nullopt;
    return palette(tokens, name, sourcePath, QUuid::createUuid());
}

Palette palette(const QList<DesignToken>& tokens, const QString& name,
                const std::optional<QString>& sourcePath, const QUuid& id) {
    const QDateTime now = QDateTime::currentDateTimeUtc();

    // These pointers, and those in `groups`, point into `tokens`, which must stay unchanged until
    // the swatches are made.
    QList<const DesignToken*> loose;
    // A QHash has no dependable order, so this list keeps the groups in the order they first
    // appear.
    QStringList groupKeys;
    QHash<QString, QList<const DesignToken*>> groups;
    for (const DesignToken& token : tokens) {
        if (token.name.startsWith(QLatin1String("--"))) {
            loose.append(&token);
            continue;
        }
        // A name cut short no longer shows its groups: the token says them.
        const bool cut = !token.group.isEmpty();
        // Dots and slashes both separate levels, and empty pieces are dropped. "color/brand.500"
        // gives color, brand and 500; the last is the token's own name, so the key is "color /
        // brand".
        QStringList pieces;
        for (const QString& dotted : (cut ? token.group : token.name).split(u'.'))
            for (const QString& piece : dotted.split(u'/'))
                if (!piece.isEmpty()) pieces.append(piece);
        // A full name needs a group and a last piece, hence two; a token's group has no last piece
        // of its own, so one is enough. "brand" alone stays loose.
        if (pieces.size() < (cut ? 1 : 2)) {
            loose.append(&token);
            continue;
        }
        if (!cut) pieces.removeLast();
        const QString key = pieces.join(QLatin1String(" / "));
        // Must come before groups[key], which creates the entry and would make every key look
        // known.
        if (!groups.contains(key)) groupKeys.append(key);
        groups[key].append(&token);
    }

    // A single group with nothing beside it is just the palette itself.
    if (loose.isEmpty() && groupKeys.size() == 1) {
        loose = groups.value(groupKeys.first());
        // Clearing the keys keeps the loop below from adding the same tokens again as a child. The
        // group's name is dropped, though each swatch keeps its token's name.
        groupKeys.clear();
    }

    QList<Swatch> swatches;
    for (const DesignToken* token : loose)
        swatches.append(swatchFor(*token, now));

    QList<Palette> children;
    bool longKey = false;
    for (const QString& key : groupKeys) {
        QList<Swatch> groupSwatches;
        for (const DesignToken* token : groups.value(key))
            groupSwatches.append(swatchFor(*token, now));
        longKey = longKey || key.size() > NameBound::maximumLength;
        // children[i] is made from groupKeys[i]. Keep that order, as both lists are handed
        // together to numberCutTwins.
        children.append(
            Palette(QUuid::createUuid(), NameBound::cut(key), QString(), groupSwatches, {}, now, now));
    }
    // Groups whose names agree as far as a name is kept stay apart, numbered.
    if (longKey) NameBound::numberCutTwins(children, groupKeys);
    return Palette(id, name, QString(), swatches, children, now, now, sourcePath);
}

} // namespace tessik::TokenImporter
