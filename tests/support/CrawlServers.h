#pragma once

// Web servers for the tests of the page request and the stylesheet crawl: a
// site of fixed answers by path, one that drips its answer a byte at a time,
// and one that stops each answer as told (silent, closed or reset).

#include "support/LocalHTTPServer.h"

#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <sys/socket.h>

namespace tessik::testing {

// Serves fixed answers by path; anything else is a 404 with a plain body.
class Site : public LocalHTTPServer {
public:
    QHash<QByteArray, QByteArray> answers;

    explicit Site(const QHostAddress& on = QHostAddress(QHostAddress::LocalHost)) : LocalHTTPServer({}, on) {
        answer = [this](const QByteArray& request) {
            return answers.value(path(request), response(404, "Not Found", "missing"));
        };
    }

    void page(const QByteArray& at, const QByteArray& body, const QByteArray& type = "text/html") {
        answers[at] = "HTTP/1.1 200 OK\r\nContent-Type: " + type +
                      "\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body;
    }
    void redirect(const QByteArray& at, const QByteArray& to) {
        answers[at] =
            "HTTP/1.1 302 Found\r\nLocation: " + to + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }
    QByteArray base() const { return url(QString()).toEncoded(); }
    // The paths asked for, in order.
    QList<QByteArray> paths() const {
        QList<QByteArray> out;
        for (const QByteArray& request : requests)
            out << path(request);
        return out;
    }
};

// Answers its headers and then one byte every 50 ms: for ever, or for
// "/steady" 60 bytes (three seconds) in all.
class DrippingServer : public QObject {
public:
    DrippingServer() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    if (socket->property("started").toBool()) return;
                    socket->setProperty("started", true);
                    const bool steady = request.startsWith("GET /steady ");
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n" +
                                  QByteArray(steady ? "Content-Length: 60\r\nConnection: close\r\n" : "") +
                                  "\r\n");
                    auto* tick = new QTimer(socket);
                    connect(tick, &QTimer::timeout, socket, [socket, tick, steady, sent = 0]() mutable {
                        socket->write("a");
                        if (steady && ++sent == 60) {
                            tick->stop();
                            socket->disconnectFromHost();
                        }
                    });
                    tick->start(50);
                });
            }
        });
    }
    QUrl url(const char* path) const {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1%2").arg(server.serverPort()).arg(QLatin1String(path)));
    }
    QTcpServer server;
};

// Answers each path with its bytes and then stops as that path says: keeps
// the connection open and silent, closes it, or resets it.
class StoppingServer : public QObject {
public:
    enum class Then { stall, close, reset };
    struct Answer {
        QByteArray bytes;
        Then then = Then::stall;
    };
    QHash<QByteArray, Answer> answers;

    StoppingServer() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray request = socket->property("request").toByteArray() + socket->readAll();
                    socket->setProperty("request", request);
                    if (!request.contains("\r\n\r\n") || socket->property("answered").toBool()) return;
                    socket->setProperty("answered", true);
                    const Answer answer = answers.value(request.split(' ').value(1));
                    socket->write(answer.bytes);
                    if (answer.then == Then::close) {
                        socket->disconnectFromHost();
                    } else if (answer.then == Then::reset) {
                        socket->waitForBytesWritten(5000);
                        // No lingering: the close resets the connection.
                        const linger abrupt{1, 0};
                        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &abrupt,
                                     sizeof abrupt);
                        socket->abort();
                    }
                });
            }
        });
    }
    QByteArray url(const char* path) const {
        return "http://127.0.0.1:" + QByteArray::number(server.serverPort()) + path;
    }
    QTcpServer server;
};

} // namespace tessik::testing
