#include "Tokens/JSONKeyOrder.h"

#include <QSet>
#include <vector>

namespace tessik::JSONKeyOrder {

qsizetype Found::member(qsizetype place, const QString& key) const {
    if (place == nowhere) return nowhere;
    return m_places.value({place, key}, nowhere);
}

qsizetype Found::element(qsizetype place, qsizetype index) const {
    if (place == nowhere) return nowhere;
    return m_places.value({place, QString::number(index)}, nowhere);
}

const QStringList* Found::keys(qsizetype place) const {
    if (place == nowhere) return nullptr;
    const auto found = m_keys.constFind(place);
    return found == m_keys.constEnd() ? nullptr : &*found;
}

qsizetype Found::made(qsizetype place, const QString& level) {
    const auto found = m_places.constFind({place, level});
    if (found != m_places.constEnd()) return *found;
    const qsizetype made = m_places.size() + 1;
    m_places.insert({place, level}, made);
    return made;
}

namespace {

// A reader of just enough JSON to walk it: strings are decoded only where
// they are keys, numbers and literals are skipped whole.
class Scanner {
public:
    Scanner(const QString& text, const QStringList& memberNames) : m_text(text), m_members(memberNames) {}

    Found run() {
        if (m_n > 0 && m_text[0] == QChar(0xfeff)) ++m_i;
        value(0, false);
        return std::move(m_found);
    }

private:
    // As deep as the parser that read the document goes: anything deeper was
    // refused there, and this stays off the end of the stack.
    static constexpr int maximumNesting = 1024;

    static bool isSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

    void skipSpace() {
        while (m_i < m_n && isSpace(m_text[m_i].unicode()))
            ++m_i;
    }

    bool at(char16_t c) const { return m_i < m_n && m_text[m_i].unicode() == c; }

    // What follows a member or an element: a comma, and another after it, or
    // `close`, which ends the container; both are passed.
    enum class Next { Another, End, Malformed };
    Next next(char16_t close) {
        skipSpace();
        if (at(u',')) {
            ++m_i;
            return Next::Another;
        }
        if (!at(close)) return Next::Malformed;
        ++m_i;
        return Next::End;
    }

    // The place of the value being read: the levels down to it are made
    // places only when an object below them is recorded, each once.
    qsizetype here() {
        std::size_t made = m_levels.size();
        while (made > 0 && m_levels[made - 1].place == Found::nowhere)
            --made;
        qsizetype place = made == 0 ? Found::root : m_levels[made - 1].place;
        for (; made < m_levels.size(); ++made) {
            Level& level = m_levels[made];
            place = level.place =
                m_found.made(place, level.index < 0 ? level.key : QString::number(level.index));
        }
        return place;
    }

    bool value(int depth, bool record) {
        skipSpace();
        if (m_i >= m_n) return false;
        switch (m_text[m_i].unicode()) {
        case u'{':
            return depth < maximumNesting && object(depth + 1, record);
        case u'[':
            return depth < maximumNesting && array(depth + 1);
        case u'"':
            return string(nullptr);
        default:
            break;
        }
        // A number, true, false or null: up to the next delimiter.
        const qsizetype start = m_i;
        while (m_i < m_n) {
            const char16_t c = m_text[m_i].unicode();
            if (c == u',' || c == u']' || c == u'}' || isSpace(c)) break;
            ++m_i;
        }
        return m_i > start;
    }

    bool object(int depth, bool record) {
        ++m_i; // "{"
        QStringList keys;
        QSet<QString> seen;
        skipSpace();
        if (at(u'}')) {
            ++m_i;
        } else {
            for (;;) {
                skipSpace();
                QString key;
                if (!at(u'"') || !string(&key)) return false;
                skipSpace();
                if (!at(u':')) return false;
                ++m_i;
                if (record && !seen.contains(key)) {
                    seen.insert(key);
                    keys.append(key);
                }
                const bool records = m_members.contains(key);
                m_levels.push_back({std::move(key), -1});
                if (!value(depth, records)) return false;
                m_levels.pop_back();
                const Next after = next(u'}');
                if (after == Next::Malformed) return false;
                if (after == Next::End) break;
            }
        }
        // A repeated member is the last one written, as the parser keeps it.
        if (record) m_found.setKeys(here(), keys);
        return true;
    }

    bool array(int depth) {
        ++m_i; // "["
        skipSpace();
        if (at(u']')) {
            ++m_i;
            return true;
        }
        for (qsizetype index = 0;; ++index) {
            m_levels.push_back({QString(), index});
            if (!value(depth, false)) return false;
            m_levels.pop_back();
            const Next after = next(u']');
            if (after != Next::Another) return after == Next::End;
        }
    }

    // At the opening quote. Decodes into `out` when given.
    bool string(QString* out) {
        ++m_i;
        const qsizetype start = m_i;
        while (m_i < m_n && m_text[m_i] != u'"' && m_text[m_i] != u'\\')
            ++m_i;
        if (m_i >= m_n) return false;
        if (m_text[m_i] == u'"') {
            if (out) *out = m_text.mid(start, m_i - start);
            ++m_i;
            return true;
        }
        QString decoded = m_text.mid(start, m_i - start);
        while (m_i < m_n) {
            const QChar c = m_text[m_i++];
            if (c == u'"') {
                if (out) *out = decoded;
                return true;
            }
            if (c != u'\\') {
                decoded += c;
                continue;
            }
            if (m_i >= m_n) return false;
            const char16_t e = m_text[m_i++].unicode();
            switch (e) {
            case u'"':
            case u'\\':
            case u'/':
                decoded += QChar(e);
                break;
            case u'b':
                decoded += u'\b';
                break;
            case u'f':
                decoded += u'\f';
                break;
            case u'n':
                decoded += u'\n';
                break;
            case u'r':
                decoded += u'\r';
                break;
            case u't':
                decoded += u'\t';
                break;
            case u'u': {
                if (m_i + 4 > m_n) return false;
                bool ok = false;
                const uint code = QStringView(m_text).mid(m_i, 4).toUInt(&ok, 16);
                if (!ok) return false;
                decoded += QChar(char16_t(code)); // a surrogate pair arrives as its two halves
                m_i += 4;
                break;
            }
            default:
                return false;
            }
        }
        return false;
    }

    const QString& m_text;
    const QStringList m_members;
    const qsizetype m_n = m_text.size();
    qsizetype m_i = 0;
    // The members and elements down to where the reader is.
    struct Level {
        QString key;
        qsizetype index = -1; // an element's, or -1 for a member
        qsizetype place = Found::nowhere;
    };
    std::vector<Level> m_levels;
    Found m_found;
};

} // namespace

Found keysOfObjectsNamed(const QString& text, const QStringList& memberNames) {
    return Scanner(text, memberNames).run();
}

} // namespace tessik::JSONKeyOrder
