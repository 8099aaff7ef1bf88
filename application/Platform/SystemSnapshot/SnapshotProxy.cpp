#include "SnapshotProxy.h"

#include "Platform/SystemSnapshot/ResponseHead.h"
#include "Platform/SystemSnapshot/ResponseMeter.h"

#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <memory>
#include <optional>
#include <utility>

namespace tessik {
namespace {

constexpr qsizetype maximumHead = 64 * 1024;

} // namespace

// One connection of the engine and, once allowed, the one it asked for;
// either side closing closes both. A tunnel passes its bytes unchanged. A
// plain request passes once, asking for its answer uncompressed (which most
// servers heed; the meter counts what the others send inflated) and for the
// connection to close after it; its answer reaches the engine under a head
// the proxy wrote.
class SnapshotProxy::Relay final : public QObject {
public:
    Relay(QTcpSocket* client, const SnapshotProxy::Judge& judge, const SnapshotProxy::Limits& limits,
          std::shared_ptr<RouteProof> proof)
        : m_client(client), m_judge(judge), m_limits(limits), m_proof(std::move(proof)) {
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

    // Closes a tunnel the page as it is now would not be allowed. A plain
    // connection carries its one request, allowed when it was made, to its end.
    void rejudge() {
        if (m_closing || !m_tunnel || m_host.isEmpty()) return;
        const QList<QHostAddress> allowed = m_judge(m_host, m_port);
        if (m_connected ? !allowed.contains(m_address) : allowed.isEmpty()) close(false);
    }

private:
    // The idle time counts from the last data either way.
    void stillMoving() {
        if (m_limits.idleMilliseconds > 0) m_idle.start(m_limits.idleMilliseconds);
    }

    void clientRead() {
        if (m_closing) return;
        stillMoving();
        if (m_judged) return forward(m_client->readAll());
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
        } else {
            // The route proof is answered here (its name resolves nowhere),
            // with the way on to the page.
            if (first[0] == "GET" && !m_proof->target.isEmpty() && first[1] == m_proof->target) {
                if (!m_proof->seen) {
                    m_proof->seen = true;
                    if (m_proof->onSeen) m_proof->onSeen();
                }
                m_client->write(
                    "HTTP/1.1 302 Found\r\nLocation: " + m_proof->location +
                    "\r\nCache-Control: no-store\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                return close();
            }
            const QUrl target = QUrl::fromEncoded(first[1], QUrl::StrictMode);
            if (!target.isValid() || target.scheme().toLower() != QLatin1String("http"))
                return refuse("400 Bad Request");
            host = target.host();
            port = target.port(80);
            m_headRequest = first[0] == "HEAD";
            // The request as the server expects it: its path, and one request per connection.
            QByteArray path = target.path(QUrl::FullyEncoded).toLatin1();
            if (path.isEmpty()) path = "/";
            if (target.hasQuery()) path += '?' + target.query(QUrl::FullyEncoded).toLatin1();
            QByteArray head = first[0] + ' ' + path + ' ' + first[2] + "\r\n";
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const QByteArray name = lines[i].left(lines[i].indexOf(':')).trimmed().toLower();
                const QByteArray value = lines[i].mid(lines[i].indexOf(':') + 1).trimmed();
                if (name == "connection" || name == "proxy-connection" || name == "proxy-authorization" ||
                    name == "keep-alive" || name == "accept-encoding")
                    continue;
                // Only a body of a known length: then nothing after it is passed on.
                if (name == "transfer-encoding") return refuse("411 Length Required");
                if (name == "content-length") {
                    bool ok = !value.isEmpty();
                    for (char c : value)
                        ok = ok && c >= '0' && c <= '9';
                    if (!ok || value.size() > 18 ||
                        (m_requestLeft > 0 && m_requestLeft != value.toLongLong()))
                        return refuse("400 Bad Request");
                    m_requestLeft = value.toLongLong();
                }
                if (name == "upgrade") m_upgradeAsked = true;
                head += lines[i] + "\r\n";
            }
            head += "Accept-Encoding: identity\r\n";
            head += m_upgradeAsked ? "Connection: Upgrade\r\n\r\n" : "Connection: close\r\n\r\n";
            m_pending = head;
        }
        if (host.isEmpty() || port <= 0 || port > 65535) return refuse("400 Bad Request");
        m_addresses = m_judge(host, quint16(port));
        if (m_addresses.isEmpty()) return refuse("403 Forbidden");
        m_host = host;
        m_port = quint16(port);
        forward(rest);
        connectNext();
    }

    // The engine's bytes on their way to the server: all of a tunnel's; of a
    // plain request only its body, so no second request follows it on this
    // connection, whatever the engine sends.
    void forward(QByteArray bytes) {
        if (!m_tunnel && !m_passing) {
            bytes.truncate(qsizetype(qMin<qint64>(bytes.size(), m_requestLeft)));
            m_requestLeft -= bytes.size();
        }
        if (m_connected)
            m_upstream.write(bytes);
        else
            m_pending += bytes;
    }

    // Only to an address the judge allowed: the host is never resolved again.
    void connectNext() {
        if (m_closing) return;
        m_address = m_addresses.takeFirst();
        m_upstream.connectToHost(m_address, m_port);
    }

    void upstreamConnected() {
        m_connected = true;
        if (m_tunnel) m_client->write("HTTP/1.1 200 Connection Established\r\n\r\n");
        m_upstream.write(std::exchange(m_pending, {}));
        forward(m_client->readAll());
    }

    // The server's bytes on their way to the engine. A plain http answer is
    // read as it passes: its head strictly, every interim one too (which the
    // engine never needs and never sees); its body by the framing the proxy
    // chose, to its end, ended once it is larger than its kind may be,
    // inflated or not. Its bytes pass unread only after it switched
    // protocols as the request asked.
    void upstreamRead(QByteArray bytes) {
        if (m_closing) return;
        // Interim heads are no sign of life: a server that sends nothing but
        // them is closed after the idle time, however many it sends.
        if (m_tunnel || m_passing || m_body || m_interimHeads == 0) stillMoving();
        while (!bytes.isEmpty() && !m_closing) {
            if (m_tunnel || m_passing) {
                m_client->write(bytes);
                return;
            }
            if (m_body) return passBody(bytes);
            qsizetype used = 0;
            const auto reading = m_reader.take(bytes, used);
            bytes = bytes.mid(used);
            // Every head of the answer, interim ones included, counts against one limit.
            if (reading == ResponseHead::Reading::malformed || m_headBytes + m_reader.size() > maximumHead)
                return close(false);
            if (reading == ResponseHead::Reading::incomplete) return;
            const ResponseHead head = m_reader.head();
            m_headBytes += m_reader.size();
            m_reader = ResponseHeadReader();
            if (head.status == 101 && m_upgradeAsked) {
                m_passing = true;
                m_client->write(head.written({}));
                continue;
            }
            if (head.status < 200) {
                ++m_interimHeads;
                continue;
            }
            m_body = ResponseBody::of(head, m_headRequest);
            if (!m_body) return close(false);
            m_meter = std::make_unique<ResponseMeter>(head.lines(), m_limits.maximumPageBytes,
                                                      m_limits.maximumSheetBytes);
            if (!m_meter->acceptable()) return close(false);
            m_client->write(head.written(m_body->framing()));
            if (m_body->ended()) return close(false);
        }
    }

    void passBody(const QByteArray& bytes) {
        QByteArray data;
        const qsizetype used = m_body->take(bytes, data);
        if (used < 0 || !m_meter->pass(used, data)) return close(false);
        m_client->write(m_body->framed(data));
        if (!m_body->ended()) return;
        // The answer is whole: the connection has served its one request.
        m_client->write(m_body->ending());
        close(false);
    }

    void refuse(const QByteArray& status) {
        m_judged = true;
        m_client->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
        close();
    }

    // Whatever the server sent still goes to the engine before its connection
    // closes, unless the connection ends for being too large or idle, or
    // once the answer is whole.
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
    const std::shared_ptr<RouteProof> m_proof;
    QTimer m_idle;
    ResponseHeadReader m_reader;
    qsizetype m_headBytes = 0; // of the heads read so far
    int m_interimHeads = 0;
    std::optional<ResponseBody> m_body;     // once the final head is read
    std::unique_ptr<ResponseMeter> m_meter; // likewise
    bool m_upgradeAsked = false;
    bool m_headRequest = false;
    bool m_passing = false; // the server switched protocols as asked: bytes pass unread
    QByteArray m_head;
    QByteArray m_pending;
    qint64 m_requestLeft = 0; // of a plain request's body, still to pass on
    QString m_host;
    QList<QHostAddress> m_addresses; // those not tried yet
    QHostAddress m_address;          // the one connected to
    quint16 m_port = 0;
    bool m_judged = false;
    bool m_tunnel = false;
    bool m_connected = false;
    bool m_closing = false;
};

SnapshotProxy::SnapshotProxy(Judge judge, Limits limits) : m_judge(std::move(judge)), m_limits(limits) {
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        m_relays.removeAll(nullptr);
        while (QTcpSocket* client = m_server.nextPendingConnection())
            m_relays << new Relay(client, m_judge, m_limits, m_proof);
    });
}

void SnapshotProxy::answerRouteProof(const QByteArray& target, const QByteArray& location,
                                     std::function<void()> seen) {
    m_proof->target = target;
    m_proof->location = location;
    m_proof->onSeen = std::move(seen);
}

bool SnapshotProxy::listen() {
    return m_server.listen(QHostAddress::LocalHost, 0);
}

void SnapshotProxy::rejudge() {
    m_relays.removeAll(nullptr);
    for (const QPointer<Relay>& relay : std::as_const(m_relays))
        if (relay) relay->rejudge();
}

} // namespace tessik
