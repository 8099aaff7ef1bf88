#include "SnapshotProxy.h"

#include "Platform/SystemSnapshot/ResponseMeter.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <utility>

namespace tessik {
namespace {

constexpr qsizetype maximumHead = 64 * 1024;

// One connection of the engine and, once allowed, the one it asked for.
// Bytes go both ways unchanged after the head; either side closing closes both.
// The one change to a plain request: it asks for its answer uncompressed,
// which most servers heed; the meter counts what the others send inflated.
class Relay final : public QObject {
public:
    Relay(QTcpSocket* client, const SnapshotProxy::Judge& judge, const SnapshotProxy::Limits& limits)
        : m_client(client), m_judge(judge), m_limits(limits) {
        client->setParent(this);
        m_upstream.setParent(this);
        m_idle.setParent(this);
        m_idle.setSingleShot(true);
        connect(&m_idle, &QTimer::timeout, this, [this] { close(false); });
        connect(client, &QTcpSocket::readyRead, this, &Relay::clientRead);
        connect(client, &QTcpSocket::disconnected, this, [this] { close(); });
        connect(&m_upstream, &QTcpSocket::connected, this, &Relay::upstreamConnected);
        connect(&m_upstream, &QTcpSocket::readyRead, this, [this] { upstreamRead(m_upstream.readAll()); });
        connect(&m_upstream, &QTcpSocket::disconnected, this, [this] { close(); });
        connect(&m_upstream, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
            if (m_connected) return close();
            // The host's next address, as a browser would try it.
            if (!m_addresses.isEmpty()) {
                QMetaObject::invokeMethod(this, &Relay::connectNext, Qt::QueuedConnection);
                return;
            }
            refuse("502 Bad Gateway");
        });
        stillMoving();
        clientRead();
    }

private:
    // The idle time counts from the last data either way.
    void stillMoving() {
        if (m_limits.idleMilliseconds > 0) m_idle.start(m_limits.idleMilliseconds);
    }

    void clientRead() {
        if (m_closing) return;
        stillMoving();
        if (m_connected) {
            m_upstream.write(m_client->readAll());
            return;
        }
        if (m_judged) {
            m_pending += m_client->readAll();
            return;
        }
        m_head += m_client->readAll();
        const qsizetype end = m_head.indexOf("\r\n\r\n");
        // However many reads brought it, a whole head included.
        if ((end < 0 ? m_head.size() : end + 4) > maximumHead)
            return refuse("431 Request Header Fields Too Large");
        if (end < 0) return;
        m_judged = true;
        const QByteArray rest = m_head.mid(end + 4);
        QList<QByteArray> lines = m_head.left(end).split('\n');
        for (QByteArray& line : lines)
            line = line.trimmed();
        const QList<QByteArray> first = lines.value(0).split(' ');
        if (first.size() != 3) return refuse("400 Bad Request");
        QString host;
        int port = -1;
        if (first[0] == "CONNECT") {
            m_tunnel = true;
            const QUrl authority(QStringLiteral("tunnel://") + QString::fromLatin1(first[1]));
            host = authority.host();
            port = authority.port(-1);
            m_pending = rest;
        } else {
            const QUrl target = QUrl::fromEncoded(first[1], QUrl::StrictMode);
            if (!target.isValid() || target.scheme().toLower() != QLatin1String("http"))
                return refuse("400 Bad Request");
            host = target.host();
            port = target.port(80);
            // The request as the server expects it: its path, and one request per connection.
            QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
            if (path.isEmpty()) path = "/";
            if (target.hasQuery()) path += '?' + target.query(QUrl::FullyEncoded).toLatin1();
            QByteArray head = first[0] + ' ' + path + ' ' + first[2] + "\r\n";
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray name = lines[i].left(lines[i].indexOf(':')).trimmed().toLower();
                if (name == "connection" || name == "proxy-connection" || name == "proxy-authorization" ||
                    name == "keep-alive" || name == "accept-encoding")
                    continue;
                if (name == "upgrade") m_upgradeAsked = true;
                head += lines[i] + "\r\n";
            }
            m_pending = head + "Accept-Encoding: identity\r\nConnection: close\r\n\r\n" + rest;
        }
        if (host.isEmpty() || port <= 0 || port > 65535) return refuse("400 Bad Request");
        m_addresses = m_judge(host, quint16(port));
        if (m_addresses.isEmpty()) return refuse("403 Forbidden");
        m_port = quint16(port);
        connectNext();
    }

    // Only to an address the judge allowed: the host is never resolved again.
    void connectNext() {
        if (m_closing) return;
        m_upstream.connectToHost(m_addresses.takeFirst(), m_port);
    }

    void upstreamConnected() {
        m_connected = true;
        if (m_tunnel) m_client->write("HTTP/1.1 200 Connection Established\r\n\r\n");
        m_upstream.write(std::exchange(m_pending, {}) + m_client->readAll());
    }

    // The server's bytes on their way to the engine. A plain http response is
    // read as it passes (one a connection: the request asked the server to
    // close) and ended once it is larger than its kind may be, inflated or not.
    // Its bytes pass unread only after it switched protocols as the request
    // asked; any other 1xx is an interim head, and the final one follows.
    void upstreamRead(QByteArray bytes) {
        if (m_closing) return;
        // Interim heads are no sign of life: a server that sends nothing but
        // them is closed after the idle time, however many it sends.
        if (m_tunnel || m_passing || m_meter || m_interimHeads == 0) stillMoving();
        while (!bytes.isEmpty() && !m_closing) {
            if (m_tunnel || m_passing) {
                m_client->write(bytes);
                return;
            }
            if (m_meter) {
                if (!m_meter->pass(bytes)) return close(false);
                m_client->write(bytes);
                return;
            }
            m_responseHead += bytes;
            bytes.clear();
            const qsizetype end = ResponseMeter::endOfHead(m_responseHead);
            // Every head of the response, interim ones included, counts against one limit.
            if (m_headBytes + (end < 0 ? m_responseHead.size() : end) > maximumHead) return close(false);
            if (end < 0) return;
            const QByteArray head = m_responseHead.left(end);
            bytes = m_responseHead.mid(end);
            m_responseHead.clear();
            m_headBytes += head.size();
            QList<QByteArray> lines = head.split('\n');
            for (QByteArray& line : lines)
                line = line.trimmed();
            const int status = lines.value(0).split(' ').value(1).toInt();
            if (status == 101 && m_upgradeAsked) {
                m_passing = true;
            } else if (status >= 100 && status < 200) {
                ++m_interimHeads;
            } else {
                m_meter = std::make_unique<ResponseMeter>(lines, m_limits.maximumPageBytes,
                                                          m_limits.maximumSheetBytes);
                if (!m_meter->acceptable()) return close(false);
            }
            m_client->write(head);
        }
    }

    void refuse(const QByteArray& status) {
        m_judged = true;
        m_client->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        close();
    }

    // Whatever the server sent still goes to the engine before its connection
    // closes, unless the connection ends for being too large or idle.
    void close(bool deliver = true) {
        if (m_closing) return;
        if (deliver && m_connected && m_upstream.bytesAvailable() > 0) {
            upstreamRead(m_upstream.readAll());
            if (m_closing) return;
        }
        m_closing = true;
        m_idle.stop();
        m_upstream.disconnect(this);
        m_client->disconnect(this);
        m_upstream.abort();
        QTcpSocket* client = m_client;
        client->setParent(nullptr);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        client->disconnectFromHost();
        if (client->state() == QAbstractSocket::UnconnectedState) client->deleteLater();
        deleteLater();
    }

    QTcpSocket* m_client;
    QTcpSocket m_upstream;
    const SnapshotProxy::Judge m_judge;
    const SnapshotProxy::Limits m_limits;
    QTimer m_idle;
    QByteArray m_responseHead;
    qsizetype m_headBytes = 0; // of the heads read so far
    int m_interimHeads = 0;
    std::unique_ptr<ResponseMeter> m_meter; // once the final head is read
    bool m_upgradeAsked = false;
    bool m_passing = false; // the server switched protocols as asked: bytes pass unread
    QByteArray m_head;
    QByteArray m_pending;
    QList<QHostAddress> m_addresses; // those not tried yet
    quint16 m_port = 0;
    bool m_judged = false;
    bool m_tunnel = false;
    bool m_connected = false;
    bool m_closing = false;
};

} // namespace

SnapshotProxy::SnapshotProxy(Judge judge, Limits limits) : m_judge(std::move(judge)), m_limits(limits) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* client = m_server.nextPendingConnection())
            new Relay(client, m_judge, m_limits);
    });
}

bool SnapshotProxy::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

} // namespace tessik
