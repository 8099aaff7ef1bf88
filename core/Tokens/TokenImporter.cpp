#include "Tokens/TokenImporter.h"
#include "RawValue.h"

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

QString toRawValue(Kind kind) {
    switch (kind) {
    case Kind::auto_:
        return QStringLiteral("auto");
    case Kind::css:
        return QStringLiteral("css");
    case Kind::tokensJSON:
        return QStringLiteral("tokensJSON");
    }
    return {};
}

std::optional<Kind> kindFromRawValue(const QString& raw) {
    return caseWithRawValue(allKinds(), raw);
}

const std::array<Kind, 3>& allKinds() {
    static const std::array<Kind, 3> kinds = {Kind::auto_, Kind::css, Kind::tokensJSON};
    return kinds;
}

namespace {

// ---------------------------------------------------------------------------
// CSS declarations.
//
// A declaration is "--", a custom property name, Unicode white space, ":",
// white space, a value of anything but ";", "{" and "}", then ";" — the shape
// of  --(NAME)\s*:\s*([^;{}]+);  scanned leftmost first, on after each match.
// The name is what CSS takes for one: ASCII letters, digits, "_" and "-", any
// other character from U+0080 on that is not white space (so --café-crème is
// one name), and backslash escapes ("\e9 " or "\:"), decoded in the token's
// name. A regular-expression engine retries the whole tail of the text from
// every "--", which is quadratic on a long run of hyphens or of unterminated
// declarations; this scanner finds the same matches in linear time by
// remembering the name, white-space and delimiter ends it has already found.

// White space as \s matches it with Unicode properties: the separators and the
// ASCII controls tab, line feed, vertical tab, form feed, carriage return.
bool isPatternSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u == ' ' || (u >= 0x09 && u <= 0x0d)) return true;
    if (u < 0x80) return false;
    switch (c.category()) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        return u == 0x85;
    }
}

bool isNameChar(QChar c) {
    const char16_t u = c.unicode();
    if (u >= 0x80) return !isPatternSpace(c);
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

bool isCSSNewline(QChar c) {
    return c == u'\n' || c == u'\r' || c == u'\f';
}
bool isCSSWhiteSpace(QChar c) {
    return c == u' ' || c == u'\t' || isCSSNewline(c);
}

// The end of the escape whose backslash is at i, or i when it is no escape
// (a backslash before a line break or at the end of the text).
qsizetype escapeEnd(const QString& text, qsizetype i) {
    const qsizetype n = text.size();
    if (i + 1 >= n || isCSSNewline(text[i + 1])) return i;
    qsizetype j = i + 1;
    if (isHexDigit(text[j])) {
        while (j < n && j < i + 7 && isHexDigit(text[j]))
            ++j;
        // One white-space character ends a hexadecimal escape and belongs to it.
        if (j < n && isCSSWhiteSpace(text[j]))
            j += (text[j] == u'\r' && j + 1 < n && text[j + 1] == u'\n') ? 2 : 1;
        return j;
    }
    if (text[j].isHighSurrogate() && j + 1 < n && text[j + 1].isLowSurrogate()) return j + 2;
    return j + 1;
}

// For every position, where a name starting there ends (the position itself
// when no name starts there). Filled from the end, so every query is one look-up.
std::vector<qsizetype> nameEnds(const QString& text) {
    const qsizetype n = text.size();
    std::vector<qsizetype> end(static_cast<std::size_t>(n) + 1);
    end[static_cast<std::size_t>(n)] = n;
    for (qsizetype i = n - 1; i >= 0; --i) {
        qsizetype next = i;
        if (text[i] == u'\\')
            next = escapeEnd(text, i);
        else if (isNameChar(text[i]))
            next = i + 1;
        end[static_cast<std::size_t>(i)] = next == i ? i : end[static_cast<std::size_t>(next)];
    }
    return end;
}

// The name as CSS reads it: escapes replaced by what they stand for.
QString unescapedName(QStringView raw) {
    if (!raw.contains(u'\\')) return raw.toString();
    QString out;
    out.reserve(raw.size());
    const QString text = raw.toString();
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] != u'\\') {
            out += text[i++];
            continue;
        }
        const qsizetype e = escapeEnd(text, i);
        if (e == i) {
            out += text[i++];
            continue;
        }
        if (isHexDigit(text[i + 1])) {
            qsizetype j = i + 1;
            char32_t code = 0;
            while (j < e && isHexDigit(text[j]))
                code = code * 16 + static_cast<char32_t>(QStringView(text).mid(j++, 1).toUInt(nullptr, 16));
            // CSS reads zero, surrogates and values past Unicode as the replacement character.
            if (code == 0 || (code >= 0xd800 && code <= 0xdfff) || code > 0x10ffff) code = 0xfffd;
            out += QString::fromUcs4(&code, 1);
        } else {
            out += QStringView(text).mid(i + 1, e - i - 1);
        }
        i = e;
    }
    return out;
}

bool isDelimiter(QChar c) {
    const char16_t u = c.unicode();
    return u == ';' || u == '{' || u == '}';
}

struct Declaration {
    QString name;  // without "--", escapes decoded
    QString value; // capture as matched, not yet trimmed
};

// A forward-only cache of "the first position at or after q where pred stops
// (or starts) holding". Queries come in non-decreasing order in the scanner;
// the cache stays correct for any order, merely slower.
class ForwardFind {
public:
    ForwardFind(const QString& text, bool (*pred)(QChar), bool findTrue)
        : m_text(text), m_pred(pred), m_findTrue(findTrue) {}

    qsizetype from(qsizetype q) {
        if (q >= m_from && q <= m_at) return m_at;
        const qsizetype n = m_text.size();
        qsizetype i = q;
        while (i < n && m_pred(m_text[i]) != m_findTrue)
            ++i;
        m_from = q;
        m_at = i;
        return i;
    }

private:
    const QString& m_text;
    bool (*m_pred)(QChar);
    bool m_findTrue;
    qsizetype m_from = -1;
    qsizetype m_at = -2;
};

std::vector<Declaration> declarations(const QString& text) {
    std::vector<Declaration> result;
    const qsizetype n = text.size();
    if (!text.contains(QLatin1String("--"))) return result;
    const std::vector<qsizetype> nameEnd = nameEnds(text);
    ForwardFind afterName(text, isPatternSpace, false);
    ForwardFind afterColon(text, isPatternSpace, false);
    ForwardFind delimiter(text, isDelimiter, true);

    qsizetype p = 0;
    while (p + 2 < n) {
        p = text.indexOf(QLatin1String("--"), p);
        if (p < 0) break;
        const qsizetype nameStart = p + 2;
        const qsizetype e = nameStart <= n ? nameEnd[static_cast<std::size_t>(nameStart)] : nameStart;
        if (e == nameStart) {
            ++p;
            continue;
        }
        const qsizetype colon = afterName.from(e);
        if (colon >= n || text[colon] != u':') {
            ++p;
            continue;
        }
        const qsizetype v0 = colon + 1;
        const qsizetype end = delimiter.from(v0);
        if (end >= n || text[end] != u';' || end == v0) {
            ++p;
            continue;
        }
        // The leading \s* is greedy but gives back one character when the
        // value would otherwise be empty.
        qsizetype valueStart = afterColon.from(v0);
        if (valueStart >= end) valueStart = end - 1;
        result.push_back({unescapedName(QStringView(text).mid(nameStart, e - nameStart)),
                          text.mid(valueStart, end - valueStart)});
        p = end + 1;
    }
    return result;
}

QStringView trimSpacesAndTabs(QStringView s) {
    qsizetype a = 0, b = s.size();
    while (a < b && (s[a] == u' ' || s[a] == u'\t'))
        ++a;
    while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t'))
        --b;
    return s.mid(a, b - a);
}

// ---------------------------------------------------------------------------
// JSON.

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

bool looksLikeJSON(const QString& text) {
    for (QChar c : text) {
        if (c.isSpace()) continue;
        return c == u'{' || c == u'[';
    }
    return false;
}

Swatch swatchFor(const DesignToken& token, const QDateTime& now) {
    return Swatch(QUuid::createUuid(), token.color, token.name, QString(), now);
}

} // namespace

QList<DesignToken> parseCSS(const QString& text, const QString& set) {
    const std::vector<Declaration> found = declarations(text);

    QHash<QString, QString> table; // the last declared value of each name
    std::vector<QString> values;
    values.reserve(found.size());
    for (const Declaration& d : found) {
        values.push_back(trimSpacesAndTabs(d.value).toString());
        table.insert(d.name, values.back());
    }

    QList<DesignToken> tokens;
    QSet<QString> produced;
    for (std::size_t i = 0; i < found.size(); ++i) {
        QString value = values[i];
        if (value.startsWith(QLatin1String("var("))) {
            const QStringView inner = trimSpacesAndTabs(QStringView(value).mid(4, value.size() - 5));
            if (inner.startsWith(QLatin1String("--"))) {
                const auto it = table.constFind(unescapedName(inner.mid(2)));
                if (it != table.constEnd()) value = *it;
            }
        }
        const auto color = CSSColorParser::parseStylesheetValue(value);
        if (!color || produced.contains(found[i].name)) continue;
        produced.insert(found[i].name);
        tokens.append(DesignToken{QStringLiteral("--") + found[i].name, *color, set});
    }
    return tokens;
}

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

namespace {

// "A", "A and B", "A, B and C".
QString listed(const QStringList& names) {
    if (names.size() < 2) return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.last();
}

// "the mode Dark" or "the modes Dark and Dim".
QString modes(const QStringList& names) {
    return (names.size() == 1 ? QStringLiteral("the mode ") : QStringLiteral("the modes ")) + listed(names);
}

} // namespace

QString describe(const Notes& notes) {
    QStringList sentences;
    if (notes.leftOutDeeperThan)
        sentences.append(QStringLiteral("Groups nested deeper than %1 levels were left out.")
                             .arg(*notes.leftOutDeeperThan));
    const int total = notes.colourSpaceObjects + notes.referencesToColourSpace + notes.unresolvedReferences +
                      notes.unknownAliases + notes.repeatedVariables;
    if (total > 0) {
        QStringList why;
        if (notes.colourSpaceObjects == 1)
            why.append(QStringLiteral("1 written as a color-space object, which is not read"));
        else if (notes.colourSpaceObjects > 1)
            why.append(QStringLiteral("%1 written as color-space objects, which are not read")
                           .arg(notes.colourSpaceObjects));
        if (notes.referencesToColourSpace == 1)
            why.append(QStringLiteral("1 with a reference to ") + (notes.colourSpaceObjects == 1
                                                                       ? QStringLiteral("it")
                                                                       : QStringLiteral("one of them")));
        else if (notes.referencesToColourSpace > 1)
            why.append(QStringLiteral("%1 with references to ").arg(notes.referencesToColourSpace) +
                       (notes.colourSpaceObjects == 1 ? QStringLiteral("it") : QStringLiteral("them")));
        if (notes.unresolvedReferences == 1)
            why.append(QStringLiteral("1 with an unresolved reference"));
        else if (notes.unresolvedReferences > 1)
            why.append(QStringLiteral("%1 with unresolved references").arg(notes.unresolvedReferences));
        if (notes.unknownAliases == 1)
            why.append(QStringLiteral("1 with an alias to an unknown variable"));
        else if (notes.unknownAliases > 1)
            why.append(QStringLiteral("%1 with aliases to unknown variables").arg(notes.unknownAliases));
        if (notes.repeatedVariables == 1)
            why.append(QStringLiteral("1 variable named like an earlier one of its collection"));
        else if (notes.repeatedVariables > 1)
            why.append(QStringLiteral("%1 variables named like earlier ones of their collections")
                           .arg(notes.repeatedVariables));
        sentences.append((total == 1 ? QStringLiteral("1 token was left out: ")
                                     : QStringLiteral("%1 tokens were left out: ").arg(total)) +
                         why.join(QStringLiteral(", ")) + u'.');
    }
    for (const Notes::Modes& m : notes.modes) {
        QString sentence = modes(m.leftOut) + (m.leftOut.size() == 1 ? QStringLiteral(" was left out.")
                                                                     : QStringLiteral(" were left out."));
        if (!m.read.isEmpty())
            sentence = QStringLiteral("only ") + modes(m.read) +
                       (m.read.size() == 1 ? QStringLiteral(" was read; ") : QStringLiteral(" were read; ")) +
                       sentence;
        if (m.collection.isEmpty())
            sentence[0] = sentence[0].toUpper();
        else
            sentence = QStringLiteral("In ") + m.collection + u' ' + sentence;
        sentences.append(sentence);
    }
    return sentences.join(u' ');
}

QList<DesignToken> importTokens(const QString& text, const QString& setName, Kind kind, Notes* notes) {
    switch (kind) {
    case Kind::css:
        return parseCSS(text, setName);
    case Kind::tokensJSON:
        return parseTokensJSON(text, setName, notes);
    case Kind::auto_:
        return looksLikeJSON(text) ? parseTokensJSON(text, setName, notes) : parseCSS(text, setName);
    }
    return {};
}

std::optional<Palette> palette(const QString& text, const QString& name,
                               const std::optional<QString>& sourcePath, Kind kind, Notes* notes) {
    const QList<DesignToken> tokens = importTokens(text, name, kind, notes);
    if (tokens.isEmpty()) return std::nullopt;
    return palette(tokens, name, sourcePath, QUuid::createUuid());
}

Palette palette(const QList<DesignToken>& tokens, const QString& name,
                const std::optional<QString>& sourcePath, const QUuid& id) {
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QList<const DesignToken*> loose;
    QStringList groupKeys;
    QHash<QString, QList<const DesignToken*>> groups;
    for (const DesignToken& token : tokens) {
        if (token.name.startsWith(QLatin1String("--"))) {
            loose.append(&token);
            continue;
        }
        QStringList pieces;
        for (const QString& dotted : token.name.split(u'.'))
            for (const QString& piece : dotted.split(u'/'))
                if (!piece.isEmpty()) pieces.append(piece);
        if (pieces.size() < 2) {
            loose.append(&token);
            continue;
        }
        pieces.removeLast();
        const QString key = pieces.join(QLatin1String(" / "));
        if (!groups.contains(key)) groupKeys.append(key);
        groups[key].append(&token);
    }

    // A single group with nothing beside it is just the palette itself.
    if (loose.isEmpty() && groupKeys.size() == 1) {
        loose = groups.value(groupKeys.first());
        groupKeys.clear();
    }

    QList<Swatch> swatches;
    for (const DesignToken* token : loose)
        swatches.append(swatchFor(*token, now));

    QList<Palette> children;
    for (const QString& key : groupKeys) {
        QList<Swatch> groupSwatches;
        for (const DesignToken* token : groups.value(key))
            groupSwatches.append(swatchFor(*token, now));
        children.append(Palette(QUuid::createUuid(), key, QString(), groupSwatches, {}, now, now));
    }
    return Palette(id, name, QString(), swatches, children, now, now, sourcePath);
}

} // namespace tessik::TokenImporter
