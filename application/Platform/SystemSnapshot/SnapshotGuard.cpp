#include "SnapshotGuard.h"

#include "Platform/SystemNetwork/AddressCheck.h"

#include <QMutexLocker>

namespace tessik {
namespace {

bool isSecure(const QString& scheme) {
    return scheme == QLatin1String("https") || scheme == QLatin1String("wss");
}

bool isNetwork(const QString& scheme) {
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ws") || scheme == QLatin1String("wss");
}

int defaultPort(const QString& scheme) {
    return isSecure(scheme) ? 443 : 80;
}

} // namespace

SnapshotGuard::SnapshotGuard(quint16 refusedLoopbackPort, QSet<QString> publicEndpoints, Resolver resolver)
    : m_refusedLoopbackPort(refusedLoopbackPort), m_publicEndpoints(std::move(publicEndpoints)),
      m_resolver(std::move(resolver)) {}

// Hosts as the engine writes them to the proxy: in ASCII, in lower case.
QString SnapshotGuard::endpoint(const QString& host, int port) {
    return QString::fromLatin1(QUrl::toAce(host)).toLower() + QLatin1Char(':') + QString::number(port);
}

QString SnapshotGuard::endpoint(const QUrl& url) {
    return endpoint(url.host(), url.port(defaultPort(url.scheme().toLower())));
}

SnapshotGuard::Place SnapshotGuard::placeOf(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (!isNetwork(scheme)) return {};
    return placeOf(url.host(), url.port(defaultPort(scheme)));
}

SnapshotGuard::Place SnapshotGuard::placeOf(const QString& givenHost, int port,
                                            QList<QHostAddress>* addresses) {
    Place place;
    const QString host = givenHost.toLower();
    if (host.isEmpty()) return place;
    auto found = m_resolved.find(host);
    if (found == m_resolved.end()) found = m_resolved.insert(host, m_resolver(host));
    if (found->isEmpty()) return place;
    place.known = true;
    for (const QHostAddress& address : std::as_const(*found)) {
        place.local = place.local || AddressCheck::isLocal(address);
        place.loopback = place.loopback || AddressCheck::reachesLoopback(address);
    }
    if (m_publicEndpoints.contains(host + QLatin1Char(':') + QString::number(port))) place.local = false;
    if (addresses) *addresses = *found;
    return place;
}

QList<QHostAddress> SnapshotGuard::connectable(const QString& host, quint16 port) {
    QMutexLocker lock(&m_mutex);
    m_proxied.insert(endpoint(host, port));
    if (m_pastProxy) return {};
    QList<QHostAddress> addresses;
    const Place place = placeOf(host, port, &addresses);
    if (!place.known) return {};
    if (place.loopback && m_refusedLoopbackPort != 0 && port == m_refusedLoopbackPort) return {};
    if (place.local && m_pagePublic) return {};
    return addresses;
}

bool SnapshotGuard::mainFrameCameThroughProxy() {
    QMutexLocker lock(&m_mutex);
    if (!m_mainFrame.isEmpty() && !m_proxied.contains(m_mainFrame)) m_pastProxy = true;
    return !m_pastProxy && !m_mainFrame.isEmpty();
}

bool SnapshotGuard::wentPastProxy() const {
    QMutexLocker lock(&m_mutex);
    return m_pastProxy || (!m_mainFrame.isEmpty() && !m_proxied.contains(m_mainFrame));
}

void SnapshotGuard::expectRouteProof(const QUrl& url) {
    QMutexLocker lock(&m_mutex);
    m_routeProof = url;
}

void SnapshotGuard::endRouteProof(bool seenByProxy) {
    QMutexLocker lock(&m_mutex);
    m_routeProof.clear();
    if (!seenByProxy) m_pastProxy = true;
}

int SnapshotGuard::strictness() const {
    QMutexLocker lock(&m_mutex);
    return m_pastProxy ? 2 : m_pagePublic ? 1 : 0;
}

bool SnapshotGuard::allows(const QUrl& target, Kind kind, const QUrl& initiator) {
    QMutexLocker lock(&m_mutex);
    // The engine has a way past the proxy: whatever the page asks for now
    // could go that way, a navigation of its main frame and the hops the
    // engine follows before asking again as much as anything.
    if (m_pastProxy) return false;
    // The route proof goes to the proxy, which answers it itself with the
    // way on to the page, once it has told the guard. Until then nothing
    // else is asked for, and a redirect on from the proof came from someone
    // else: the engine went another way.
    if (!m_routeProof.isEmpty()) {
        if (target == m_routeProof) return kind == Kind::mainFrame;
        if (kind == Kind::mainFrameRedirect) m_pastProxy = true;
        return false;
    }
    // A document on the network came from an endpoint the proxy was asked
    // for, whatever frame it is in, so one that asks for something without
    // that came past the proxy. So did the response a redirect hop follows.
    const bool initiatorOnNetwork = isNetwork(initiator.scheme().toLower());
    if ((initiatorOnNetwork && !m_proxied.contains(endpoint(initiator))) ||
        (kind == Kind::mainFrameRedirect && !m_mainFrame.isEmpty() && !m_proxied.contains(m_mainFrame))) {
        m_pastProxy = true;
        return false;
    }

    const QString scheme = target.scheme().toLower();
    // The page's own content, never a request on the network.
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob")) return true;
    // Files, Qt resources and every other scheme are never loaded.
    if (!isNetwork(scheme)) return false;

    const Place place = placeOf(target);
    if (!place.known) return false;
    const int port = target.port(defaultPort(scheme));
    if (place.loopback && m_refusedLoopbackPort != 0 && port == m_refusedLoopbackPort) return false;
    // A document that arrived past the proxy asks for nothing more. Which
    // document asks is not always known (an opaque one, while a later
    // navigation is under way), so this alone proves nothing.
    const bool documentProxied = m_proxied.contains(m_mainFrame);
    if (kind == Kind::mainFrame || kind == Kind::mainFrameRedirect) {
        if (!m_mainFrame.isEmpty() && !initiatorOnNetwork && !documentProxied) return false;
        if (place.local && m_pagePublic) return false;
        if (!place.local) m_pagePublic = true;
        m_mainFrame = endpoint(target);
        return true;
    }
    if (!documentProxied) return false;
    if (!place.local) {
        // A public document anywhere in the page makes the whole page
        // public, before it can run a script: its redirects, sockets and
        // sandboxed children then reach nothing local, whoever asks.
        if (kind == Kind::subFrame) m_pagePublic = true;
        return true;
    }
    if (m_pagePublic) return false;
    if (initiator.isEmpty()) return true;
    const Place from = placeOf(initiator);
    return from.known && from.local;
}

} // namespace tessik
