#pragma once

// What the walk over a design-token JSON document gathers (TokenJSONWalk):
// its values under their names, in the order found, which the naming of
// collections (TokenJSONCollections) and the references
// (TokenJSONReferences) take on from there.

#include "Tokens/TokenJSONNames.h"

#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessik::TokenJSON {

// A value found by the walk. A design tool's variable keeps its own name
// and its collection, and may be renamed under the collection's name.
struct Entry {
    Name name;
    QString ownName; // a variable's (a token's is its name)
    QJsonValue value;
    qsizetype collection = -1;
    bool variable = false;
    // For a name longer than the library keeps, the groups above the value
    // as the walk found them, each name cut as a name is, joined with ".":
    // the cut name no longer shows where its groups end.
    QString group = {};
};

// Each name once, in the order first met.
class NameList {
public:
    void add(const QString& name) {
        if (!m_seen.contains(name)) {
            m_seen.insert(name);
            m_names.append(name);
        }
    }
    bool contains(const QString& name) const { return m_seen.contains(name); }
    const QStringList& names() const { return m_names; }

private:
    QSet<QString> m_seen;
    QStringList m_names;
};

// Each name (a node of Names) once, in the order first met.
class NodeList {
public:
    void add(Names::Node node) {
        if (!m_seen.contains(node)) {
            m_seen.insert(node);
            m_nodes.append(node);
        }
    }
    bool contains(Names::Node node) const { return m_seen.contains(node); }
    const QList<Names::Node>& nodes() const { return m_nodes; }

private:
    QSet<Names::Node> m_seen;
    QList<Names::Node> m_nodes;
};

} // namespace tessik::TokenJSON
