#include "Tokens/CustomPropertyScan.h"

namespace tessik::CustomPropertyScan {

namespace {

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

bool isASCIINameChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

bool isNameChar(QChar c) {
    if (c.unicode() >= 0x80) return !isPatternSpace(c);
    return isASCIINameChar(c);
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

bool isDelimiter(QChar c) {
    const char16_t u = c.unicode();
    return u == ';' || u == '{' || u == '}';
}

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

} // namespace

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

std::vector<Declaration> declarations(const QString& text, Names names,
                                      const std::function<bool()>& cancelled) {
    std::vector<Declaration> result;
    const qsizetype n = text.size();
    if (!text.contains(QLatin1String("--"))) return result;
    // CSS names need a table (an escape may end one past where it starts);
    // ASCII names end at the first other character, which a forward cache finds.
    const std::vector<qsizetype> nameEnd = names == Names::css ? nameEnds(text) : std::vector<qsizetype>();
    ForwardFind asciiNameEnd(text, isASCIINameChar, false);
    ForwardFind afterName(text, isPatternSpace, false);
    ForwardFind afterColon(text, isPatternSpace, false);
    ForwardFind delimiter(text, isDelimiter, true);

    qsizetype p = 0;
    while (p + 2 < n) {
        if (cancelled && cancelled()) return {};
        p = text.indexOf(QLatin1String("--"), p);
        if (p < 0) break;
        const qsizetype nameStart = p + 2;
        const qsizetype e = nameStart > n           ? nameStart
                            : names == Names::ascii ? asciiNameEnd.from(nameStart)
                                                    : nameEnd[static_cast<std::size_t>(nameStart)];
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
        const QStringView name = QStringView(text).mid(nameStart, e - nameStart);
        result.push_back({names == Names::ascii ? name.toString() : unescapedName(name),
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

} // namespace tessik::CustomPropertyScan
