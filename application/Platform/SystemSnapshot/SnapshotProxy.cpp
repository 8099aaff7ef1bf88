#include "SnapshotProxy.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <utility>

namespace tessik {
namespace {

constexpr qsizetype maximumHead = 64 * 1024;

// One connection of the engine and, once allowed, the one it asked for.
// Bytes go both ways unchanged after the head; either side closing closes both.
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
                    name == "keep-alive")
                    continue;
                head += lines[i] + "\r\n";
            }
            m_pending = head + "Connection: close\r\n\r\n" + rest;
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
    // close) and ended once it is larger than its kind may be.
    void upstreamRead(QByteArray bytes) {
        if (m_closing) return;
        stillMoving();
        while (!bytes.isEmpty() && !m_closing) {
            if (m_tunnel || m_passing) {
                m_client->write(bytes);
                return;
            }
            if (m_responseHeadDone) {
                m_bodyBytes += bytes.size();
                if (m_bodyLimit > 0 && m_bodyBytes > m_bodyLimit) return close(false);
                m_client->write(bytes);
                return;
            }
            m_responseHead += bytes;
            bytes.clear();
            const qsizetype end = m_responseHead.indexOf("\r\n\r\n");
            if ((end < 0 ? m_responseHead.size() : end + 4) > maximumHead) return close(false);
            if (end < 0) return;
            const QByteArray head = m_responseHead.left(end + 4);
            bytes = m_responseHead.mid(end + 4);
            m_responseHead.clear();
            const QList<QByteArray> lines = head.split('\n');
            const int status = lines.value(0).split(' ').value(1).toInt();
            if (status == 101) {
                m_passing = true;
            } else if (status >= 200 || status < 100) {
                // An interim answer (100 Continue, …) goes on ahead of the response.
                m_responseHeadDone = true;
                m_bodyLimit = limitFor(lines);
                if (m_bodyLimit > 0 && declaredLength(lines) > m_bodyLimit) return close(false);
            }
            m_client->write(head);
        }
    }

    qint64 limitFor(const QList<QByteArray>& lines) const {
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-type")
                return line.mid(colon + 1).trimmed().toLower().startsWith("text/css")
                           ? m_limits.maximumSheetBytes
                           : m_limits.maximumPageBytes;
        }
        return m_limits.maximumPageBytes;
    }

    static qint64 declaredLength(const QList<QByteArray>& lines) {
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon > 0 && line.left(colon).trimmed().toLower() == "content-length")
                return line.mid(colon + 1).trimmed().toLongLong();
        }
        return -1;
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
    qint64 m_bodyLimit = 0;
    qint64 m_bodyBytes = 0;
    bool m_responseHeadDone = false;
    bool m_passing = false; // the server switched protocols: bytes pass unread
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
