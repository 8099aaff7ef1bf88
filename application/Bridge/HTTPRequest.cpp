/*
 * Turns raw bytes into a request in two stages: the head is split into method, path and headers,
 * then the body is cut out by Content-Length. RequestReader keeps the bytes between reads, parses
 * the head once when its terminator arrives, and then only compares sizes until the body is
 * complete. Both it and the one-shot parser share parseHead and contentLength, so they agree on
 * what a request is.
 */
#include "HTTPRequest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <limits>

namespace tessik {
namespace {

bool isSpaceOrTab(QChar c) {
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text[start]))
        ++start;
    while (end > start && isSpaceOrTab(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

// The request without its body from the bytes before CR LF CR LF; nothing
// when the request line is malformed.
std::optional<HTTPRequest> parseHead(QByteArrayView headBytes) {
    const QString head = QString::fromUtf8(headBytes); // invalid sequences become U+FFFD
    const QStringList lines = head.split(QStringLiteral("\r\n"));
    const QStringList words = lines.first().split(u' ', Qt::SkipEmptyParts);
    // Method and target are enough; a missing HTTP version does not make the line malformed.
    if (words.size() < 2) return std::nullopt;

    HTTPRequest request;
    request.method = words[0].toUpper();
    const QStringList pieces = words[1].split(u'?', Qt::SkipEmptyParts);
    request.path = pieces.isEmpty() ? QStringLiteral("/") : pieces.first();

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString& line = lines[i];
        qsizetype start = 0;
        // Leading colons are not part of the name: ":authority: x" is stored under "authority".
        while (start < line.size() && line[start] == u':')
            ++start;
        const qsizetype colon = line.indexOf(u':', start);
        // A line that ends at its colon counts as absent, while "Name: " with a trailing space is
        // stored with an empty value.
        if (colon < 0 || colon == start || colon == line.size() - 1) continue;
        const QString name = trimmedSpacesAndTabs(line.mid(start, colon - start)).toLower();
        request.headers.insert(name, trimmedSpacesAndTabs(line.mid(colon + 1)));
    }
    return request;
}

} // namespace

std::optional<QJsonValue> HTTPRequest::json() const {
    if (body.isEmpty()) return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (document.isObject()) return QJsonValue(document.object());
    if (document.isArray()) return QJsonValue(document.array());
    return std::nullopt;
}

qint64 HTTPRequest::contentLength(const QString& value) {
    qsizetype i = 0;
    bool negative = false;
    if (i < value.size() && (value[i] == u'+' || value[i] == u'-')) {
        negative = value[i] == u'-';
        ++i;
    }
    if (i == value.size()) return 0;
    qint64 result = 0;
    for (; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        if (c < u'0' || c > u'9') return 0;
        const int digit = c - u'0';
        // Tested before multiplying, since signed overflow is undefined. With result
        // 922337203685477580, a next digit of 7 gives exactly the maximum and passes; an 8 lowers
        // the bound to 922337203685477579 and yields 0.
        if (result > (std::numeric_limits<qint64>::max() - digit) / 10) return 0; // would wrap
        result = result * 10 + digit;
    }
    return negative ? 0 : result;
}

std::optional<HTTPRequest> HTTPRequest::parseForTesting(QByteArrayView bytes) {
    const qsizetype end = bytes.indexOf(QByteArrayView("\r\n\r\n"));
    if (end < 0) return std::nullopt;
    std::optional<HTTPRequest> request = parseHead(bytes.first(end));
    if (!request) return std::nullopt;
    const qint64 length = contentLength(request->headers.value(QStringLiteral("content-length")));
    const qsizetype available = bytes.size() - (end + 4);
    if (available < length) return std::nullopt;
    request->body = bytes.sliced(end + 4, qsizetype(length)).toByteArray();
    return request;
}

RequestReader::Status RequestReader::append(QByteArrayView bytes) {
    // Every status but waiting is final: later bytes are not even buffered.
    if (current != Status::waiting) return current;
    buffer.append(bytes);

    if (bodyStart < 0) {
        // The terminator may straddle the previous read: look back three bytes.
        const qsizetype from = qMax<qsizetype>(0, scannedTo - 3);
        // For example, 50 bytes ending in CR LF CR leave scannedTo at 50; the search resumes at 47
        // and finds the terminator once the last LF arrives.
        const qsizetype end = QByteArrayView(buffer).indexOf(QByteArrayView("\r\n\r\n"), from);
        if (end < 0) {
            scannedTo = buffer.size();
            if (buffer.size() > maximumSize) return current = Status::headTooLarge;
            return current;
        }
        if (end + 4 > maximumSize) return current = Status::headTooLarge;
        bodyStart = end + 4;
        head = parseHead(QByteArrayView(buffer).first(end));
        if (!head) {
            malformed = true;
        } else {
            wanted = HTTPRequest::contentLength(head->headers.value(QStringLiteral("content-length")));
            // Subtracting keeps the test free of overflow, as wanted can be as large as a qint64
            // holds; bodyStart is at most maximumSize here. A head of 200 bytes leaves room for
            // 999,800.
            if (wanted > maximumSize - bodyStart) return current = Status::bodyTooLarge;
        }
    }
    // A malformed head never becomes a request: what follows it is no body.
    if (malformed) return buffer.size() > maximumSize ? current = Status::tooLarge : current;
    if (buffer.size() - bodyStart < wanted) return current;

    // Moving the head out is fine because ready is final, so this point is reached once.
    parsed = std::move(head);
    parsed->body = buffer.sliced(bodyStart, qsizetype(wanted));
    return current = Status::ready;
}

} // namespace tessik
