#include "BridgeServer.h"

#include "Foundation/Log.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tessik {

void BridgeServer::start() {
    if (listener) return;
    auto* server = new QTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, listeningPort)) {
        lastError = server->errorString();
        Log::error(QStringLiteral("bridge could not start: ") + *lastError);
        delete server;
        return;
    }
    connect(server, &QTcpServer::newConnection, this, [this, server] {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            ++requestCount;
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            const QByteArray body = R"({"error":"bridge not available in this build"})";
            socket->write("HTTP/1.1 503 Service Unavailable\r\nContent-Type: application/json\r\nContent-Length: " +
                          QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
            socket->disconnectFromHost();
        }
    });
    listener = server;
    isRunning = true;
}

void BridgeServer::stop() {
    if (listener) {
        listener->close();
        listener->deleteLater();
    }
    listener = nullptr;
    isRunning = false;
}

} // namespace tessik
