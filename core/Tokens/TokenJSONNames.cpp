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

Name extended(Names& names, const Name& name, QStringView more) {
    Name out;
    out.node = names.extend(name.node, more);
    out.length = name.length + more.size();
    // Only the start of a long name is kept: its cut reads no further, so the
    // names under a group that long are all cut as the group is, at once.
    if (name.head.size() >= NameBound::headLength) {
        out.head = name.head;
        out.cut = name.cut;
    } else {
        out.head = name.head;
        out.head.append(more.left(NameBound::headLength - name.head.size()));
        if (out.isLong()) out.cut = NameBound::cut(out.head);
    }
    return out;
}

void Path::append(const QString& key) {
    // "a" then "b" join as "a.b"; a first name joins to nothing.
    m_steps.push_back(m_steps.size() == 1 ? extended(m_names, m_steps.back(), key)
                                          : extended(m_names, m_steps.back(), QString(u'.' + key)));
}

Name nameOf(Names& names, const QString& text) {
    return extended(names, Name{}, text);
}

} // namespace tessik::TokenJSON
