#pragma once

// The bytes of one bridge answer: status line, the fixed CORS and connection
// headers, and compact JSON with sorted keys. Qt Core only.

#include <QByteArray>
#include <QJsonValue>
#include <optional>

namespace tessik {

struct BridgeAnswer {
    int status = 200;
    std::optional<QJsonValue> body; // an object or an array; none for an empty body

    static BridgeAnswer error(int status, const QString& message);

    // "OK", "No Content", "Bad Request", "Forbidden", "Not Found", else "Error".
    static QByteArray reasonPhrase(int status);
    // Head and body as sent. A body that cannot be written as JSON (a number
    // that is not finite) goes out empty, still with its Content-Type line.
    QByteArray bytes() const;
};

} // namespace tessik
