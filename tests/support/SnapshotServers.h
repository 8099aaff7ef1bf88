#pragma once

// Servers for the page snapshot's guard tests: a listener that stands for a
// local service (or the bridge) and keeps what reached it, and an ordinary
// forwarding proxy a user may run.

#include "support/OwnNetwork.h"

#include <QByteArray>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <memory>

namespace tessik::testing {

// A TCP listener on 127.0.0.1 and, where the machine has it, ::1 with the
// same port (in a network of the test's own, on every address, as a
// careless local service listens): it keeps what every connection sent and
// answers each request with 404, so nothing on the page waits for it.
class Listener : public QObject {
public:
    Listener() {
        if (ownAddresses().isEmpty()) {
            v4.listen(QHostAddress::LocalHost, 0);
            v6.listen(QHostAddress::LocalHostIPv6, v4.serverPort());
        } else {
            v4.listen(QHostAddress::Any, 0);
        }
        for (QTcpServer* server : {&v4, &v6})
            connect(server, &QTcpServer::newConnection, this, [this, server] {
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    ++connections;
                    received << QByteArray();
                    const qsizetype index = received.size() - 1;
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                        received[index] += socket->readAll();
                        if (received[index].contains("\r\n\r\n")) {
                            socket->write(
                                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                            socket->disconnectFromHost();
                        }
                    });
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
    }
    quint16 port() const { return v4.serverPort(); }
    bool hasIPv6() const { return v6.isListening(); }
    QByteArray all() const { return received.join("\n----\n"); }

    int connections = 0;
    QList<QByteArray> received;

private:
    QTcpServer v4;
    QTcpServer v6;
};

// An ordinary forwarding HTTP proxy on 127.0.0.1, as a user may run one: it
// passes each request on to the host and port its address names (a CONNECT
// tunnel too), one request a connection, and counts the connections it got.
class ForwardingProxy : public QObject {
public:
    ForwardingProxy() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* client = server.nextPendingConnection()) {
                ++connections;
                auto* upstream = new QTcpSocket(client);
                auto head = std::make_shared<QByteArray>();
                connect(client, &QTcpSocket::readyRead, client, [client, upstream, head] {
                    if (upstream->state() != QAbstractSocket::UnconnectedState)
                        return void(upstream->write(client->readAll()));
                    *head += client->readAll();
                    const qsizetype end = head->indexOf("\r\n\r\n");
                    if (end < 0) return;
                    QList<QByteArray> first = head->left(head->indexOf("\r\n")).split(' ');
                    const bool tunnel = first.value(0) == "CONNECT";
                    const QUrl target(
                        QString::fromLatin1(tunnel ? "tunnel://" + first.value(1) : first.value(1)));
                    if (tunnel)
                        connect(upstream, &QTcpSocket::connected, client,
                                [client] { client->write("HTTP/1.1 200 Connection Established\r\n\r\n"); });
                    upstream->connectToHost(target.host(), quint16(target.port(80)));
                    if (!tunnel) {
                        first[1] = target.path(QUrl::FullyEncoded).toLatin1();
                        if (target.hasQuery()) first[1] += '?' + target.query(QUrl::FullyEncoded).toLatin1();
                        upstream->write(first.join(' ') + head->mid(head->indexOf("\r\n")));
                    } else {
                        upstream->write(head->mid(end + 4));
                    }
                });
                connect(upstream, &QTcpSocket::readyRead, client,
                        [client, upstream] { client->write(upstream->readAll()); });
                connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
                connect(upstream, &QTcpSocket::errorOccurred, client, &QTcpSocket::disconnectFromHost);
                connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
            }
        });
    }
    quint16 port() const { return server.serverPort(); }

    int connections = 0;

private:
    QTcpServer server;
};

} // namespace tessik::testing
