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
// It also holds the engine to the bounds the program's own requests keep:
// a connection with no data either way for the idle time is closed, and a
// plain http response larger than its kind may be (a stylesheet, anything
// else as a page) is ended, counted on the wire and as the engine inflates
// it (ResponseMeter). A tunnel's bytes are encrypted and are only held to
// the idle time.

#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <functional>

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

private:
    Judge m_judge;
    Limits m_limits;
    QTcpServer m_server;
};

} // namespace tessik
