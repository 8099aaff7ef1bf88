#pragma once

// The walk over a design-token JSON document: every W3C token (its "$value"
// or "value" under the path of group names down to it, TokenJSONNames), every design tool's
// variable (its own name, read in one of its modes) and every text under
// its path, in the order of the file, each an Entry; the collections and
// modes the variables belong to are noted in Collections as it goes.

#include "Tokens/JSONKeyOrder.h"
#include "Tokens/TokenJSONCollections.h"
#include "Tokens/TokenJSONEntry.h"
#include "Tokens/TokenJSONNames.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tessik::TokenJSON {

class Walk {
public:
    // The text is the one the document was parsed from: it still has the
    // order of the keys, which the parsed objects no longer keep.
    Walk(const QString& text, const QJsonValue& document, Collections& collections, Names& names);

    // `path` holds the names down to the value. A group more than
    // maximumPaletteDepth names down is left out: no palette may be deeper,
    // and each name lengthens every token name below it. The document and
    // the token objects themselves are no level (our own export of a palette
    // maximumPaletteDepth levels deep wraps it in both and reads back whole).
    void walk(const QJsonValue& value, Path& path);

    // What was found, in the order of the file.
    std::vector<Entry>& entries() { return m_entries; }
    // A design-tool variable's id -> its entry (-1: it holds no colour).
    const QHash<QString, qsizetype>& ids() const { return m_ids; }
    // Colour tokens written as colour-space objects, which are not read.
    const NodeList& colourSpace() const { return m_colourSpace; }
    // Whether groups too deep were left out.
    bool cut() const { return m_cut; }

private:
    void add(Path& path, const QJsonValue& value) {
        const Name& name = path.joined();
        m_entries.push_back({name, {}, value});
        if (name.isLong()) m_entries.back().group = path.group();
    }
    void walkObject(const QJsonObject& o, Path& path, bool isMode = false);
    void walkArray(const QJsonArray& array, Path& path);
    // Modes that each list their variables ({"modes": [{"name": "Light",
    // "variables": […]}, …]}): the first is read, the others are noted.
    void walkModes(const QJsonArray& modes, Path& path);
    // A design tool's variable: its own name, whatever the path.
    void addVariable(const QJsonObject& o);
    // The variable's value, in one mode when it has one per mode (the modes
    // read and left out are noted under its collection).
    std::optional<QJsonValue> valueToRead(const QJsonObject& o, qsizetype in);
    // The keys of the variable's "valuesByMode" in the order the file writes
    // them. (The parsed object has them in the order that sorts as text:
    // "10:0" before "9:0".)
    QStringList modesAsWritten(const QJsonObject& modes) const;

    Collections& m_collections;
    Names& m_names;
    std::vector<Entry> m_entries;
    QHash<QString, qsizetype> m_ids;
    NodeList m_colourSpace;
    bool m_cut = false;
    // The collections and default modes around the walk.
    QList<qsizetype> m_enclosingCollections;
    QStringList m_enclosingDefaultModes;

    // Modes and variables: the keys of each "valuesByMode" and "variables"
    // object in the order the file writes them, by their place; where the
    // walk is, as one, and whether it came there by a key "variables". Only
    // files with values per mode or variables by key keep track of where
    // the walk is.
    bool m_tracksWhere = false;
    JSONKeyOrder::Found m_keyOrder;
    struct Where {
        qsizetype place = JSONKeyOrder::Found::root;
        bool atVariables = false;
    };
    Where m_where;
};

} // namespace tessik::TokenJSON
