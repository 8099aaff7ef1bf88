#pragma once

// A TLS server on 127.0.0.1 in front of a plain one on this machine: each
// connection's handshake ends here, and what it carries is relayed both
// ways to the plain server, so a test's own LocalHTTPServer answers https
// requests and records them as it records plain ones.

#include <QPointer>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpSocket>
#include <QUrl>

namespace tessik::testing {

class TLSFront : public QObject {
public:
    TLSFront(const QSslConfiguration& configuration, quint16 plainPort) {
        m_server.setSslConfiguration(configuration);
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::pendingConnectionAvailable, this, [this, plainPort] {
            while (QTcpSocket* client = m_server.nextPendingConnection())
                relay(client, plainPort);
        });
    }

    bool isListening() const { return m_server.isListening(); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path));
    }

private:
    static void relay(QTcpSocket* client, quint16 plainPort) {
        auto* plain = new QTcpSocket(client);
        // Whatever one side ends, the other is ended after what is on its way.
        const auto pass = [](QTcpSocket* from, QTcpSocket* to) {
            connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
            connect(from, &QTcpSocket::disconnected, to, [from, to] {
                to->write(from->readAll());
                to->disconnectFromHost();
            });
        };
        pass(client, plain);
        pass(plain, client);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        plain->connectToHost(QHostAddress::LocalHost, plainPort);
        plain->write(client->readAll());
    }

    QSslServer m_server;
};

} // namespace tessik::testing
