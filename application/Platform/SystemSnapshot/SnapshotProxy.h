#pragma once

// The web engine of the snapshot helper connects through this proxy on
// 127.0.0.1 and nowhere else, loopback included. Each connection it asks
// for (a CONNECT tunnel for https and WebSockets, an absolute address for
// plain http) is judged where the connection is made: the proxy resolves the
// host itself and connects to the very address the judge allowed. So the
// rule holds for what the engine does beyond its request interceptor: the
// hops of a redirect (which the engine follows before it asks the
// interceptor again), connections opened ahead, and names whose answer
// changes between the check and the connection.
//
// A connection carries one plain http request: the proxy passes on its
// head and body and nothing after them, answers with "Connection: close" and
// closes both sides once the answer ends, so the engine opens a new
// connection, judged anew, for every request. The engine keeps connections
// alive and sends later requests, to any host, on one it holds; passed on
// unread, a public document's redirect could reach a local service on a
// connection judged while the page was still local. A tunnel's requests are
// encrypted and may be many: every open tunnel is judged again when the page
// turns stricter (rejudge), and closed when it would now be refused.
//
// The answer is read strictly (ResponseHead) and the engine is given a head
// the proxy wrote from what it read, with only the framing it chose, so the
// two cannot read one answer two ways. It also holds the engine to the
// bounds the program's own requests keep: a connection with no data either
// way for the idle time is closed, and a plain http response larger than
// its kind may be (a stylesheet, anything else as a page) is ended, counted
// on the wire and as the engine inflates it (ResponseMeter). A tunnel's
// bytes are encrypted and are only held to the idle time.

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
