#pragma once

// The bytes of one bridge answer: status line, the fixed CORS and connection
// headers, and compact JSON with sorted keys. Qt Core only.

#include <QByteArray>
#include <QJsonValue>
#include <optional>
#include <utility>

namespace tessik {

struct BridgeAnswer {
    BridgeAnswer() = default;
    BridgeAnswer(int code, std::optional<QJsonValue> json) : status(code), body(std::move(json)) {}

    int status = 200;
    std::optional<QJsonValue> body; // an object or an array; none for an empty body
    // A body already written as JSON (see encode); sent as it is, in place of `body`.
    std::optional<QByteArray> encodedBody;

    static BridgeAnswer error(int status, const QString& message);

    // "OK", "No Content", "Bad Request", "Forbidden", "Not Found", "Payload Too
    // Large", "Request Header Fields Too Large", "Service Unavailable", else "Error".
    static QByteArray reasonPhrase(int status);
    // Compact JSON of an object or an array, empty when it cannot be written
    // (a number that is not finite).
    static QByteArray encode(const QJsonValue& body);
    // Head and body as sent. A body that cannot be written as JSON (a number
    // that is not finite) goes out empty, still with its Content-Type line.
    QByteArray bytes() const;
};

} // namespace tessik
