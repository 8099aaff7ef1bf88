#include "Tokens/JSONKeyOrder.h"

#include <QSet>

namespace tessik::JSONKeyOrder {

QString pointerSegment(const QString& key) {
    QString escaped = key;
    escaped.replace(u'~', QLatin1String("~0"));
    escaped.replace(u'/', QLatin1String("~1"));
    return u'/' + escaped;
}

QString pointerSegment(qsizetype index) {
    return u'/' + QString::number(index);
}

namespace {

// A reader of just enough JSON to walk it: strings are decoded only where
// they are keys, numbers and literals are skipped whole.
class Scanner {
public:
    Scanner(const QString& text, const QStringList& memberNames) : m_text(text), m_members(memberNames) {}

    QHash<QString, QStringList> run() {
        if (m_n > 0 && m_text[0] == QChar(0xfeff)) ++m_i;
        QString pointer;
        value(pointer, 0, false);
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

    bool value(QString& pointer, int depth, bool record) {
        skipSpace();
        if (m_i >= m_n) return false;
        switch (m_text[m_i].unicode()) {
        case u'{':
            return depth < maximumNesting && object(pointer, depth + 1, record);
        case u'[':
            return depth < maximumNesting && array(pointer, depth + 1);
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

    bool object(QString& pointer, int depth, bool record) {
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
                const qsizetype mark = pointer.size();
                pointer += pointerSegment(key);
                if (!value(pointer, depth, m_members.contains(key))) return false;
                pointer.truncate(mark);
                const Next after = next(u'}');
                if (after == Next::Malformed) return false;
                if (after == Next::End) break;
            }
        }
        // A repeated member is the last one written, as the parser keeps it.
        if (record) m_found.insert(pointer, keys);
        return true;
    }

    bool array(QString& pointer, int depth) {
        ++m_i; // "["
        skipSpace();
        if (at(u']')) {
            ++m_i;
            return true;
        }
        for (qsizetype index = 0;; ++index) {
            const qsizetype mark = pointer.size();
            pointer += pointerSegment(index);
            if (!value(pointer, depth, false)) return false;
            pointer.truncate(mark);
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
    QHash<QString, QStringList> m_found;
};

} // namespace

QHash<QString, QStringList> keysOfObjectsNamed(const QString& text, const QString& memberName) {
    return Scanner(text, {memberName}).run();
}

QHash<QString, QStringList> keysOfObjectsNamed(const QString& text, const QStringList& memberNames) {
    return Scanner(text, memberNames).run();
}

} // namespace tessik::JSONKeyOrder
