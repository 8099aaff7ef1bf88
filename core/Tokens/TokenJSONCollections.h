#pragma once

// A design tool's collections of variables and their modes, as a
// design-token JSON document has them: found up front wherever the file
// keeps them (collections by id with their names, default modes, listed
// variables and modes; the names of modes), then made one by one as the
// walk meets them, with the modes each collection's variables were read in
// and left out. After the walk, collections are given names the import can
// show apart, and variables that collections share a name in are named
// under their collection.

#include "Tokens/TokenImporter.h"
#include "Tokens/TokenJSONEntry.h"
#include "Tokens/TokenJSONNames.h"

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <vector>

namespace tessik::TokenJSON {

class Collections {
public:
    // Collections by id with their default mode ({"id", "defaultModeId"}, the
    // variables naming theirs in "variableCollectionId") and their name, and
    // the names of modes ({"modeId", "name"}), wherever the file keeps them.
    void learn(const QJsonValue& document);

    // The collection of that key, made on first use; the modes it lists are
    // added to those already known of it.
    qsizetype collection(const QString& key, const QString& label, const QHash<QString, QString>& modes = {});
    // How many collections have been made.
    qsizetype size() const { return qsizetype(m_collections.size()); }
    // A collection's own list of modes ({"modes": [{"modeId", "name"}, …]}):
    // the name of each id, the first where an id repeats.
    static QHash<QString, QString> modesListed(const QJsonObject& collection);
    // The collection a variable belongs to: the one its "variableCollectionId"
    // names, else the one around it (the last of `enclosing`), else the file's own.
    qsizetype collectionOf(const QJsonObject& variable, const QList<qsizetype>& enclosing);

    // The collection's default mode when the file names it (else the one of
    // the collection around, the last of `enclosingDefaultModes`), else the
    // first mode the file writes for the variable.
    QString modeToRead(const QJsonObject& variable, const QJsonObject& modes, const QStringList& written,
                       const QStringList& enclosingDefaultModes) const;
    // A variable of collection `in` was read in `mode` of the modes
    // `written` (by id), and the others were left out.
    void noteModesOfVariable(qsizetype in, const QStringList& written, const QString& mode);
    // A mode that lists its own variables, at `place` (its number) among the
    // modes of collection `in`, named `name` when that is text: read, or left out.
    void noteListedMode(qsizetype in, const QString& place, const QJsonValue& name, bool leftOut);

    // The keys of a "variables" object in the order its variables come in:
    // those a collection lists ("variableIds") in its order, from where the
    // first of them stands in the file; the others where the file writes
    // them (`written`). A text whose order was not found keeps the parsed order.
    QStringList variablesInOrder(const QJsonObject& o, const QStringList& written) const;

    // Collections whose variables share a name keep them all: each of their
    // variables is named under its collection ("Dark/bg" beside "Light/bg"),
    // which also makes it a group of its own. Other collections keep the
    // variables' own names. Names are made last, once every name the file
    // gives is known, and never take one of those: a collection or variable
    // named so in the file keeps its name and the made one is numbered.
    // `names` holds every entry's name and takes the names made.
    void nameApart(std::vector<Entry>& entries, Names& names);

    // The modes read and left out, per collection that left one out; the
    // collections are named when more than one of them has modes. After nameApart.
    QList<TokenImporter::Notes::Modes> modes() const;

    // The collection as the file names it (may be empty).
    const QString& label(qsizetype collection) const { return m_collections[std::size_t(collection)].label; }
    // A key for a name within a collection.
    static QString member(const QString& collection, const QString& name) {
        return collection + QChar(0) + name;
    }

private:
    // A design tool's collection of variables, with the modes its variables
    // were read in and left out (by id) and the modes' names.
    struct Collection {
        QString label; // as the file names it; may be empty
        QString shown; // unique among the file's collections
        NameList modesRead;
        NameList modesLeftOut;
        QHash<QString, QString> declaredModes; // id -> name, as the collection lists its modes
        QHash<QString, QString> modeNames;     // id -> name
        QHash<QString, QString> modePlaces;    // id -> how to tell it from a mode of the same name

        // The modes' names; a name two modes share gets the id (or place) too.
        QStringList modeLabels(const QStringList& ids) const;
    };

    std::vector<Collection> m_collections;
    QHash<QString, qsizetype> m_collectionIndex;

    // Found up front: each collection's name, modes, default mode and own
    // order of its variables ("variableIds"), by collection id; modes'
    // names by id, the first of each id in the file (for variables outside
    // any collection).
    QHash<QString, QString> m_collectionNames;
    QHash<QString, QHash<QString, QString>> m_collectionModes; // mode id -> name
    QHash<QString, QString> m_collectionDefaultModes;
    struct ListedVariables {
        QStringList order;
        QSet<QString> ids;
    };
    QHash<QString, ListedVariables> m_collectionVariableIds;
    QHash<QString, QString> m_modeNames;
};

} // namespace tessik::TokenJSON
