#include "Tokens/TokenJSONNames.h"

#include <algorithm>

namespace tessik::TokenJSON {

Names::Names() = default;

Names::Node Names::newNode() {
    return m_count++;
}

Names::Node Names::extend(Node from, QStringView more) {
    Node at = from;
    qsizetype i = 0;
    while (i < more.size()) {
        const auto it = m_edges.find(key(at, more[i].unicode()));
        if (it == m_edges.end()) {
            const Node leaf = newNode();
            const qsizetype rest = more.size() - i;
            m_edges.insert(key(at, more[i].unicode()), Edge{more.sliced(i).toString(), 0, rest, leaf});
            return leaf;
        }
        // Each unit of `more` is compared once: along the edge while it
        // matches, then the edge is split where they part.
        const QStringView along = QStringView(it->text).sliced(it->from, it->size);
        const qsizetype matched =
            std::mismatch(along.begin(), along.end(), more.begin() + i, more.end()).first - along.begin();
        i += matched;
        if (matched == along.size()) {
            at = it->to;
            continue;
        }
        const Node part = newNode();
        Edge below{it->text, it->from + matched, it->size - matched, it->to};
        const char16_t belowFirst = along[matched].unicode();
        it->size = matched;
        it->to = part;
        m_edges.insert(key(part, belowFirst), std::move(below));
        at = part;
    }
    return at;
}

Names::Node Names::find(Node from, QStringView more) const {
    Node at = from;
    qsizetype i = 0;
    while (i < more.size()) {
        const auto it = m_edges.constFind(key(at, more[i].unicode()));
        if (it == m_edges.cend()) return none;
        const QStringView along = QStringView(it->text).sliced(it->from, it->size);
        const qsizetype left = more.size() - i;
        if (left < along.size()) return none; // it ends inside the edge: no node, so no name
        if (along != more.sliced(i, along.size())) return none;
        i += along.size();
        at = it->to;
    }
    return at;
}

void Path::append(const QString& key) {
    const Name& parent = m_steps.back();
    // "a" then "b" join as "a.b"; a first name joins to nothing.
    const QString segment = m_steps.size() == 1 ? key : u'.' + key;
    Name name;
    name.node = m_names.extend(parent.node, segment);
    name.length = parent.length + segment.size();
    // Only the start of a long name is kept: its cut reads no further, so the
    // names under a group that long are all cut as the group is, at once.
    if (parent.head.size() >= NameBound::headLength) {
        name.head = parent.head;
        name.cut = parent.cut;
    } else {
        name.head = parent.head;
        name.head.append(QStringView(segment).left(NameBound::headLength - parent.head.size()));
        if (name.isLong()) name.cut = NameBound::cut(name.head);
    }
    m_steps.push_back(std::move(name));
}

Name nameOf(Names& names, const QString& text) {
    Name name{names.extend(Names::root, text), text.size(), text.left(NameBound::headLength), {}};
    if (name.isLong()) name.cut = NameBound::cut(text);
    return name;
}

} // namespace tessik::TokenJSON
