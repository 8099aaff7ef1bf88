/*
 * Turns a status and an optional JSON body into the complete bytes of an HTTP/1.1 response.
 * bytes() builds the head, takes the payload from encodedBody or through encode, and writes its
 * length last. encode walks the whole value before writing it, because JSON has no notation for
 * NaN or infinity.
 */
#include "BridgeAnswer.h"

#include "Palettes/JSONCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace tessik {
namespace {

// Recurses through arrays and objects: one non-finite number at any depth makes the whole value
// unwritable. Texts, booleans and null pass.
bool isWritable(const QJsonValue& value) {
    if (value.isDouble()) return std::isfinite(value.toDouble());
    if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            if (!isWritable(element)) return false;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            if (!isWritable(it.value())) return false;
    }
    return true;
}

} // namespace

BridgeAnswer BridgeAnswer::error(int status, const QString& message) {
    return {status, QJsonObject{{QStringLiteral("error"), message}}};
}

QByteArray BridgeAnswer::reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 431:
        return "Request Header Fields Too Large";
    case 503:
        return "Service Unavailable";
    default:
        return "Error";
    }
}

QByteArray BridgeAnswer::encode(const QJsonValue& body) {
    // QJsonObject keeps its keys sorted, so the writer emits them in order.
    if (!isWritable(body)) return {};
    if (body.isObject()) return JSONCoding::write(QJsonDocument(body.toObject()), QJsonDocument::Compact);
    if (body.isArray()) return JSONCoding::write(QJsonDocument(body.toArray()), QJsonDocument::Compact);
    // A bare text, number, boolean or null at the top level gives no bytes, although isWritable
    // accepts it.
    return {};
}

QByteArray BridgeAnswer::bytes() const {
    QByteArray payload;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    head += "Access-Control-Allow-Origin: *\r\n"
            "Access-Control-Allow-Methods: GET, POST, PUT, DELETE, OPTIONS\r\n"
            "Access-Control-Allow-Headers: Content-Type\r\n"
            "Connection: close\r\n"
            "Cache-Control: no-store\r\n";
    if (encodedBody || body) {
        payload = encodedBody ? *encodedBody : encode(*body);
        head += "Content-Type: application/json; charset=utf-8\r\n";
    }
    // The size counts encoded bytes, not characters, and is 0 without a body. The blank line ends
    // the head.
    head += "Content-Length: " + QByteArray::number(payload.size()) + "\r\n\r\n";
    return head + payload;
}

} // namespace tessik
