#include "Tokens/TokenJSONNames.h"

#include <algorithm>

namespace tessik::TokenJSON {

Names::Names() = default;

Names::Node Names::newNode() {
    return m_count++;
}

Names::Node Names::extend(Node from, const QString& more) {
    Node at = from;
    qsizetype i = 0;
    while (i < more.size()) {
        const auto it = m_edges.find(key(at, more[i].unicode()));
        if (it == m_edges.end()) {
            const Node leaf = newNode();
            const qsizetype rest = more.size() - i;
            m_edges.insert(key(at, more[i].unicode()), Edge{more, i, rest, leaf});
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

Name extended(Names& names, const Name& name, const QString& more) {
    Name out;
    out.node = names.extend(name.node, more);
    out.length = name.length + more.size();
    // Only the start of a long name is kept: its cut reads no further, so the
    // names under a group that long are all cut as the group is, at once.
    if (name.head.size() >= NameBound::headLength) {
        out.head = name.head;
        out.cut = name.cut;
        return out;
    }
    if (name.head.isEmpty() && more.size() <= NameBound::headLength) {
        out.head = more; // shared, not copied
    } else {
        out.head = name.head;
        out.head.append(QStringView(more).left(NameBound::headLength - name.head.size()));
    }
    if (out.isLong()) out.cut = NameBound::cut(out.head);
    return out;
}

void Path::append(const QString& key) {
    // "a" then "b" join as "a.b"; a first name joins to nothing.
    const Name& parent = m_steps.back().name;
    const qsizetype length = parent.length + key.size() + (m_keys.isEmpty() ? 0 : 1);
    const Names::Node node = m_names.extend(parent.node, m_keys.isEmpty() ? key : QString(u'.' + key));
    m_keys.append(key);
    m_steps.push_back({Name{node, length, {}, {}}, false});
}

void Path::removeLast() {
    m_keys.removeLast();
    m_steps.pop_back();
}

void Path::make(qsizetype step) {
    if (m_steps[std::size_t(step)].made) return;
    qsizetype from = step - 1;
    while (!m_steps[std::size_t(from)].made)
        --from;
    const Name& above = m_steps[std::size_t(from)].name;
    Name& name = m_steps[std::size_t(step)].name;
    // Only the start of a long name is kept: its cut reads no further, so the
    // names under a group that long are all cut as the group is, at once.
    if (above.head.size() >= NameBound::headLength) {
        name.head = above.head;
        name.cut = above.cut;
    } else {
        name.head = above.head;
        for (qsizetype i = from; i < step && name.head.size() < NameBound::headLength; ++i) {
            if (i > 0) name.head.append(u'.');
            name.head.append(QStringView(m_keys.at(i)).left(NameBound::headLength - name.head.size()));
        }
        name.head.truncate(NameBound::headLength);
        if (name.isLong()) name.cut = NameBound::cut(name.head);
    }
    m_steps[std::size_t(step)].made = true;
}

const QString& Path::group() {
    static const QString none;
    if (size() == 0) return none;
    Step& step = m_steps[std::size_t(size() - 1)];
    if (!step.keysCut) {
        QString joined;
        for (qsizetype i = 0; i + 1 < size(); ++i) {
            if (i > 0) joined.append(u'.');
            joined.append(NameBound::cut(m_keys.at(i)));
        }
        step.keysCut = std::move(joined);
    }
    return *step.keysCut;
}

const Name& Path::joined() {
    // The group the name is in first: the tokens beside it start from it.
    if (size() > 0) make(size() - 1);
    make(size());
    return m_steps.back().name;
}

Name nameOf(Names& names, const QString& text) {
    return extended(names, Name{}, text);
}

} // namespace tessik::TokenJSON
