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
    // id -> its entry, -1 for one holding no colour) and `colourSpace` (the
    // tokens written as colour-space objects) must outlive this.
    References(const std::vector<Entry>& entries, const QHash<QString, qsizetype>& ids,
               const NameList& colourSpace, const Collections& collections);

    // Also counts, into `notes`, the names left out for a reference or an
    // alias that led nowhere (a later entry of the same name may still give
    // the token; a value that is simply no colour is not counted), those
    // written as colour-space objects, and the variables that came after one
    // of their name in their own collection.
    QList<DesignToken> tokens(const QString& set, TokenImporter::Notes* notes = nullptr) const;

private:
    // Why the last resolution found no colour, when a reference led nowhere.
    enum class Miss { none, unresolved, unknownAlias, colourSpace };

    // A name is looked up as the entries come in, then as a variable's own
    // name (an alias by name to a variable renamed under its collection).
    const QJsonValue* lookUp(const QString& name) const;
    std::optional<ColorValue> follow(const QString& name, int depth, Miss ifMissing) const;
    std::optional<ColorValue> resolve(const QJsonValue& value, int depth) const;
    // resolve(), once for each value and depth: the tables never change, so
    // neither does the outcome, and a value many references lead to (one as
    // long as the file, say) is not read again for each of them.
    std::optional<ColorValue> resolveOnce(const QJsonValue& value, int depth) const;
    void setMiss(Miss miss) const {
        m_miss = miss;
        m_missSet = true;
    }

    const std::vector<Entry>& m_entries;
    const QHash<QString, qsizetype>& m_ids;
    const NameList& m_colourSpace;
    QHash<QString, QJsonValue> m_table;        // the first entry of each name
    QHash<QString, QJsonValue> m_ownNames;     // the first entry of each variable's own name
    QHash<QString, QJsonValue> m_byCollection; // a collection's variable by its own name
    mutable Miss m_miss = Miss::none;
    mutable bool m_missSet = false;
    // What each value resolved to at each depth, and what it set the miss to.
    struct Resolved {
        std::optional<ColorValue> color;
        std::optional<Miss> miss;
    };
    mutable QHash<std::pair<const QJsonValue*, int>, Resolved> m_resolved;
};

} // namespace tessik::TokenJSON
