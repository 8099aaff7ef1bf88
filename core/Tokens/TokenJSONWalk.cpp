/*
 * Descends the parsed document and gathers its colour values as entries, along with variable ids,
 * colour-space tokens and whether anything was too deep. walk() applies the depth limit and hands
 * objects, arrays and text on; walkObject() either records a leaf or goes back to walk() for each
 * member. The path, the place in the key order and the stacks of enclosing collections and default
 * modes are shared by the whole recursion, so each step that changes one puts it back before it
 * returns. Tokens are named by the path, variables by their own name.
 */
#include "Tokens/TokenJSONWalk.h"

#include "Palettes/Palette.h"
#include "Tokens/TokenJSONValues.h"

#include <algorithm>

namespace tessik::TokenJSON {

namespace {

// One mode with a "variables" key is enough; walkModes() passes over the modes that have none.
bool listsVariablesPerMode(const QJsonArray& modes) {
    return std::any_of(modes.begin(), modes.end(), [](const QJsonValue& mode) {
        return mode.isObject() && mode.toObject().contains(QLatin1String("variables"));
    });
}

} // namespace

Walk::Walk(const QString& text, const QJsonValue& document, Collections& collections, Names& names)
    : m_collections(collections), m_names(names) {
    // The modes of each variable, and a design tool's REST export keeps
    // its variables in an object by id, which the parsed object sorts as
    // text (n01, n10, n11, n02, …).
    const bool findsModes = text.contains(QLatin1String("valuesByMode"));
    QStringList ordered;
    if (findsModes) ordered.append(QStringLiteral("valuesByMode"));
    if (text.contains(QLatin1String("variables"))) ordered.append(QStringLiteral("variables"));
    if (!ordered.isEmpty()) m_keyOrder = JSONKeyOrder::keysOfObjectsNamed(text, ordered);
    // With no key order found there is no place to follow, and members come in the sorted order of
    // QJsonObject.
    m_tracksWhere = !m_keyOrder.isEmpty();
    // The collections get the whole document here, before the walk meets its first variable, so
    // what they learn does not depend on how far the walk has come.
    if (findsModes || text.contains(QLatin1String("variableCollectionId"))) m_collections.learn(document);
}

// Only groups and arrays are subject to the depth limit. Were it 3, a group under four names would
// be left out with all it holds, but a token or variable there would still be read. Numbers,
// booleans and null add nothing.
void Walk::walk(const QJsonValue& value, Path& path) {
    if ((value.isObject() || value.isArray()) && path.size() > maximumPaletteDepth && !isLeaf(value)) {
        m_cut = true;
        return;
    }
    if (value.isObject())
        walkObject(value.toObject(), path);
    else if (value.isArray())
        walkArray(value.toArray(), path);
    else if (value.isString())
        add(path, value);
}

void Walk::walkObject(const QJsonObject& o, Path& path, bool isMode) {
    switch (formOf(o)) {
    case Form::variable:
        return addVariable(o);
    case Form::token: {
        // A token of another type ends here as well: nothing is added and its members are not
        // walked.
        if (isColorType(tokenType(o)))
            add(path, o.contains(QLatin1String("$value")) ? o.value(QLatin1String("$value"))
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
    if (colourSpace && isColorType(tokenType(o)) && !path.isEmpty()) m_colourSpace.add(path.joined().node);

    // The variables inside a collection take its default mode.
    const QJsonValue defaultMode = o.value(QLatin1String("defaultModeId"));
    // Pushed only after the returns for variables and tokens above, and popped at the end under
    // the same condition, so the stack stays balanced.
    if (defaultMode.isString()) m_enclosingDefaultModes.append(defaultMode.toString());
    // A mode with its own "variables" would pass isCollection(), but its variables belong to the
    // collection already open around it.
    const bool opensCollection = !isMode && isCollection(o);
    if (opensCollection) {
        // By its id when it has one: its variables may name it so.
        const QJsonValue id = o.value(QLatin1String("id"));
        const QJsonValue name = o.value(QLatin1String("name"));
        const QString label = name.isString() ? name.toString() : QString();
        // The prefixes keep the two kinds of key apart: a collection with the id "0" is "id 0",
        // which can never equal the "at 0" of one without an id.
        m_enclosingCollections.append(
            id.isString() ? m_collections.collection(QStringLiteral("id ") + id.toString(), label,
                                                     Collections::modesListed(o))
                          : m_collections.collection(QStringLiteral("at %1").arg(m_collections.size()), label,
                                                     Collections::modesListed(o)));
    }

    // A group. QJsonObject iterates its keys in ascending order; the
    // variables by key come in their collection's order.
    const QStringList* variables = m_where.atVariables ? m_keyOrder.keys(m_where.place) : nullptr;
    const QStringList keys = variables ? m_collections.variablesInOrder(o, *variables) : o.keys();
    for (const QString& key : keys) {
        if (key.startsWith(u'$') || (colourSpace && key == valueKey)) continue;
        const QJsonValue member = o.value(key);
        const Where mark = m_where;
        // The flag holds just for the object directly under "variables"; one level further down it
        // is false again, so ordinary groups keep their sorted order.
        if (m_tracksWhere)
            m_where = {m_keyOrder.member(m_where.place, key), key == QLatin1String("variables")};
        // Must come before the wrapper test, which "modes" also passes: walk() would read the
        // variables of every mode instead of one.
        if (key == QLatin1String("modes") && member.isArray() && listsVariablesPerMode(member.toArray())) {
            walkModes(member.toArray(), path);
        } else if (isWrapperKey(key) && (member.isArray() || member.isObject())) {
            // Adds no name to the path: "brand" inside "collections" is brand, not
            // collections.brand. A wrapper key that holds plain text takes the branch below, under
            // its own name.
            walk(member, path);
        } else {
            path.append(key);
            walk(member, path);
            path.removeLast();
        }
        m_where = mark;
    }

    if (opensCollection) m_enclosingCollections.removeLast();
    if (defaultMode.isString()) m_enclosingDefaultModes.removeLast();
}

void Walk::addVariable(const QJsonObject& o) {
    const QString name = o.value(QLatin1String("name")).toString();
    const qsizetype in = m_collections.collectionOf(o, m_enclosingCollections);
    const QJsonValue type = o.contains(QLatin1String("type")) ? o.value(QLatin1String("type"))
                                                              : o.value(QLatin1String("resolvedType"));
    const std::optional<QJsonValue> value = isColorType(type) ? valueToRead(o, in) : std::nullopt;
    // Aliases may name it by its id: they lead to this very variable.
    const QJsonValue id = o.value(QLatin1String("id"));
    // The first variable with an id keeps it. The index is the entry's future place, so this must
    // run before the push below: with three entries held, the new one is 3. With -1, an alias by
    // that id ends without a colour instead of being tried by name.
    if (id.isString() && !m_ids.contains(id.toString()))
        m_ids.insert(id.toString(), value ? qsizetype(m_entries.size()) : -1);
    if (value) m_entries.push_back({nameOf(m_names, name), name, *value, in, true});
}

// A plain "value" wins over "valuesByMode", and then no modes are noted. Nothing is returned when
// neither offers a value.
std::optional<QJsonValue> Walk::valueToRead(const QJsonObject& o, qsizetype in) {
    if (o.contains(QLatin1String("value"))) return o.value(QLatin1String("value"));
    const QJsonObject modes = o.value(QLatin1String("valuesByMode")).toObject();
    if (modes.isEmpty()) return std::nullopt;
    const QStringList written = modesAsWritten(modes);
    const QString mode = m_collections.modeToRead(o, modes, written, m_enclosingDefaultModes);
    m_collections.noteModesOfVariable(in, written, mode);
    return modes.value(mode);
}

// Reads the first mode that lists variables and only notes the others, since the modes repeat the
// same variables with other values.
void Walk::walkModes(const QJsonArray& modes, Path& path) {
    const qsizetype in = m_enclosingCollections.isEmpty() ? -1 : m_enclosingCollections.last();
    bool read = false;
    for (qsizetype index = 0; index < modes.size(); ++index) {
        const QJsonObject mode = modes.at(index).toObject();
        if (!mode.contains(QLatin1String("variables"))) continue;
        const QString place = QString::number(index + 1);
        const QJsonValue name = mode.value(QLatin1String("name"));
        // The flag tells whether an earlier mode was read, so it is false for the one about to be
        // read. If only the second and third of three modes list variables, they are noted as "2"
        // with false and "3" with true.
        if (in >= 0) m_collections.noteListedMode(in, place, name, read);
        if (read) continue;
        // Set before the depth check: when this mode is too deep, no later one is read in its
        // place.
        read = true;
        const Where mark = m_where;
        if (m_tracksWhere) m_where = {m_keyOrder.element(m_where.place, index), false};
        if (name.isString()) path.append(name.toString());
        // walkObject() is called directly, to say that this is a mode, and so the limit in walk()
        // has to be applied here too.
        if (path.size() > maximumPaletteDepth)
            m_cut = true; // as walk() leaves out a group this deep
        else
            walkObject(mode, path, true);
        if (name.isString()) path.removeLast();
        m_where = mark;
    }
}

// The parsed object sorts its keys as text, which puts "10:0" before "2:0"; the key order gives
// them as the file has them. If the counts differ, say two keys found for three modes, the sorted
// keys are used so that no mode is lost.
QStringList Walk::modesAsWritten(const QJsonObject& modes) const {
    QStringList keys;
    if (const QStringList* written =
            m_keyOrder.keys(m_keyOrder.member(m_where.place, QStringLiteral("valuesByMode"))))
        for (const QString& key : *written)
            if (modes.contains(key)) keys.append(key);
    if (keys.size() != modes.size()) keys = modes.keys();
    return keys;
}

void Walk::walkArray(const QJsonArray& array, Path& path) {
    qsizetype index = 0;
    for (const QJsonValue element : array) {
        const Where mark = m_where;
        if (m_tracksWhere) m_where = {m_keyOrder.element(m_where.place, index), false};
        ++index;
        bool named = false;
        if (element.isObject()) {
            const QJsonObject o = element.toObject();
            const QJsonValue name = o.value(QLatin1String("name"));
            // A named element that is no variable opens a group of that name. A variable adds
            // nothing to the path, as its entry takes its own name.
            if (name.isString() && !o.contains(QLatin1String("value")) &&
                !o.contains(QLatin1String("valuesByMode"))) {
                named = true;
                path.append(name.toString());
                walk(element, path);
                path.removeLast();
            }
        }
        // The index never enters the path, so the texts of an array under "greys" all come in
        // under that one name.
        if (!named) walk(element, path);
        m_where = mark;
    }
}

} // namespace tessik::TokenJSON
