#include "ResponseHead.h"

#include "Platform/SystemSnapshot/ResponseMeter.h"

#include <QSet>
#include <cctype>
#include <cstring>
#include <utility>

namespace tessik {
namespace {

constexpr QByteArrayView statusPrefix = "HTTP/1.";
// Lines of a chunked body's framing, and all its trailer fields, are held to these.
constexpr qsizetype maximumChunkLine = 4096;
constexpr qint64 maximumTrailer = 64 * 1024;

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

bool isTokenChar(char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
           (c != '\0' && std::strchr("!#$%&'*+-.^_`|~", c) != nullptr);
}

// Text of a reason or a field value: tabs, spaces, visible characters and
// bytes past ASCII; no control character.
bool isText(QByteArrayView text) {
    for (char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c != '\t' && (u < 0x20 || u == 0x7f)) return false;
    }
    return true;
}

QByteArrayView trimmedSpace(QByteArrayView text) {
    while (!text.isEmpty() && isSpace(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isSpace(text.back()))
        text.chop(1);
    return text;
}

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The comma-separated items of every value, trimmed, in lower case.
QList<QByteArray> tokensOf(const QList<QByteArray>& values) {
    QList<QByteArray> tokens;
    for (const QByteArray& value : values)
        for (const QByteArray& part : value.split(','))
            if (const QByteArray token = part.trimmed().toLower(); !token.isEmpty()) tokens << token;
    return tokens;
}

} // namespace

QList<QByteArray> ResponseHead::values(const QByteArray& name) const {
    QList<QByteArray> found;
    for (const auto& [fieldName, value] : fields)
        if (fieldName == name) found << value;
    return found;
}

QList<QByteArray> ResponseHead::lines() const {
    QList<QByteArray> out{(http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + QByteArray::number(status) + ' ' + reason};
    for (const auto& [name, value] : fields)
        out << name + ": " + value;
    return out;
}

QByteArray ResponseHead::written(const QByteArray& framing) const {
    const bool switching = status == 101;
    // Fields of this connection alone, and those it names, stay here.
    QSet<QByteArray> dropped{"connection",     "keep-alive", "proxy-connection", "transfer-encoding",
                             "content-length", "te",         "trailer"};
    for (const QByteArray& name : tokensOf(values("connection")))
        dropped.insert(name);
    if (switching)
        dropped.remove("upgrade");
    else
        dropped.insert("upgrade");
    QByteArray out = (http10 ? "HTTP/1.0 " : "HTTP/1.1 ") + QByteArray::number(status);
    if (!reason.isEmpty()) out += ' ' + reason;
    out += "\r\n";
    for (const auto& [name, value] : fields)
        if (!dropped.contains(name)) out += name + ": " + value + "\r\n";
    out += framing;
    out += switching ? "Connection: Upgrade\r\n\r\n" : "Connection: close\r\n\r\n";
    return out;
}

bool ResponseHead::passesAsRead(int status, const QList<std::pair<QByteArray, QByteArray>>& fields) {
    // A 1xx is never an answer: the proxy reads it as an interim head.
    if (status < 200 || status > 999) return false;
    QByteArray bytes = "HTTP/1.1 " + QByteArray::number(status) + "\r\n";
    for (const auto& [name, value] : fields) {
        // Fields the lenient reader joined come apart again: lengths (so
        // equal ones still pass) and cookies (joined by line feeds).
        const QList<QByteArray> values =
            name.compare("content-length", Qt::CaseInsensitive) == 0 ? value.split(',')
            : name.compare("set-cookie", Qt::CaseInsensitive) == 0   ? value.split('\n')
                                                                     : QList<QByteArray>{value};
        for (const QByteArray& one : values)
            bytes += name + ": " + one.trimmed() + "\r\n";
    }
    bytes += "\r\n";
    ResponseHeadReader reader;
    qsizetype used = 0;
    if (reader.take(bytes, used) != Reading::complete || used != bytes.size()) return false;
    const ResponseHead& head = reader.head();
    return ResponseBody::of(head, false).has_value() &&
           ResponseMeter::codingsUndone(head.values("content-encoding"));
}

ResponseHead::Reading ResponseHeadReader::take(QByteArrayView bytes, qsizetype& used) {
    using Reading = ResponseHead::Reading;
    used = 0;
    for (char c : bytes) {
        m_bytes += c;
        ++used;
        const qsizetype n = m_bytes.size();
        // The status line begins at the first byte.
        if (n <= statusPrefix.size() && c != statusPrefix[n - 1]) return Reading::malformed;
        // A carriage return ends no line without a line feed after it.
        if (n >= 2 && m_bytes[n - 2] == '\r' && c != '\n') return Reading::malformed;
        if (c != '\n') continue;
        QByteArrayView text = QByteArrayView(m_bytes).sliced(m_lineStart, n - 1 - m_lineStart);
        if (text.endsWith('\r')) text.chop(1);
        const bool first = m_lineStart == 0;
        m_lineStart = n;
        if (!first && text.isEmpty()) return Reading::complete;
        if (!line(text, first)) return Reading::malformed;
    }
    return Reading::incomplete;
}

bool ResponseHeadReader::line(QByteArrayView text, bool first) {
    if (first) {
        // "HTTP/1.x", one space, three digits, then the end or a space and a reason.
        if (text.size() < 12 || !text.startsWith(statusPrefix) || (text[7] != '0' && text[7] != '1') ||
            text[8] != ' ' || !isDigit(text[9]) || !isDigit(text[10]) || !isDigit(text[11]) || text[9] == '0')
            return false;
        if (text.size() > 12 && (text[12] != ' ' || !isText(text.sliced(13)))) return false;
        m_head.http10 = text[7] == '0';
        m_head.status = text.sliced(9, 3).toInt();
        m_head.reason = text.size() > 13 ? text.sliced(13).toByteArray() : QByteArray();
        return true;
    }
    // No folded line: it would join the one above for one reader and not the other.
    const qsizetype colon = text.indexOf(':');
    if (colon <= 0) return false;
    const QByteArrayView name = text.first(colon);
    for (char c : name)
        if (!isTokenChar(c)) return false;
    const QByteArrayView value = trimmedSpace(text.sliced(colon + 1));
    if (!isText(value)) return false;
    m_head.fields.append({name.toByteArray().toLower(), value.toByteArray()});
    return true;
}

std::optional<ResponseBody> ResponseBody::of(const ResponseHead& head, bool headRequest) {
    ResponseBody body;
    if (headRequest || head.status < 200 || head.status == 204 || head.status == 304) return body;
    // The engine reads chunks from HTTP/1.1 on, and them before any length.
    const QList<QByteArray> codings = head.values("transfer-encoding");
    if (!head.http10 && !codings.isEmpty()) {
        if (tokensOf(codings) != QList<QByteArray>{"chunked"}) return std::nullopt;
        body.m_kind = Kind::chunked;
        return body;
    }
    const QList<QByteArray> lengths = head.values("content-length");
    if (lengths.isEmpty()) {
        body.m_kind = Kind::untilClose;
        return body;
    }
    for (const QByteArray& length : lengths) {
        if (length.isEmpty() || length.size() > 18 || length != lengths.first()) return std::nullopt;
        for (char c : length)
            if (!isDigit(c)) return std::nullopt;
    }
    body.m_kind = Kind::length;
    body.m_left = lengths.first().toLongLong();
    return body;
}

QByteArray ResponseBody::framing() const {
    switch (m_kind) {
    case Kind::length:
        return "Content-Length: " + QByteArray::number(m_left) + "\r\n";
    case Kind::chunked:
        return "Transfer-Encoding: chunked\r\n";
    case Kind::none:
    case Kind::untilClose:
        break;
    }
    return {};
}

qsizetype ResponseBody::take(QByteArrayView bytes, QByteArray& data) {
    switch (m_kind) {
    case Kind::none:
        return 0;
    case Kind::untilClose:
        data.append(bytes);
        return bytes.size();
    case Kind::length: {
        const qsizetype n = qsizetype(qMin<qint64>(m_left, bytes.size()));
        data.append(bytes.first(n));
        m_left -= n;
        return n;
    }
    case Kind::chunked:
        return takeChunked(bytes, data);
    }
    return -1;
}

qsizetype ResponseBody::takeChunked(QByteArrayView bytes, QByteArray& data) {
    qsizetype i = 0;
    while (i < bytes.size() && !m_done) {
        if (m_state == State::data) {
            const qsizetype n = qsizetype(qMin<qint64>(m_left, bytes.size() - i));
            data.append(bytes.sliced(i, n));
            i += n;
            m_left -= n;
            if (m_left == 0) m_state = State::dataEnd;
            continue;
        }
        const char c = bytes[i++];
        if (m_state == State::trailer && ++m_trailerBytes > maximumTrailer) return -1;
        if (c != '\n') {
            if (m_line.size() >= maximumChunkLine) return -1;
            m_line += c;
            continue;
        }
        QByteArray line = std::exchange(m_line, {});
        if (line.endsWith('\r')) line.chop(1);
        if (line.contains('\r')) return -1;
        if (m_state == State::size) {
            const QByteArrayView digits = trimmedSpace(
                QByteArrayView(line).first(line.contains(';') ? line.indexOf(';') : line.size()));
            if (digits.isEmpty() || digits.size() > 15) return -1;
            for (char d : digits)
                if (!std::isxdigit(static_cast<unsigned char>(d))) return -1;
            m_left = digits.toLongLong(nullptr, 16);
            m_state = m_left > 0 ? State::data : State::trailer;
        } else if (m_state == State::dataEnd) {
            if (!line.isEmpty()) return -1;
            m_state = State::size;
        } else if (line.isEmpty()) {
            m_done = true;
        }
    }
    return i;
}

QByteArray ResponseBody::framed(const QByteArray& data) const {
    if (m_kind != Kind::chunked || data.isEmpty()) return data;
    return QByteArray::number(data.size(), 16) + "\r\n" + data + "\r\n";
}

QByteArray ResponseBody::ending() const {
    return m_kind == Kind::chunked ? QByteArray("0\r\n\r\n") : QByteArray();
}

} // namespace tessik
