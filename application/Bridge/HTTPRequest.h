#pragma once

// One request of the design-tool bridge, read from the bytes a connection has
// sent so far. Qt Core only, so a fuzzer drives it without the application.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tessik {

struct HTTPRequest {
    QString method;                  // upper-cased first word of the request line
    QString path;                    // the target without its query; "/" when nothing is left
    QHash<QString, QString> headers; // names lower-cased; a repeated name keeps its last value
    QByteArray body;                 // exactly Content-Length bytes

    // The body as a JSON object or array; nothing when empty or not JSON.
    std::optional<QJsonValue> json() const;

    // A whole, well-formed request at the start of the bytes, or nothing yet.
    // Bytes after the announced body are ignored.
    static std::optional<HTTPRequest> parseForTesting(QByteArrayView bytes);

    // The Content-Length rule: an optional sign and decimal digits; a missing,
    // unreadable, negative or overflowing value counts as 0.
    static qint64 contentLength(const QString& value);
};

// Reads a request as its bytes arrive. Each byte is looked at a bounded
// number of times, so a client that trickles its request in one byte at a
// time costs no more than one that sends it whole. Gives the same request
// as HTTPRequest::parse over everything appended so far.
class RequestReader {
public:
    // A request, head and body, is at most this long.
    static constexpr qsizetype maximumSize = 1'000'000;

    enum class Status {
        waiting, // no whole request yet (also for a malformed head: it never becomes one)
        ready,   // request() holds the request
        // More than maximumSize bytes without the end of the head.
        headTooLarge,
        // A head whose Content-Length takes the request past maximumSize: told
        // as soon as the head is in, without waiting for the body.
        bodyTooLarge,
        // More than maximumSize bytes after a malformed head: no request at all.
        tooLarge,
    };

    Status append(QByteArrayView bytes);
    Status statusForTesting() const { return current; }
    const std::optional<HTTPRequest>& request() const { return parsed; }
    qsizetype sizeForTesting() const { return buffer.size(); }

private:
    QByteArray buffer;
    qsizetype scannedTo = 0;         // no head end starts before this offset
    qsizetype bodyStart = -1;        // after CR LF CR LF, once found
    bool malformed = false;          // the head was found and cannot be a request
    qint64 wanted = 0;               // Content-Length of a well-formed head
    std::optional<HTTPRequest> head; // the request without its body
    std::optional<HTTPRequest> parsed;
    Status current = Status::waiting;
};

} // namespace tessik
