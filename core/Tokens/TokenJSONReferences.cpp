#include "Tokens/TokenJSONReferences.h"

#include "Color/CSSColorParser.h"
#include "Tokens/TokenJSONValues.h"

#include <QJsonObject>
#include <QStringView>
#include <algorithm>

namespace tessik::TokenJSON {

namespace {

// Style Dictionary writes a reference to the token's value:
// "{color.base.red.value}" names the token color.base.red. Empty for
// any other reference.
QString styleDictionaryTarget(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    const QStringView last = QStringView(name).mid(dot + 1);
    if (dot > 0 && (last == QLatin1String("value") || last == QLatin1String("$value"))) return name.left(dot);
    return {};
}

} // namespace

References::References(const std::vector<Entry>& entries, const QHash<QString, qsizetype>& ids,
                       const NodeList& colourSpace, const Collections& collections, const Names& names)
    : m_entries(entries), m_ids(ids), m_colourSpace(colourSpace), m_names(names) {
    QHash<qsizetype, qsizetype> numbers; // a collection -> the number of its name
    for (const Entry& entry : m_entries) {
        if (!m_table.contains(entry.name.node)) m_table.insert(entry.name.node, entry.value);
        // A token's own name is its name, found in m_table first.
        if (entry.variable) {
            if (!m_ownNames.contains(entry.ownName)) m_ownNames.insert(entry.ownName, entry.value);
            auto number = numbers.constFind(entry.collection);
            if (number == numbers.constEnd()) {
                const QString& label = collections.label(entry.collection);
                number = numbers.insert(entry.collection,
                                        *m_collectionNames.insert(
                                            label, m_collectionNames.value(label, m_collectionNames.size())));
            }
            const std::pair key(*number, entry.ownName);
            if (!m_byCollection.contains(key)) m_byCollection.insert(key, entry.value);
        }
    }
}

namespace {

// The groups above a value whose name is too long to keep whole: the walk's
// path, or the start of a design tool's variable's own name, which names
// its groups with "/" (when the name is its own, not one made under its
// collection's).
QString groupOf(const Entry& entry) {
    if (!entry.variable) return entry.group;
    const QString& own = entry.ownName;
    if (!entry.name.head.startsWith(QStringView(own).left(entry.name.head.size()))) return {};
    const qsizetype end = std::max(own.lastIndexOf(u'/'), own.lastIndexOf(u'.'));
    QStringList groups;
    for (const QString& piece : own.left(std::max<qsizetype>(end, 0)).split(u'/'))
        groups.append(NameBound::cut(piece));
    return groups.join(u'/');
}

} // namespace

QList<DesignToken> References::tokens(const QString& set, TokenImporter::Notes* notes) const {
    QList<DesignToken> result;
    QList<NameBound::WholeName> wholes; // of the tokens' names, for numbering those cut alike
    bool cut = false;
    QHash<Names::Node, const Entry*> produced; // by the entry that gave the token
    QHash<Names::Node, Miss> missed;
    int repeated = 0;
    for (const Entry& entry : m_entries) {
        const Names::Node name = entry.name.node;
        if (entry.name.length == 0) continue;
        m_miss = Miss::none;
        if (const auto first = produced.constFind(name); first != produced.constEnd()) {
            const Entry& earlier = **first;
            if (entry.variable && earlier.variable && earlier.collection == entry.collection &&
                earlier.ownName == entry.ownName && resolve(entry.value))
                ++repeated;
            continue;
        }
        const auto color = resolve(entry.value);
        if (!color) {
            if (m_miss != Miss::none && !missed.contains(name)) missed.insert(name, m_miss);
            continue;
        }
        produced.insert(name, &entry);
        missed.remove(name);
        result.append(DesignToken{entry.name.shown(), *color, set});
        if (entry.name.isLong()) result.back().group = groupOf(entry);
        wholes.append({entry.name.length, name});
        cut = cut || entry.name.isLong();
    }
    if (cut) {
        QStringList held;
        held.reserve(result.size());
        for (const DesignToken& token : std::as_const(result))
            held.append(token.name);
        NameBound::numberCutTwinNames(held, wholes);
        for (qsizetype i = 0; i < result.size(); ++i)
            result[i].name = held.at(i);
    }
    if (notes) {
        notes->repeatedVariables += repeated;
        for (const NameBound::WholeName& whole : std::as_const(wholes))
            if (whole.length > NameBound::maximumLength) ++notes->namesCut;
        for (const Miss miss : std::as_const(missed)) {
            switch (miss) {
            case Miss::unknownAlias:
                ++notes->unknownAliases;
                break;
            case Miss::colourSpace:
                ++notes->referencesToColourSpace;
                break;
            default:
                ++notes->unresolvedReferences;
                break;
            }
        }
        for (const Names::Node name : m_colourSpace.nodes())
            if (!produced.contains(name) && !missed.contains(name)) ++notes->colourSpaceObjects;
    }
    return result;
}

const QJsonValue* References::lookUp(const QString& name) const {
    if (const auto it = m_table.constFind(m_names.find(name)); it != m_table.constEnd()) return &*it;
    const QString target = styleDictionaryTarget(name);
    if (!target.isEmpty())
        if (const auto it = m_table.constFind(m_names.find(target)); it != m_table.constEnd()) return &*it;
    if (const auto it = m_ownNames.constFind(name); it != m_ownNames.constEnd()) return &*it;
    if (!target.isEmpty())
        if (const auto it = m_ownNames.constFind(target); it != m_ownNames.constEnd()) return &*it;
    return nullptr;
}

References::Step References::follow(const QString& name, Miss ifMissing) const {
    if (const QJsonValue* value = lookUp(name)) return Step{value, std::nullopt, std::nullopt};
    // A token written as a colour-space object is in no table: the reference
    // is left out for that, not for leading nowhere.
    return Step{nullptr, std::nullopt,
                m_colourSpace.contains(m_names.find(name)) ||
                        m_colourSpace.contains(m_names.find(styleDictionaryTarget(name)))
                    ? Miss::colourSpace
                    : ifMissing};
}

References::Step References::step(const QJsonValue& value) const {
    if (value.isString()) {
        const QString text = value.toString();
        if (text.startsWith(u'{') && text.endsWith(u'}') && text.size() >= 2)
            return follow(text.mid(1, text.size() - 2), Miss::unresolved);
        // Token values are stylesheet values: "700" is a font weight and
        // "0x…" is no CSS at all, so a hexadecimal colour needs its "#".
        return Step{nullptr, CSSColorParser::parseStylesheetValue(text), std::nullopt};
    }
    if (value.isObject()) {
        const QJsonObject o = value.toObject();
        if (isColorObject(value)) return Step{nullptr, colorObject(o), std::nullopt};
        const bool alias = isVariableAlias(o);
        const QJsonValue name = o.value(QLatin1String("name"));
        // An alias by id leads to that very variable, whatever its name.
        const QJsonValue id = o.value(QLatin1String("id"));
        if (alias && id.isString()) {
            const auto variable = m_ids.constFind(id.toString());
            if (variable != m_ids.constEnd()) {
                if (*variable < 0) return Step{}; // a variable that holds no colour
                return Step{&m_entries[std::size_t(*variable)].value, std::nullopt, std::nullopt};
            }
        }
        // {"collection": "Theme", "name": "bg"}: that collection's bg.
        const QJsonValue collection = o.value(QLatin1String("collection"));
        if (name.isString() && collection.isString()) {
            const auto number = m_collectionNames.constFind(collection.toString());
            const auto it = number == m_collectionNames.constEnd()
                                ? m_byCollection.constEnd()
                                : m_byCollection.constFind(std::pair(*number, name.toString()));
            if (it != m_byCollection.constEnd()) return Step{&*it, std::nullopt, std::nullopt};
        }
        if (name.isString()) return follow(name.toString(), alias ? Miss::unknownAlias : Miss::unresolved);
        if (alias) return Step{nullptr, std::nullopt, Miss::unknownAlias};
    }
    return Step{};
}

std::optional<ColorValue> References::resolve(const QJsonValue& value) const {
    const QJsonValue* at = &value;
    for (int depth = 0;; ++depth) {
        // A colour reached through at most four references; a fifth, or a circle, is too deep.
        if (depth >= 5) {
            m_miss = Miss::unresolved;
            return std::nullopt;
        }
        auto known = m_steps.constFind(at);
        if (known == m_steps.constEnd()) known = m_steps.insert(at, step(*at));
        if (!known->next) {
            if (known->miss) m_miss = *known->miss;
            return known->color;
        }
        at = known->next;
    }
}

} // namespace tessik::TokenJSON
