#pragma once

// The names of a design-token JSON document's entries. A token's name is the
// path of group names down to it joined with "." (color.brand.500), so a
// group name as long as the file, over a thousand tokens, made names that
// together grew with the square of the file. Here each whole name is known
// by a node (Names: equal texts, however they were joined, are one node)
// and its length, and only its start is kept (NameBound::headLength), which
// is all the name it becomes needs: a token's name longer than the names
// the library keeps is cut as every name that enters is (NameBound).
// References are still followed by the whole name as the file writes it.

#include "Palettes/NameBound.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <vector>

namespace tessik::TokenJSON {

// Every name the document gives, as a tree of their texts that shares what
// they begin with: a name is found or added from one it extends in time
// linear in what it adds, and two names of the same text are the same node,
// whether "a.b" then "c" or "a" then "b.c" made them.
class Names {
public:
    using Node = qint32;
    static constexpr Node root = 0; // the empty name
    static constexpr Node none = -1;

    Names();
    // The node of `from`'s name followed by `more`, added when new (a new
    // part of it keeps a share of `more`, not a copy).
    Node extend(Node from, const QString& more);
    // The node of `from`'s name followed by `more`, or none when no name
    // added begins with that text. (A node found may be where two names
    // part and be the name of no entry: tables by node tell.)
    Node find(Node from, QStringView more) const;
    Node find(QStringView name) const { return find(root, name); }

private:
    struct Edge {
        QString text; // the text along the edge is text[from, from + size)
        qsizetype from = 0;
        qsizetype size = 0;
        Node to = none;
    };
    static quint64 key(Node node, char16_t first) { return (quint64(quint32(node)) << 16) | first; }
    Node newNode();

    Node m_count = 1;
    QHash<quint64, Edge> m_edges; // by the node it leaves and its first unit
};

// A name as the walk and the references hold it.
struct Name {
    Names::Node node = Names::root;
    qsizetype length = 0; // of the whole name
    // The whole name when it is no longer than NameBound::headLength, else
    // its start of that length.
    QString head;
    // A long name cut as every name that enters is (before numbering).
    QString cut;

    bool isLong() const { return length > NameBound::maximumLength; }
    // The name a token takes: the whole name, or cut when it is longer than
    // the library keeps.
    const QString& shown() const { return isLong() ? cut : head; }
};

// The path of group names down to where the walk is, joined with ".". Each
// name's node is found as its key comes in; its start and cut are made only
// where the walk asks for them (a token and the group that holds it), from
// the nearest group above that has them.
class Path {
public:
    explicit Path(Names& names) : m_names(names) { m_steps.push_back({Name{}, true}); }
    // How many names it holds.
    qsizetype size() const { return m_keys.size(); }
    bool isEmpty() const { return m_keys.isEmpty(); }
    void append(const QString& key);
    void removeLast();
    // The names joined.
    const Name& joined();
    // The names but the last, each cut as a name is and joined with ".":
    // the groups a value is in, apart from those of other values however
    // long their names. Made once for each group.
    const QString& group();

private:
    void make(qsizetype step);

    Names& m_names;
    QStringList m_keys;
    struct Step {
        Name name;
        bool made = false;              // whether its head (and cut) are made
        std::optional<QString> keysCut; // group(), once asked for
    };
    std::vector<Step> m_steps; // the empty name, then one for each key
};

// The Name of a text given whole (a design tool's variable names itself).
Name nameOf(Names& names, const QString& text);
// The Name of `name` followed by `more`, in time that depends on `more`
// and the bound, not on how long `name` is.
Name extended(Names& names, const Name& name, const QString& more);

} // namespace tessik::TokenJSON
