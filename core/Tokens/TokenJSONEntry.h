#pragma once

// What the walk over a design-token JSON document gathers (TokenJSONWalk):
// its values under their names, in the order found, which the naming of
// collections (TokenJSONCollections) and the references
// (TokenJSONReferences) take on from there.

#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

namespace tessik::TokenJSON {

// A value found by the walk. A design tool's variable keeps its own name
// and its collection, and may be renamed under the collection's name.
struct Entry {
    QString name;
    QString ownName;
    QJsonValue value;
    qsizetype collection = -1;
    bool variable = false;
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

} // namespace tessik::TokenJSON
