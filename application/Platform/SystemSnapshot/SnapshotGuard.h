#pragma once

// Where a page being snapshot may send requests. The page runs its own
// scripts, so every request it makes (documents of the page and its frames,
// sub-resources, scripts' fetches, forms, WebSockets, and each hop of a
// redirect) is judged by the address its host resolves to:
//  - nothing reaches the refused port (the design-tool bridge's) on this
//    machine's loopback, however the address is written (names, 127.1,
//    0.0.0.0, [::ffff:127.0.0.1], …);
//  - once a document of the page, in any frame, has come from a public
//    address, nothing local (loopback, private, link-local, anything not
//    globally routable) is reached; a request started by a document on a
//    public address is judged as such, one of an opaque origin as the page;
//  - nothing is allowed before the route proof has shown that the engine
//    connects through the proxy, nothing but the page's own document before
//    the proxy was asked for it, and nothing more once the page is known to
//    have come past the proxy.
// A host that does not resolve is refused. The interceptor judges each
// request as the engine asks; the proxy (SnapshotProxy) judges each
// connection with the same addresses and connects to them. The reasons, and
// how the route proof works: docs/design-notes.md, "Where a snapshot's page
// may go".

#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>
#include <functional>

namespace tessik {

class SnapshotGuard {
public:
    using Resolver = std::function<QList<QHostAddress>(const QString& host)>;

    // `publicEndpoints`: "host:port" pairs counted as public addresses
    // (only tests, which have no public address, give any).
    SnapshotGuard(quint16 refusedLoopbackPort, QSet<QString> publicEndpoints, Resolver resolver);

    enum class Kind {
        mainFrame,         // the page's own document (its first load, a later navigation)
        mainFrameRedirect, // a redirect hop of the page's own document
        subFrame,          // the document of a frame inside it
        other,             // anything a document asks for
    };

    // `initiator`: the document that started the request; empty when none or
    // an opaque origin.
    bool allows(const QUrl& target, Kind kind, const QUrl& initiator);

    // Where a connection to `host`:`port` may go, judged as the page now
    // is: the addresses the host resolved to, empty when it is refused.
    // The proxy asks for each connection it is asked to make.
    QList<QHostAddress> connectable(const QString& host, quint16 port);

    // Whether the proxy was asked for the connection of the page's latest
    // main-frame document. When it was not, the page went past the proxy and
    // nothing more of it is allowed.
    bool mainFrameCameThroughProxy();
    // Whether the page is known to have gone past the proxy: so far, or with
    // the latest main-frame document (whose load may have failed).
    bool wentPastProxy() const;

    // The route proof's address: allowed as a main-frame document, and
    // nothing else at all, until the proof ends. It is no page's document:
    // the proxy answers it with a redirect to the page. A redirect hop
    // before the proof ends came from elsewhere (the engine went past the
    // proxy).
    void expectRouteProof(const QUrl& url);
    // Whether the proxy saw the route proof; when it did not, the engine has
    // a way past the proxy and nothing more is allowed. Any thread.
    void endRouteProof(bool seenByProxy);

    // How strict the judgement is now: it only grows (the page turns
    // public, then nothing more is allowed). Connections judged at a lower
    // one are to be judged again.
    int strictness() const;

private:
    struct Place {
        bool known = false;    // the host resolved
        bool local = false;    // to a local address
        bool loopback = false; // to this machine (0.0.0.0 and :: included)
    };
    Place placeOf(const QUrl& url);
    Place placeOf(const QString& host, int port, QList<QHostAddress>* addresses = nullptr);
    static QString endpoint(const QString& host, int port);
    static QString endpoint(const QUrl& url);

    const quint16 m_refusedLoopbackPort;
    const QSet<QString> m_publicEndpoints;
    const Resolver m_resolver;
    mutable QMutex m_mutex;
    QHash<QString, QList<QHostAddress>> m_resolved;
    bool m_pagePublic = false;
    bool m_pastProxy = false; // the page is known to have gone past the proxy
    QSet<QString> m_proxied;  // endpoints the proxy was asked for
    QString m_mainFrame;      // the endpoint of the latest main-frame document
    QUrl m_routeProof;        // while the route is being proven
};

} // namespace tessik
