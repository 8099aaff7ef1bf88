/*
 * Accepts or refuses a request from two headers alone: Host must match a loopback spelling with
 * the port, then Origin is checked.
 */
#include "BridgeTrust.h"

namespace tessik::BridgeTrust {

bool isTrusted(const HTTPRequest& request, quint16 port) {
    const QString host = request.headers.value(QStringLiteral("host")).toLower();
    const QString suffix = QStringLiteral(":") + QString::number(port);
    if (host != QStringLiteral("localhost") + suffix && host != QStringLiteral("127.0.0.1") + suffix &&
        host != QStringLiteral("[::1]") + suffix)
        return false;
    // The iterator tells an absent Origin, which passes, from an empty one, which does not.
    const auto origin = request.headers.constFind(QStringLiteral("origin"));
    return origin == request.headers.constEnd() || *origin == QStringLiteral("null");
}

} // namespace tessik::BridgeTrust
