#pragma once

// The web engine of the snapshot helper connects through this proxy on
// 127.0.0.1 and nowhere else, loopback included. Each connection it asks
// for (a CONNECT tunnel for https and WebSockets, an absolute address for
// plain http) is judged where the connection is made: the proxy resolves the
// host itself and connects to the very address the judge allowed, which
// holds for redirect hops the engine follows before its interceptor hears
// of them and for names whose answer changes.
//
// A connection carries one plain http request and is closed once its answer
// ends, so every request is judged anew; open tunnels are judged again when
// the page turns stricter (rejudge). The answer is read strictly
// (ResponseHead) and the engine gets a head the proxy wrote, so the two
// cannot read one answer two ways. The idle time, the head's size and the
// body's bound by kind (on the wire and inflated, ResponseMeter) hold here;
// a tunnel's encrypted bytes only to the idle time. The reasons:
// docs/design-notes.md, "Where a snapshot's page may go" and "Bounds after
// inflation".

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <functional>
#include <memory>

namespace tessik {

class SnapshotProxy final : public QObject {
public:
    // The addresses a connection to `host`:`port` may go to; empty when it is refused.
    using Judge = std::function<QList<QHostAddress>(const QString& host, quint16 port)>;

    // Each 0 for no bound.
    struct Limits {
        int idleMilliseconds = 0;
        qint64 maximumPageBytes = 0;
        qint64 maximumSheetBytes = 0;
    };

    SnapshotProxy(Judge judge, Limits limits);

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool listen();
    quint16 port() const { return m_server.serverPort(); }

    // Judges every open tunnel again, as the page now is, and closes those
    // that would be refused now.
    void rejudge();

    // `target`: the absolute http address, as the engine writes it on its
    // request line, that this proxy answers itself instead of connecting
    // anywhere: with a redirect to `location` (the page, an absolute address
    // without spaces or line breaks). `seen` is called, on this object's
    // thread, once a GET of `target` arrived and before the redirect leaves,
    // so whoever lets the page's request pass knows of it first.
    void answerRouteProof(const QByteArray& target, const QByteArray& location, std::function<void()> seen);
    // Whether a GET of that address reached this proxy.
    bool routeProofSeen() const { return m_proof->seen; }

private:
    class Relay;
    struct RouteProof {
        QByteArray target;
        QByteArray location;
        std::function<void()> onSeen;
        bool seen = false;
    };

    std::shared_ptr<RouteProof> m_proof = std::make_shared<RouteProof>();
    Judge m_judge;
    Limits m_limits;
    QTcpServer m_server;
    QList<QPointer<Relay>> m_relays;
};

} // namespace tessik
