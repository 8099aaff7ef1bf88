#include "Tokens/TokenJSONCollections.h"

#include "Tokens/TokenJSONValues.h"

#include <QJsonArray>
#include <algorithm>
#include <utility>

namespace tessik::TokenJSON {

namespace {

// Made names that no other name takes: the name itself when free, else
// with " 2", " 3", … after it. Each made name is taken from then on.
// Numbering goes on where the last one of a name stopped (names are only
// ever added), so a thousand collections of one name cost no more than
// a thousand look-ups.
class FreeNames {
public:
    explicit FreeNames(QSet<QString> taken) : m_taken(std::move(taken)) {}
    QString make(const QString& name) {
        QString made = name;
        if (m_taken.contains(name)) {
            qsizetype& n = m_next[name];
            n = std::max<qsizetype>(n, 2);
            while (m_taken.contains(name + u' ' + QString::number(n)))
                ++n;
            made = name + u' ' + QString::number(n++);
        }
        m_taken.insert(made);
        return made;
    }

private:
    QSet<QString> m_taken;
    QHash<QString, qsizetype> m_next;
};

} // namespace

QStringList Collections::Collection::modeLabels(const QStringList& ids) const {
    QHash<QString, int> uses;
    for (const QString& id : modesRead.names())
        ++uses[modeNames.value(id, id)];
    for (const QString& id : modesLeftOut.names())
        if (!modesRead.contains(id)) ++uses[modeNames.value(id, id)];
    QStringList out;
    for (const QString& id : ids) {
        const QString name = modeNames.value(id, id);
        out.append(uses.value(name) > 1 ? name + QStringLiteral(" (") + modePlaces.value(id, id) + u')'
                                        : name);
    }
    return out;
}

void Collections::learn(const QJsonValue& value) {
    if (value.isArray()) {
        for (const QJsonValue element : value.toArray())
            learn(element);
        return;
    }
    if (!value.isObject()) return;
    const QJsonObject o = value.toObject();
    const QJsonValue id = o.value(QLatin1String("id"));
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue defaultMode = o.value(QLatin1String("defaultModeId"));
    if (id.isString() && defaultMode.isString() && !m_collectionDefaultModes.contains(id.toString()))
        m_collectionDefaultModes.insert(id.toString(), defaultMode.toString());
    if (id.isString() && name.isString() && isCollection(o) && !m_collectionNames.contains(id.toString()))
        m_collectionNames.insert(id.toString(), name.toString());
    if (id.isString() && isCollection(o) && !m_collectionModes.contains(id.toString()))
        m_collectionModes.insert(id.toString(), modesListed(o));
    const QJsonValue listed = o.value(QLatin1String("variableIds"));
    if (id.isString() && listed.isArray() && !m_collectionVariableIds.contains(id.toString())) {
        ListedVariables& variables = m_collectionVariableIds[id.toString()];
        for (const QJsonValue variable : listed.toArray())
            if (variable.isString() && !variables.ids.contains(variable.toString())) {
                variables.ids.insert(variable.toString());
                variables.order.append(variable.toString());
            }
    }
    const QJsonValue modeId = o.value(QLatin1String("modeId"));
    if (modeId.isString() && name.isString() && !name.toString().isEmpty() &&
        !m_modeNames.contains(modeId.toString()))
        m_modeNames.insert(modeId.toString(), name.toString());
    for (auto it = o.begin(); it != o.end(); ++it)
        if (it.value().isObject() || it.value().isArray()) learn(it.value());
}

qsizetype Collections::collection(const QString& key, const QString& label,
                                  const QHash<QString, QString>& modes) {
    auto found = m_collectionIndex.constFind(key);
    if (found == m_collectionIndex.constEnd()) {
        m_collections.push_back({label, {}, {}, {}, {}, {}, {}});
        found = m_collectionIndex.insert(key, qsizetype(m_collections.size()) - 1);
    }
    Collection& c = m_collections[std::size_t(*found)];
    for (auto it = modes.begin(); it != modes.end(); ++it)
        if (!c.declaredModes.contains(it.key())) c.declaredModes.insert(it.key(), it.value());
    return *found;
}

QHash<QString, QString> Collections::modesListed(const QJsonObject& collection) {
    QHash<QString, QString> names;
    for (const QJsonValue mode : collection.value(QLatin1String("modes")).toArray()) {
        const QJsonObject o = mode.toObject();
        const QJsonValue id = o.value(QLatin1String("modeId"));
        const QJsonValue name = o.value(QLatin1String("name"));
        if (id.isString() && name.isString() && !name.toString().isEmpty() && !names.contains(id.toString()))
            names.insert(id.toString(), name.toString());
    }
    return names;
}

qsizetype Collections::collectionOf(const QJsonObject& variable, const QList<qsizetype>& enclosing) {
    const QJsonValue id = variable.value(QLatin1String("variableCollectionId"));
    if (id.isString())
        return collection(QStringLiteral("id ") + id.toString(),
                          m_collectionNames.value(id.toString(), id.toString()),
                          m_collectionModes.value(id.toString()));
    if (!enclosing.isEmpty()) return enclosing.last();
    // The file's own collection: the modes it names are those of the file.
    return collection(QString(), QString(), m_modeNames);
}

QString Collections::modeToRead(const QJsonObject& variable, const QJsonObject& modes,
                                const QStringList& written, const QStringList& enclosingDefaultModes) const {
    QString defaultMode;
    const QJsonValue collection = variable.value(QLatin1String("variableCollectionId"));
    if (collection.isString()) defaultMode = m_collectionDefaultModes.value(collection.toString());
    if (defaultMode.isEmpty() && !enclosingDefaultModes.isEmpty()) defaultMode = enclosingDefaultModes.last();
    return !defaultMode.isEmpty() && modes.contains(defaultMode) ? defaultMode : written.first();
}

void Collections::noteModesOfVariable(qsizetype in, const QStringList& written, const QString& mode) {
    Collection& c = m_collections[std::size_t(in)];
    for (const QString& key : written) {
        (key == mode ? c.modesRead : c.modesLeftOut).add(key);
        // Collections may reuse mode ids: a mode is named by its own collection.
        c.modeNames.insert(key, c.declaredModes.value(key, key));
        c.modePlaces.insert(key, key);
    }
}

void Collections::noteListedMode(qsizetype in, const QString& place, const QJsonValue& name, bool leftOut) {
    Collection& c = m_collections[std::size_t(in)];
    c.modeNames.insert(place, name.isString() && !name.toString().isEmpty() ? name.toString() : place);
    c.modePlaces.insert(place, place);
    (leftOut ? c.modesLeftOut : c.modesRead).add(place);
}

QStringList Collections::variablesInOrder(const QJsonObject& o, const QStringList& written) const {
    // Each member's collection and id by its place among the parsed
    // object's keys, read in one pass over the object.
    const qsizetype n = o.size();
    QStringList keys, collections, ids;
    keys.reserve(n);
    collections.reserve(n);
    ids.reserve(n);
    QHash<QString, qsizetype> placeOfKey;
    placeOfKey.reserve(n);
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonObject variable = it.value().toObject();
        const QJsonValue id = variable.value(QLatin1String("id"));
        placeOfKey.insert(it.key(), keys.size());
        keys.append(it.key());
        collections.append(variable.value(QLatin1String("variableCollectionId")).toString());
        ids.append(id.isString() ? id.toString() : it.key());
    }
    std::vector<qsizetype> order; // places, as the file writes the keys
    order.reserve(std::size_t(n));
    for (const QString& key : written)
        if (const auto place = placeOfKey.constFind(key); place != placeOfKey.constEnd())
            order.push_back(*place);
    if (qsizetype(order.size()) != n) return keys;
    QHash<QString, qsizetype> placeOfId;
    placeOfId.reserve(n);
    for (const qsizetype place : order)
        if (!placeOfId.contains(ids[place])) placeOfId.insert(ids[place], place);
    QStringList out;
    out.reserve(n);
    std::vector<bool> placed(std::size_t(n), false);
    QSet<QString> collectionsPlaced;
    const auto place = [&](qsizetype i) {
        placed[std::size_t(i)] = true;
        out.append(keys[i]);
    };
    for (const qsizetype i : order) {
        if (placed[std::size_t(i)]) continue;
        const QString& collection = collections[i];
        const auto listed = m_collectionVariableIds.constFind(collection);
        if (!collection.isEmpty() && listed != m_collectionVariableIds.constEnd() &&
            !collectionsPlaced.contains(collection) && listed->ids.contains(ids[i])) {
            collectionsPlaced.insert(collection);
            for (const QString& id : listed->order) {
                const auto j = placeOfId.constFind(id);
                if (j != placeOfId.constEnd() && !placed[std::size_t(*j)] && collections[*j] == collection)
                    place(*j);
            }
        }
        if (!placed[std::size_t(i)]) place(i);
    }
    return out;
}

void Collections::nameApart(std::vector<Entry>& entries, Names& names) {
    // Only collections that hold variables are told apart.
    std::vector<bool> holds(m_collections.size(), false);
    for (const Entry& entry : entries)
        if (entry.variable) holds[std::size_t(entry.collection)] = true;
    QSet<QString> labels;
    for (const Collection& c : m_collections)
        if (!c.label.isEmpty()) labels.insert(c.label);
    FreeNames collectionNames(labels);
    QSet<QString> shown;
    for (std::size_t i = 0; i < m_collections.size(); ++i) {
        Collection& c = m_collections[i];
        if (!holds[i]) {
            c.shown = c.label.isEmpty() ? QStringLiteral("Collection") : c.label;
        } else if (!c.label.isEmpty() && !shown.contains(c.label)) {
            c.shown = c.label;
        } else {
            c.shown = collectionNames.make(c.label.isEmpty() ? QStringLiteral("Collection") : c.label);
        }
        shown.insert(c.shown);
    }

    QHash<QString, qsizetype> firstCollection;
    QSet<qsizetype> sharing;
    for (const Entry& entry : entries) {
        if (!entry.variable) continue;
        const auto first = firstCollection.constFind(entry.ownName);
        if (first == firstCollection.constEnd())
            firstCollection.insert(entry.ownName, entry.collection);
        else if (*first != entry.collection)
            sharing << *first << entry.collection;
    }
    if (sharing.isEmpty()) return;

    // The names the file gives (a variable's own name is its entry's name
    // so far), whole: a made name takes none of them. Names are compared by
    // their nodes: a collection's name as long as the file, over each of
    // its variables, is not read again for each.
    QSet<Names::Node> given;
    for (const Entry& entry : entries)
        given.insert(entry.name.node);
    std::vector<Name> shownNames(m_collections.size());
    for (std::size_t i = 0; i < m_collections.size(); ++i)
        if (sharing.contains(qsizetype(i))) shownNames[i] = nameOf(names, m_collections[i].shown);
    const auto underCollection = [&](const Entry& entry) {
        return extended(names, shownNames[std::size_t(entry.collection)], QString(u'/' + entry.ownName));
    };
    // Each variable's name under its collection ("Dark/bg 2" for Dark's
    // "bg 2") is known before any is numbered, so a numbered one (Dark's
    // bg when the file gives "Dark/bg") never takes it, wherever the two
    // stand in the file.
    QSet<Names::Node> taken = given;
    for (const Entry& entry : entries)
        if (entry.variable && sharing.contains(entry.collection)) taken.insert(underCollection(entry).node);
    // A made name taken is numbered: " 2", " 3", … after it, going on where
    // the last one of that name stopped.
    QHash<Names::Node, qsizetype> next;
    const auto numbered = [&](const Name& name) {
        qsizetype& n = next[name.node];
        n = std::max<qsizetype>(n, 2);
        Name made = extended(names, name, QString(u' ' + QString::number(n)));
        while (taken.contains(made.node))
            made = extended(names, name, QString(u' ' + QString::number(++n)));
        ++n;
        taken.insert(made.node);
        return made;
    };
    QSet<Names::Node> claimed; // names under a collection that a variable has come in by
    // A name repeated inside its collection gets the same made name, so
    // that it is left out as the repeat it is.
    QHash<QString, Name> made; // collection and own name -> made name
    for (Entry& entry : entries) {
        if (!entry.variable || !sharing.contains(entry.collection)) continue;
        const QString key = member(QString::number(entry.collection), entry.ownName);
        if (const auto earlier = made.constFind(key); earlier != made.constEnd()) {
            entry.name = *earlier;
            continue;
        }
        const Name name = underCollection(entry);
        // The first to need a name the file does not give takes it as it
        // is; the others are numbered past every name reserved above.
        if (!given.contains(name.node) && !claimed.contains(name.node)) {
            claimed.insert(name.node);
            taken.insert(name.node);
            entry.name = name;
        } else {
            entry.name = numbered(name);
        }
        made.insert(key, entry.name);
    }
}

QList<TokenImporter::Notes::Modes> Collections::modes() const {
    QList<TokenImporter::Notes::Modes> out;
    qsizetype withModes = 0;
    for (const Collection& c : m_collections) {
        if (!c.modesRead.names().isEmpty()) ++withModes;
        QStringList leftOut;
        for (const QString& mode : c.modesLeftOut.names())
            if (!c.modesRead.contains(mode)) leftOut.append(mode); // read for other variables
        if (leftOut.isEmpty()) continue;
        out.append({c.shown, c.modeLabels(c.modesRead.names()), c.modeLabels(leftOut)});
    }
    if (withModes < 2)
        for (TokenImporter::Notes::Modes& m : out)
            m.collection.clear();
    return out;
}

} // namespace tessik::TokenJSON
