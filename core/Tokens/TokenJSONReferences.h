#pragma once

// The tokens of a design-token JSON document, once the walk has found its
// entries and their names are final: each entry's value resolved to a
// colour, through references in braces ("{color.brand.500}", Style
// Dictionary's "{a.b.value}" too), references by name ({"name": …}) and a
// design tool's aliases (by variable id, by name, by collection and name),
// at most four deep. The first entry of a name that resolves gives its token.

#include "Tokens/TokenImporter.h"
#include "Tokens/TokenJSONCollections.h"
#include "Tokens/TokenJSONEntry.h"
#include "Tokens/TokenJSONNames.h"

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

namespace tessik::TokenJSON {

class References {
public:
    // The tables references are looked up in. `entries`, `ids` (a variable's
    // id -> its entry, -1 for one holding no colour), `colourSpace` (the
    // tokens written as colour-space objects) and `names` (every entry's
    // name) must outlive this.
    References(const std::vector<Entry>& entries, const QHash<QString, qsizetype>& ids,
               const NodeList& colourSpace, const Collections& collections, const Names& names);

    // Also counts, into `notes`, the names left out for a reference or an
    // alias that led nowhere (a later entry of the same name may still give
    // the token; a value that is simply no colour is not counted), those
    // written as colour-space objects, and the variables that came after one
    // of their name in their own collection. A name longer than the library
    // keeps is cut as every name that enters is, and names the cut makes
    // equal are numbered (NameBound::numberCutTwinNames): no token is lost.
    QList<DesignToken> tokens(const QString& set, TokenImporter::Notes* notes = nullptr) const;

private:
    // Why the last resolution found no colour, when a reference led nowhere.
    enum class Miss { none, unresolved, unknownAlias, colourSpace };

    // A name is looked up, whole, as the entries come in, then as a
    // variable's own name (an alias by name to a variable renamed under its
    // collection).
    const QJsonValue* lookUp(const QString& name) const;

    // Where a value leads in one step: to the value a reference names
    // (`next`), or to its end, a colour or none, with why when a reference
    // led nowhere. A step depends on the value alone, the tables never
    // change, so each value's step is taken once: a value that many
    // references lead to (one as long as the file, say) is read once.
    struct Step {
        const QJsonValue* next = nullptr;
        std::optional<ColorValue> color;
        std::optional<Miss> miss;
    };
    Step step(const QJsonValue& value) const;
    Step follow(const QString& name, Miss ifMissing) const;
    // The colour the value leads to within four references, and in m_miss
    // why not when a reference led nowhere or too far.
    std::optional<ColorValue> resolve(const QJsonValue& value) const;

    const std::vector<Entry>& m_entries;
    const QHash<QString, qsizetype>& m_ids;
    const NodeList& m_colourSpace;
    const Names& m_names;
    QHash<Names::Node, QJsonValue> m_table; // the first entry of each name
    QHash<QString, QJsonValue> m_ownNames;  // the first variable of each own name
    // A collection's variable by its own name, the collection by the number
    // of its name (its name is read once, not once for each variable).
    QHash<QString, qsizetype> m_collectionNames;
    QHash<std::pair<qsizetype, QString>, QJsonValue> m_byCollection;
    mutable Miss m_miss = Miss::none;
    mutable QHash<const QJsonValue*, Step> m_steps;
};

} // namespace tessik::TokenJSON
