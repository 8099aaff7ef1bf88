// The design-token JSON reader: W3C tokens and design-tool variable exports,
// with references, aliases, collections and modes.

#include "Tokens/TokenImporter.h"

#include "Color/CSSColorParser.h"
#include "Color/ColorSpaces.h"
#include "Tokens/JSONKeyOrder.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace tessik::TokenImporter {

namespace {

bool isColorObject(const QJsonValue& value) {
    if (!value.isObject()) return false;
    const QJsonObject o = value.toObject();
    return o.value(QLatin1String("r")).isDouble() && o.value(QLatin1String("g")).isDouble() &&
           o.value(QLatin1String("b")).isDouble();
}

bool isAliasObject(const QJsonValue& value) {
    if (!value.isObject()) return false;
    const QJsonObject o = value.toObject();
    return o.value(QLatin1String("name")).isString() && !o.contains(QLatin1String("r"));
}

std::optional<ColorValue> colorObject(const QJsonObject& o) {
    const QJsonValue rv = o.value(QLatin1String("r")), gv = o.value(QLatin1String("g")),
                     bv = o.value(QLatin1String("b"));
    if (!rv.isDouble() || !gv.isDouble() || !bv.isDouble()) return std::nullopt;
    double r = rv.toDouble(), g = gv.toDouble(), b = bv.toDouble();
    if (std::max({r, g, b}) > 1) {
        r /= 255;
        g /= 255;
        b /= 255;
    }
    double alpha = 1;
    const QJsonValue av = o.value(QLatin1String("a"));
    if (av.isDouble()) {
        alpha = av.toDouble();
        if (alpha > 1) alpha /= 255;
    }
    alpha = std::clamp(alpha, 0.0, 1.0);
    const ColorValue color(Transfer::srgbToLinear(r), Transfer::srgbToLinear(g), Transfer::srgbToLinear(b),
                           alpha, ColorProfile::sRGB);
    // A huge component (1e300) turns infinite through the transfer curve; such
    // a colour could never be saved, so it is no colour.
    if (!std::isfinite(color.lr) || !std::isfinite(color.lg) || !std::isfinite(color.lb) || std::isnan(alpha))
        return std::nullopt;
    return color;
}

bool isColorType(const QJsonValue& type) {
    return !type.isString() || type.toString().toLower() == QLatin1String("color");
}

// A design tool's alias: {"type": "VARIABLE_ALIAS", "id": …} or with a "name".
bool isVariableAlias(const QJsonObject& o) {
    return o.value(QLatin1String("type")).toString() == QLatin1String("VARIABLE_ALIAS");
}

// A colour as the current W3C format writes it: {"colorSpace": "srgb",
// "components": [1, 0, 0], "alpha": 1, "hex": "#ff0000"}. Such a value is not
// read (its token is walked as a group); it is only recognised, so that the
// import can say why the token was left out.
bool isColourSpaceObject(const QJsonValue& value) {
    const QJsonObject o = value.toObject();
    return o.contains(QLatin1String("colorSpace")) && o.contains(QLatin1String("components"));
}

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

bool isWrapperKey(const QString& key) {
    return key == QLatin1String("collections") || key == QLatin1String("modes") ||
           key == QLatin1String("variables") || key == QLatin1String("meta");
}

class JSONReader {
public:
    // The text is the one the document was parsed from: it still has the
    // order of the keys, which the parsed objects no longer keep.
    JSONReader(const QString& text, const QJsonValue& document) {
        // The modes of each variable, and a design tool's REST export keeps
        // its variables in an object by id, which the parsed object sorts as
        // text (n01, n10, n11, n02, …).
        const bool findsModes = text.contains(QLatin1String("valuesByMode"));
        QStringList ordered;
        if (findsModes) ordered.append(QStringLiteral("valuesByMode"));
        if (text.contains(QLatin1String("variables"))) ordered.append(QStringLiteral("variables"));
        if (!ordered.isEmpty()) m_keyOrder = JSONKeyOrder::keysOfObjectsNamed(text, ordered);
        m_tracksWhere = !m_keyOrder.isEmpty();
        if (findsModes || text.contains(QLatin1String("variableCollectionId")))
            findCollectionsAndModes(document);
    }

    // `path` holds the names down to the value. A group more than
    // maximumPaletteDepth names down is left out: no palette may be deeper,
    // and each name lengthens every token name below it. The document and
    // the token objects themselves are no level (our own export of a palette
    // maximumPaletteDepth levels deep wraps it in both and reads back whole).
    void walk(const QJsonValue& value, QStringList& path) {
        if ((value.isObject() || value.isArray()) && path.size() > maximumPaletteDepth && !isLeaf(value)) {
            m_cut = true;
            return;
        }
        if (value.isObject())
            walkObject(value.toObject(), path);
        else if (value.isArray())
            walkArray(value.toArray(), path);
        else if (value.isString())
            add(path.join(u'.'), value);
    }

    // After the walk: the names the entries come in under, and the tables
    // that references are looked up in.
    void finish() {
        nameCollectionsApart();
        for (const Entry& entry : m_entries) {
            if (!m_table.contains(entry.name)) m_table.insert(entry.name, entry.value);
            if (!m_ownNames.contains(entry.ownName)) m_ownNames.insert(entry.ownName, entry.value);
            if (entry.variable) {
                const QString key =
                    collectionMember(m_collections[std::size_t(entry.collection)].label, entry.ownName);
                if (!m_byCollection.contains(key)) m_byCollection.insert(key, entry.value);
            }
        }
    }

    bool cut() const { return m_cut; }

    // The modes read and left out, per collection that left one out; the
    // collections are named when more than one of them has modes.
    QList<Notes::Modes> modes() const {
        QList<Notes::Modes> out;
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
            for (Notes::Modes& m : out)
                m.collection.clear();
        return out;
    }

    // Also counts, into `notes`, the names left out for a reference or an
    // alias that led nowhere (a later entry of the same name may still give
    // the token; a value that is simply no colour is not counted), those
    // written as colour-space objects, and the variables that came after one
    // of their name in their own collection.
    QList<DesignToken> tokens(const QString& set, Notes* notes = nullptr) const {
        QList<DesignToken> result;
        QHash<QString, const Entry*> produced; // by the entry that gave the token
        QHash<QString, Miss> missed;
        int repeated = 0;
        for (const Entry& entry : m_entries) {
            const QString& name = entry.name;
            if (name.isEmpty()) continue;
            m_miss = Miss::none;
            if (const auto first = produced.constFind(name); first != produced.constEnd()) {
                const Entry& earlier = **first;
                if (entry.variable && earlier.variable && earlier.collection == entry.collection &&
                    earlier.ownName == entry.ownName && resolve(entry.value, 0))
                    ++repeated;
                continue;
            }
            const auto color = resolve(entry.value, 0);
            if (!color) {
                if (m_miss != Miss::none && !missed.contains(name)) missed.insert(name, m_miss);
                continue;
            }
            produced.insert(name, &entry);
            missed.remove(name);
            result.append(DesignToken{name, *color, set});
        }
        if (notes) {
            notes->repeatedVariables += repeated;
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
            for (const QString& name : m_colourSpace.names())
                if (!produced.contains(name) && !missed.contains(name)) ++notes->colourSpaceObjects;
        }
        return result;
    }

private:
    // A value found by the walk. A design tool's variable keeps its own name
    // and its collection, and may be renamed under the collection's name.
    struct Entry {
        QString name;
        QString ownName;
        QJsonValue value;
        qsizetype collection = -1;
        bool variable = false;
    };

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
        QStringList modeLabels(const QStringList& ids) const {
            QHash<QString, int> uses;
            for (const QString& id : modesRead.names())
                ++uses[modeNames.value(id, id)];
            for (const QString& id : modesLeftOut.names())
                if (!modesRead.contains(id)) ++uses[modeNames.value(id, id)];
            QStringList out;
            for (const QString& id : ids) {
                const QString name = modeNames.value(id, id);
                out.append(uses.value(name) > 1
                               ? name + QStringLiteral(" (") + modePlaces.value(id, id) + u')'
                               : name);
            }
            return out;
        }
    };

    static QString collectionMember(const QString& collection, const QString& name) {
        return collection + QChar(0) + name;
    }

    void add(const QString& name, const QJsonValue& value) { m_entries.push_back({name, name, value}); }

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

    // Collections whose variables share a name keep them all: each of their
    // variables is named under its collection ("Dark/bg" beside "Light/bg"),
    // which also makes it a group of its own. Other collections keep the
    // variables' own names. Names are made last, once every name the file
    // gives is known, and never take one of those: a collection or variable
    // named so in the file keeps its name and the made one is numbered.
    void nameCollectionsApart() {
        // Only collections that hold variables are told apart.
        std::vector<bool> holds(m_collections.size(), false);
        for (const Entry& entry : m_entries)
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
        for (const Entry& entry : m_entries) {
            if (!entry.variable) continue;
            const auto first = firstCollection.constFind(entry.ownName);
            if (first == firstCollection.constEnd())
                firstCollection.insert(entry.ownName, entry.collection);
            else if (*first != entry.collection)
                sharing << *first << entry.collection;
        }
        if (sharing.isEmpty()) return;

        QSet<QString> given;
        for (const Entry& entry : m_entries) {
            given.insert(entry.name);
            given.insert(entry.ownName);
        }
        // Each variable's name under its collection ("Dark/bg 2" for Dark's
        // "bg 2") is known before any is numbered, so a numbered one (Dark's
        // bg when the file gives "Dark/bg") never takes it, wherever the two
        // stand in the file.
        const auto underCollection = [this](const Entry& entry) {
            return m_collections[std::size_t(entry.collection)].shown + u'/' + entry.ownName;
        };
        QSet<QString> reserved = given;
        for (const Entry& entry : m_entries)
            if (entry.variable && sharing.contains(entry.collection)) reserved.insert(underCollection(entry));
        FreeNames names(std::move(reserved));
        QSet<QString> claimed; // names under a collection that a variable has come in by
        // A name repeated inside its collection gets the same made name, so
        // that it is left out as the repeat it is.
        QHash<QString, QString> made; // collection and own name -> made name
        for (Entry& entry : m_entries) {
            if (!entry.variable || !sharing.contains(entry.collection)) continue;
            const QString member = collectionMember(QString::number(entry.collection), entry.ownName);
            if (const auto earlier = made.constFind(member); earlier != made.constEnd()) {
                entry.name = *earlier;
                continue;
            }
            const QString name = underCollection(entry);
            // The first to need a name the file does not give takes it as it
            // is; the others are numbered past every name reserved above.
            if (!given.contains(name) && !claimed.contains(name)) {
                claimed.insert(name);
                entry.name = name;
            } else {
                entry.name = names.make(name);
            }
            made.insert(member, entry.name);
        }
    }

    // The collection of that key, made on first use; the modes it lists are
    // added to those already known of it.
    qsizetype collection(const QString& key, const QString& label,
                         const QHash<QString, QString>& modes = {}) {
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

    // A collection's own list of modes ({"modes": [{"modeId", "name"}, …]}):
    // the name of each id, the first where an id repeats.
    static QHash<QString, QString> modesListed(const QJsonObject& collection) {
        QHash<QString, QString> names;
        for (const QJsonValue mode : collection.value(QLatin1String("modes")).toArray()) {
            const QJsonObject o = mode.toObject();
            const QJsonValue id = o.value(QLatin1String("modeId"));
            const QJsonValue name = o.value(QLatin1String("name"));
            if (id.isString() && name.isString() && !name.toString().isEmpty() &&
                !names.contains(id.toString()))
                names.insert(id.toString(), name.toString());
        }
        return names;
    }

    // The collection a variable belongs to: the one its "variableCollectionId"
    // names, else the one around it, else the file's own.
    qsizetype collectionOf(const QJsonObject& variable) {
        const QJsonValue id = variable.value(QLatin1String("variableCollectionId"));
        if (id.isString())
            return collection(QStringLiteral("id ") + id.toString(),
                              m_collectionNames.value(id.toString(), id.toString()),
                              m_collectionModes.value(id.toString()));
        if (!m_enclosingCollections.isEmpty()) return m_enclosingCollections.last();
        // The file's own collection: the modes it names are those of the file.
        return collection(QString(), QString(), m_modeNames);
    }

    // An object that holds a collection's modes or variables is one (a mode
    // that lists its own variables excepted).
    static bool isCollection(const QJsonObject& o) {
        return o.contains(QLatin1String("modes")) || o.value(QLatin1String("variables")).isArray() ||
               o.value(QLatin1String("variables")).isObject();
    }

    // A variable, a token, or neither (then a group).
    enum class Form { variable, token, group };

    static Form formOf(const QJsonObject& o) {
        const bool hasValue = o.contains(QLatin1String("value"));
        if (o.value(QLatin1String("name")).isString() &&
            (hasValue || o.contains(QLatin1String("valuesByMode"))))
            return Form::variable;
        const bool hasDollarValue = o.contains(QLatin1String("$value"));
        if (!hasDollarValue && !hasValue) return Form::group;
        // A token's value that is a plain object makes the token a group.
        const QJsonValue value = o.value(hasDollarValue ? QLatin1String("$value") : QLatin1String("value"));
        return value.isObject() && !isColorObject(value) && !isAliasObject(value) ? Form::group : Form::token;
    }

    static QJsonValue tokenType(const QJsonObject& o) {
        return o.contains(QLatin1String("$type")) ? o.value(QLatin1String("$type"))
                                                  : o.value(QLatin1String("type"));
    }

    static bool isLeaf(const QJsonValue& value) {
        return value.isObject() && formOf(value.toObject()) != Form::group;
    }

    void walkObject(const QJsonObject& o, QStringList& path, bool isMode = false) {
        switch (formOf(o)) {
        case Form::variable:
            return addVariable(o);
        case Form::token: {
            if (isColorType(tokenType(o)))
                add(path.join(u'.'), o.contains(QLatin1String("$value")) ? o.value(QLatin1String("$value"))
                                                                         : o.value(QLatin1String("value")));
            return;
        }
        case Form::group:
            break;
        }

        // A colour written in a colour space is not read, in either form of
        // its token: nothing of it comes in ("$value" is skipped as a "$" key,
        // "value" here), and a colour token is noted.
        const bool hasDollarValue = o.contains(QLatin1String("$value"));
        const QLatin1String valueKey = hasDollarValue ? QLatin1String("$value") : QLatin1String("value");
        const bool colourSpace = isColourSpaceObject(o.value(valueKey));
        if (colourSpace && isColorType(tokenType(o)) && !path.isEmpty()) m_colourSpace.add(path.join(u'.'));

        // The variables inside a collection take its default mode.
        const QJsonValue defaultMode = o.value(QLatin1String("defaultModeId"));
        if (defaultMode.isString()) m_enclosingDefaultModes.append(defaultMode.toString());
        const bool opensCollection = !isMode && isCollection(o);
        if (opensCollection) {
            // By its id when it has one: its variables may name it so.
            const QJsonValue id = o.value(QLatin1String("id"));
            const QJsonValue name = o.value(QLatin1String("name"));
            const QString label = name.isString() ? name.toString() : QString();
            m_enclosingCollections.append(
                id.isString()
                    ? collection(QStringLiteral("id ") + id.toString(), label, modesListed(o))
                    : collection(QStringLiteral("at %1").arg(m_collections.size()), label, modesListed(o)));
        }

        // A group. QJsonObject iterates its keys in ascending order; the
        // variables by key come in their collection's order.
        const auto variables = m_tracksWhere && m_where.endsWith(QLatin1String("/variables"))
                                   ? m_keyOrder.constFind(m_where)
                                   : m_keyOrder.constEnd();
        const QStringList keys =
            variables != m_keyOrder.constEnd() ? variablesInOrder(o, *variables) : o.keys();
        for (const QString& key : keys) {
            if (key.startsWith(u'$') || (colourSpace && key == valueKey)) continue;
            const QJsonValue member = o.value(key);
            const qsizetype mark = m_where.size();
            if (m_tracksWhere) m_where += JSONKeyOrder::pointerSegment(key);
            if (key == QLatin1String("modes") && member.isArray() &&
                listsVariablesPerMode(member.toArray())) {
                walkModes(member.toArray(), path);
            } else if (isWrapperKey(key) && (member.isArray() || member.isObject())) {
                walk(member, path);
            } else {
                path.append(key);
                walk(member, path);
                path.removeLast();
            }
            m_where.truncate(mark);
        }

        if (opensCollection) m_enclosingCollections.removeLast();
        if (defaultMode.isString()) m_enclosingDefaultModes.removeLast();
    }

    // A design tool's variable: its own name, whatever the path.
    void addVariable(const QJsonObject& o) {
        const QString name = o.value(QLatin1String("name")).toString();
        const qsizetype in = collectionOf(o);
        const QJsonValue type = o.contains(QLatin1String("type")) ? o.value(QLatin1String("type"))
                                                                  : o.value(QLatin1String("resolvedType"));
        const std::optional<QJsonValue> value = isColorType(type) ? valueToRead(o, in) : std::nullopt;
        // Aliases may name it by its id: they lead to this very variable.
        const QJsonValue id = o.value(QLatin1String("id"));
        if (id.isString() && !m_ids.contains(id.toString()))
            m_ids.insert(id.toString(), value ? qsizetype(m_entries.size()) : -1);
        if (value) m_entries.push_back({name, name, *value, in, true});
    }

    // The variable's value, in one mode when it has one per mode (the modes
    // read and left out are noted under its collection).
    std::optional<QJsonValue> valueToRead(const QJsonObject& o, qsizetype in) {
        if (o.contains(QLatin1String("value"))) return o.value(QLatin1String("value"));
        const QJsonObject modes = o.value(QLatin1String("valuesByMode")).toObject();
        if (modes.isEmpty()) return std::nullopt;
        const QStringList written = modesAsWritten(modes);
        const QString mode = modeToRead(o, modes, written);
        Collection& c = m_collections[std::size_t(in)];
        for (const QString& key : written) {
            (key == mode ? c.modesRead : c.modesLeftOut).add(key);
            // Collections may reuse mode ids: a mode is named by its own collection.
            c.modeNames.insert(key, c.declaredModes.value(key, key));
            c.modePlaces.insert(key, key);
        }
        return modes.value(mode);
    }

    // Modes that each list their variables ({"modes": [{"name": "Light",
    // "variables": […]}, …]}): the first is read, the others are noted.
    static bool listsVariablesPerMode(const QJsonArray& modes) {
        return std::any_of(modes.begin(), modes.end(), [](const QJsonValue& mode) {
            return mode.isObject() && mode.toObject().contains(QLatin1String("variables"));
        });
    }

    void walkModes(const QJsonArray& modes, QStringList& path) {
        const qsizetype in = m_enclosingCollections.isEmpty() ? -1 : m_enclosingCollections.last();
        bool read = false;
        for (qsizetype index = 0; index < modes.size(); ++index) {
            const QJsonObject mode = modes.at(index).toObject();
            if (!mode.contains(QLatin1String("variables"))) continue;
            const QString place = QString::number(index + 1);
            const QJsonValue name = mode.value(QLatin1String("name"));
            if (in >= 0) {
                Collection& c = m_collections[std::size_t(in)];
                c.modeNames.insert(place,
                                   name.isString() && !name.toString().isEmpty() ? name.toString() : place);
                c.modePlaces.insert(place, place);
                (read ? c.modesLeftOut : c.modesRead).add(place);
            }
            if (read) continue;
            read = true;
            const qsizetype mark = m_where.size();
            if (m_tracksWhere) m_where += JSONKeyOrder::pointerSegment(index);
            if (name.isString()) path.append(name.toString());
            if (path.size() > maximumPaletteDepth)
                m_cut = true; // as walk() leaves out a group this deep
            else
                walkObject(mode, path, true);
            if (name.isString()) path.removeLast();
            m_where.truncate(mark);
        }
    }

    // The keys of a "variables" object in the order its variables come in:
    // those a collection lists ("variableIds") in its order, from where the
    // first of them stands in the file; the others where the file writes
    // them. A text whose order was not found keeps the parsed order.
    QStringList variablesInOrder(const QJsonObject& o, const QStringList& written) const {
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
                    if (j != placeOfId.constEnd() && !placed[std::size_t(*j)] &&
                        collections[*j] == collection)
                        place(*j);
                }
            }
            if (!placed[std::size_t(i)]) place(i);
        }
        return out;
    }

    // The keys of the variable's "valuesByMode" in the order the file writes
    // them. (The parsed object has them in the order that sorts as text:
    // "10:0" before "9:0".)
    QStringList modesAsWritten(const QJsonObject& modes) const {
        QStringList keys;
        const auto written =
            m_keyOrder.constFind(m_where + JSONKeyOrder::pointerSegment(QStringLiteral("valuesByMode")));
        if (written != m_keyOrder.constEnd())
            for (const QString& key : *written)
                if (modes.contains(key)) keys.append(key);
        if (keys.size() != modes.size()) keys = modes.keys();
        return keys;
    }

    // The collection's default mode when the file names it, else the first
    // mode the file writes for the variable.
    QString modeToRead(const QJsonObject& variable, const QJsonObject& modes,
                       const QStringList& written) const {
        QString defaultMode;
        const QJsonValue collection = variable.value(QLatin1String("variableCollectionId"));
        if (collection.isString()) defaultMode = m_collectionDefaultModes.value(collection.toString());
        if (defaultMode.isEmpty() && !m_enclosingDefaultModes.isEmpty())
            defaultMode = m_enclosingDefaultModes.last();
        return !defaultMode.isEmpty() && modes.contains(defaultMode) ? defaultMode : written.first();
    }

    // Collections by id with their default mode ({"id", "defaultModeId"}, the
    // variables naming theirs in "variableCollectionId") and their name, and
    // the names of modes ({"modeId", "name"}), wherever the file keeps them.
    void findCollectionsAndModes(const QJsonValue& value) {
        if (value.isArray()) {
            for (const QJsonValue element : value.toArray())
                findCollectionsAndModes(element);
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
            if (it.value().isObject() || it.value().isArray()) findCollectionsAndModes(it.value());
    }

    void walkArray(const QJsonArray& array, QStringList& path) {
        qsizetype index = 0;
        for (const QJsonValue element : array) {
            const qsizetype mark = m_where.size();
            if (m_tracksWhere) m_where += JSONKeyOrder::pointerSegment(index);
            ++index;
            bool named = false;
            if (element.isObject()) {
                const QJsonObject o = element.toObject();
                const QJsonValue name = o.value(QLatin1String("name"));
                if (name.isString() && !o.contains(QLatin1String("value")) &&
                    !o.contains(QLatin1String("valuesByMode"))) {
                    named = true;
                    path.append(name.toString());
                    walk(element, path);
                    path.removeLast();
                }
            }
            if (!named) walk(element, path);
            m_where.truncate(mark);
        }
    }

    // Why the last resolution found no colour, when a reference led nowhere.
    enum class Miss { none, unresolved, unknownAlias, colourSpace };

    // Style Dictionary writes a reference to the token's value:
    // "{color.base.red.value}" names the token color.base.red. Empty for
    // any other reference.
    static QString styleDictionaryTarget(const QString& name) {
        const qsizetype dot = name.lastIndexOf(u'.');
        const QStringView last = QStringView(name).mid(dot + 1);
        if (dot > 0 && (last == QLatin1String("value") || last == QLatin1String("$value")))
            return name.left(dot);
        return {};
    }

    // A name is looked up as the entries come in, then as a variable's own
    // name (an alias by name to a variable renamed under its collection).
    const QJsonValue* lookUp(const QString& name) const {
        for (const auto* table : {&m_table, &m_ownNames}) {
            if (const auto it = table->constFind(name); it != table->constEnd()) return &*it;
            if (const QString target = styleDictionaryTarget(name); !target.isEmpty())
                if (const auto it = table->constFind(target); it != table->constEnd()) return &*it;
        }
        return nullptr;
    }

    std::optional<ColorValue> follow(const QString& name, int depth, Miss ifMissing) const {
        const QJsonValue* value = lookUp(name);
        if (!value) {
            // A token written as a colour-space object is in no table: the
            // reference is left out for that, not for leading nowhere.
            m_miss = m_colourSpace.contains(name) || m_colourSpace.contains(styleDictionaryTarget(name))
                         ? Miss::colourSpace
                         : ifMissing;
            return std::nullopt;
        }
        return resolve(*value, depth + 1);
    }

    std::optional<ColorValue> resolve(const QJsonValue& value, int depth) const {
        if (depth >= 5) {
            m_miss = Miss::unresolved; // too deep, or in a circle
            return std::nullopt;
        }
        if (value.isString()) {
            const QString text = value.toString();
            if (text.startsWith(u'{') && text.endsWith(u'}') && text.size() >= 2)
                return follow(text.mid(1, text.size() - 2), depth, Miss::unresolved);
            // Token values are stylesheet values: "700" is a font weight and
            // "0x…" is no CSS at all, so a hexadecimal colour needs its "#".
            return CSSColorParser::parseStylesheetValue(text);
        }
        if (value.isObject()) {
            const QJsonObject o = value.toObject();
            if (isColorObject(value)) return colorObject(o);
            const bool alias = isVariableAlias(o);
            const QJsonValue name = o.value(QLatin1String("name"));
            // An alias by id leads to that very variable, whatever its name.
            const QJsonValue id = o.value(QLatin1String("id"));
            if (alias && id.isString()) {
                const auto variable = m_ids.constFind(id.toString());
                if (variable != m_ids.constEnd()) {
                    if (*variable < 0) return std::nullopt; // a variable that holds no colour
                    return resolve(m_entries[std::size_t(*variable)].value, depth + 1);
                }
            }
            // {"collection": "Theme", "name": "bg"}: that collection's bg.
            const QJsonValue collection = o.value(QLatin1String("collection"));
            if (name.isString() && collection.isString()) {
                const auto it =
                    m_byCollection.constFind(collectionMember(collection.toString(), name.toString()));
                if (it != m_byCollection.constEnd()) return resolve(*it, depth + 1);
            }
            if (name.isString())
                return follow(name.toString(), depth, alias ? Miss::unknownAlias : Miss::unresolved);
            if (alias) {
                m_miss = Miss::unknownAlias;
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    std::vector<Entry> m_entries;
    QHash<QString, QJsonValue> m_table;        // the first entry of each name
    QHash<QString, QJsonValue> m_ownNames;     // the first entry of each variable's own name
    QHash<QString, QJsonValue> m_byCollection; // a collection's variable by its own name
    QHash<QString, qsizetype> m_ids;           // a design-tool variable's id -> its entry (-1: no colour)
    bool m_cut = false;
    mutable Miss m_miss = Miss::none;
    NameList m_colourSpace; // tokens written as colour-space objects

    std::vector<Collection> m_collections;
    QHash<QString, qsizetype> m_collectionIndex;
    QList<qsizetype> m_enclosingCollections;
    QHash<QString, QString> m_collectionNames;                 // by collection id
    QHash<QString, QHash<QString, QString>> m_collectionModes; // by collection id: mode id -> name

    // Modes and variables: the keys of each "valuesByMode" and "variables"
    // object in the order the file writes them, by JSON Pointer; where the
    // walk is, as one; each collection's own order of its variables
    // ("variableIds"), by collection id; collections' default modes by
    // collection id and around the walk; modes' names by id, the first of
    // each id in the file (for variables outside any collection).
    bool m_tracksWhere =
        false; // only files with values per mode or variables by key keep track of where the walk is
    QHash<QString, QStringList> m_keyOrder;
    struct ListedVariables {
        QStringList order;
        QSet<QString> ids;
    };
    QHash<QString, ListedVariables> m_collectionVariableIds;
    QString m_where;
    QHash<QString, QString> m_collectionDefaultModes;
    QStringList m_enclosingDefaultModes;
    QHash<QString, QString> m_modeNames;
};

} // namespace

QList<DesignToken> parseTokensJSON(const QString& text, const QString& set, Notes* notes) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || (!document.isObject() && !document.isArray())) return {};
    const QJsonValue root =
        document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
    JSONReader reader(text, root);
    QStringList path;
    reader.walk(root, path);
    reader.finish();
    if (notes) {
        if (reader.cut()) notes->leftOutDeeperThan = maximumPaletteDepth;
        notes->modes = reader.modes();
    }
    return reader.tokens(set, notes);
}

} // namespace tessik::TokenImporter
