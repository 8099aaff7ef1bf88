#pragma once

// A plain HTTP/1.1 server on 127.0.0.1 (or another address of this
// machine) for tests of the program's HTTP clients: it gathers each whole
// request (head, then as much body as its Content-Length says), records it,
// and writes back what the responder returns for it, then closes, or, when
// it keeps its connections as most servers do, waits for the next request
// on the same connection. An empty answer leaves the client waiting.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <functional>

namespace tessik::testing {

class LocalHTTPServer : public QObject {
public:
    using Responder = std::function<QByteArray(const QByteArray& request)>;

    QList<QByteArray> requests;
    QList<int> connectionOf; // of each request, counted from 0 in the order they opened
    Responder answer;
    bool keepsConnections = false;

    explicit LocalHTTPServer(Responder responder = {},
                             const QHostAddress& on = QHostAddress(QHostAddress::LocalHost))
        : answer(std::move(responder)) {
        server.listen(on, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                socket->setProperty("connection", connections++);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    buffers.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    // Sockets still open when the server goes tell it nothing more.
    ~LocalHTTPServer() override {
        for (QTcpSocket* socket : server.findChildren<QTcpSocket*>())
            socket->disconnect(this);
    }

    bool isListening() const { return server.isListening(); }
    quint16 port() const { return server.serverPort(); }
    QUrl url(const QString& path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(path));
    }

    // "GET /path HTTP/1.1…" → "/path".
    static QByteArray path(const QByteArray& request) { return request.split(' ').value(1); }
    static QByteArray body(const QByteArray& request) { return request.mid(request.indexOf("\r\n\r\n") + 4); }
    // A whole answer that closes the connection.
    static QByteArray response(int status, const QByteArray& reason, const QByteArray& body) {
        return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason +
               "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" +
               body;
    }

private:
    void read(QTcpSocket* socket) {
        QByteArray& buffer = buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype end = buffer.indexOf("\r\n\r\n");
            if (end < 0) return;
            qsizetype length = 0;
            for (const QByteArray& line : buffer.left(end).split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer.size() < end + 4 + length) return;
            const QByteArray request = buffer.left(end + 4 + length);
            buffer.remove(0, request.size());
            requests << request;
            connectionOf << socket->property("connection").toInt();
            const QByteArray reply = answer ? answer(request) : QByteArray();
            if (reply.isEmpty()) return;
            socket->write(reply);
            if (!keepsConnections) return void(socket->disconnectFromHost());
        }
    }

    QTcpServer server;
    QHash<QTcpSocket*, QByteArray> buffers;
    int connections = 0;
};

// What the pages `server` served reported by asking it for "/outcome/<what>":
// each <what>.
inline QSet<QByteArray> outcomes(const LocalHTTPServer& server) {
    QSet<QByteArray> seen;
    for (const QByteArray& request : server.requests) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path.startsWith("/outcome/")) seen.insert(path.mid(9));
    }
    return seen;
}

// What a page reported for `name` ("<name>-<what>"), or nothing yet.
inline QByteArray outcomeOf(const LocalHTTPServer& server, const QByteArray& name) {
    for (const QByteArray& seen : outcomes(server))
        if (seen.startsWith(name + '-')) return seen.mid(name.size() + 1);
    return {};
}

} // namespace tessik::testing
