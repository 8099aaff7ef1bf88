#include "AddressCheck.h"

#include <QHostInfo>
#include <QList>
#include <QNetworkInterface>

namespace tessik::AddressCheck {
namespace {

bool inRange(quint32 address, quint32 network, int bits) {
    const quint32 mask = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    return (address & mask) == (network & mask);
}

// The address without IPv4 mapping or an IPv6 scope, as it is compared.
QHostAddress plain(const QHostAddress& given) {
    bool mapped = false;
    const quint32 v4 = given.toIPv4Address(&mapped);
    if (mapped) return QHostAddress(v4);
    QHostAddress address = given;
    address.setScopeId(QString());
    return address;
}

// Whether `address` is on one of this machine's interfaces, up or down: a
// connection to it stays on this machine whatever range it is in (a
// desktop's global IPv6 address, a public IPv4 address). Read afresh on each
// check, which costs some tens of microseconds, so an address that comes
// with a network counts from the moment it is there.
bool isOwn(const QHostAddress& address) {
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& interface : interfaces)
        for (const QNetworkAddressEntry& entry : interface.addressEntries())
            if (plain(entry.ip()) == address) return true;
    return false;
}

} // namespace

QList<QHostAddress> resolve(const QString& host) {
    QHostAddress literal;
    if (literal.setAddress(host)) return {literal};
    // Web engines answer localhost and every name under it themselves, with
    // loopback, whatever the resolver says.
    const QString name = host.toLower();
    if (name == QLatin1String("localhost") || name.endsWith(QLatin1String(".localhost")))
        return {QHostAddress(QHostAddress::LocalHost), QHostAddress(QHostAddress::LocalHostIPv6)};
    // A blocking look-up: in a fetch session the other exchanges wait for it, a
    // short wait next to the requests themselves.
    return QHostInfo::fromName(host).addresses();
}

bool reachesLoopback(const QHostAddress& given) {
    const QHostAddress address = plain(given);
    // A connection to the unspecified address lands on this machine, and so
    // does one to any address of its own interfaces.
    return address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4) ||
           address == QHostAddress(QHostAddress::AnyIPv6) || isOwn(address);
}

bool isLocal(const QHostAddress& given) {
    const QHostAddress address = plain(given);
    if (address.isNull() || address.isLoopback() || address.isLinkLocal() || address.isSiteLocal() ||
        address.isUniqueLocalUnicast() || address.isMulticast() || address.isBroadcast() ||
        !address.isGlobal() || isOwn(address))
        return true;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        const quint32 a = address.toIPv4Address();
        return inRange(a, 0x0A000000, 8) || inRange(a, 0xAC100000, 12) || inRange(a, 0xC0A80000, 16) ||
               inRange(a, 0x64400000, 10) || inRange(a, 0x00000000, 8);
    }
    return false;
}

QString check(const HTTPClient::Request& request, const QUrl& url, const Hop* previous, Hop* hop) {
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral("Only web addresses (http and https) are fetched");
    if (url.host().isEmpty()) return QStringLiteral("The address has no host");
    hop->https = scheme == QLatin1String("https");
    if (previous && previous->https && !hop->https)
        return QStringLiteral("The site redirected from https to http");

    using Local = HTTPClient::Request::LocalAddresses;
    const bool classify = request.localAddresses != Local::allowed || request.refusedLoopbackPort != 0;
    if (!classify) return {};
    const QList<QHostAddress> addresses = resolve(url.host());
    bool loopback = false;
    hop->local = false;
    for (const QHostAddress& address : addresses) {
        hop->local = hop->local || isLocal(address);
        loopback = loopback || reachesLoopback(address);
    }
    const int port = url.port(hop->https ? 443 : 80);
    if (loopback && request.refusedLoopbackPort != 0 && port == request.refusedLoopbackPort)
        return QStringLiteral("The address is refused");
    if (hop->local && request.localAddresses == Local::refused)
        return QStringLiteral("The address is on this computer or its network");
    if (hop->local && request.localAddresses == Local::notAfterPublic && previous && !previous->local)
        return QStringLiteral("The site redirected to an address on this computer or its network");
    return {};
}

} // namespace tessik::AddressCheck
