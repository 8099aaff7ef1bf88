#include "BridgeServer.h"

#include "Bridge/BridgeTrust.h"
#include "Foundation/Log.h"
#include "Platform/UserDefaults.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUuid>

namespace tessik {

// One accepted connection: reads until a whole request has arrived, answers
// it once and closes gracefully, so a client that has already shut down its
// sending side still receives the answer. Dropped without an answer when it
// sends too much, closes early or misses the deadline.
class BridgeServer::Connection final : public QObject {
public:
    Connection(BridgeServer& owner, QTcpSocket* socket) : QObject(&owner), server(&owner), socket(socket) {
        ++owner.connectionCount;
        socket->setParent(this);
        socket->setReadBufferSize(65'536);
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, &Connection::drop);
        deadline.start(owner.requestDeadline);
        connect(socket, &QTcpSocket::readyRead, this, &Connection::read);
        connect(socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
        connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            // The peer closing after it has read the answer is the normal end.
            if (error != QAbstractSocket::RemoteHostClosedError || !answered) drop();
        });
        read();
    }

    ~Connection() override {
        if (server) --server->connectionCount;
    }

    // Still counted and without its request.
    bool isWaiting() const { return server && !answered; }

    // Closes without an answer and leaves the count at once.
    void close() {
        socket->abort();
        if (server) --server->connectionCount;
        server = nullptr;
        deleteLater();
    }

private:
    void read() {
        if (answered || !server) return;
        while (socket->bytesAvailable() > 0) {
            const QByteArray chunk = socket->read(65'536);
            if (chunk.isEmpty()) break;
            switch (reader.append(chunk)) {
            case RequestReader::Status::waiting: break;
            case RequestReader::Status::tooLarge: drop(); return;
            case RequestReader::Status::ready: answer(); return;
            }
        }
    }

    void answer() {
        answered = true;
        socket->write(server->respond(*reader.request()));
        // A client that never takes its answer is dropped after one more deadline.
        deadline.start(server->requestDeadline);
        socket->disconnectFromHost();
    }

    void drop() {
        socket->abort();
        deleteLater();
    }

    QPointer<BridgeServer> server;
    QTcpSocket* socket;
    QTimer deadline;
    RequestReader reader;
    bool answered = false;
};

BridgeServer::BridgeServer(quint16 listeningPort, QObject* parent) : QObject(parent), listeningPort(listeningPort) {}

BridgeServer::~BridgeServer() = default;

const QString& BridgeServer::launchID() {
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return id;
}

void BridgeServer::start() {
    if (listener) return;
    auto fail = [this](QTcpServer* server) {
        lastError = server->errorString();
        Log::error(QStringLiteral("bridge could not start: ") + *lastError);
    };
    auto* v4 = new QTcpServer(this);
    if (!v4->listen(QHostAddress::LocalHost, listeningPort)) {
        fail(v4);
        delete v4;
        return;
    }
    auto* v6 = new QTcpServer(this);
    if (!v6->listen(QHostAddress::LocalHostIPv6, v4->serverPort())) {
        const QAbstractSocket::SocketError error = v6->serverError();
        // A machine without IPv6 still gets the bridge on 127.0.0.1; a port
        // taken on ::1 is a failure like one taken on 127.0.0.1.
        if (error != QAbstractSocket::SocketAddressNotAvailableError &&
            error != QAbstractSocket::UnsupportedSocketOperationError) {
            fail(v6);
            delete v6;
            delete v4;
            return;
        }
        delete v6;
        v6 = nullptr;
    }
    for (QTcpServer* server : {v4, v6}) {
        if (!server) continue;
        connect(server, &QTcpServer::newConnection, this, [this, server] { accept(server); });
        connect(server, &QTcpServer::acceptError, this, [this, server] { listenerFailed(server); });
    }
    listener = v4;
    listenerV6 = v6;
    boundPort = v4->serverPort();
    isRunning = true;
    lastError.reset();
    Log::info(QStringLiteral("bridge listening on 127.0.0.1:") + QString::number(v4->serverPort()));
}

void BridgeServer::stop() {
    for (QTcpServer* server : {listener.data(), listenerV6.data()}) {
        if (!server) continue;
        server->close();
        server->deleteLater();
    }
    listener = nullptr;
    listenerV6 = nullptr;
    isRunning = false;
}

quint16 BridgeServer::serverPort() const { return listener ? listener->serverPort() : 0; }

void BridgeServer::accept(QTcpServer* from) {
    while (QTcpSocket* socket = from->nextPendingConnection()) {
        // At the cap the oldest connection still waiting for its request
        // makes room, so idle or trickling clients cannot lock others out.
        // Only when every connection is being answered is the newcomer refused.
        if (connectionCount >= maximumConnections) {
            Connection* oldestWaiting = nullptr;
            for (QObject* child : children()) {
                auto* connection = dynamic_cast<Connection*>(child);
                if (connection && connection->isWaiting()) {
                    oldestWaiting = connection;
                    break;
                }
            }
            if (!oldestWaiting) {
                socket->abort();
                delete socket;
                continue;
            }
            oldestWaiting->close();
        }
        new Connection(*this, socket);
    }
}

void BridgeServer::listenerFailed(QTcpServer* from) {
    if (from != listener && from != listenerV6) return; // a listener already replaced
    lastError = from->errorString();
    Log::error(QStringLiteral("bridge failed: ") + *lastError);
    stop();
}

QByteArray BridgeServer::respond(const HTTPRequest& request) {
    ++requestCount;
    if (!BridgeTrust::isTrusted(request, boundPort))
        return BridgeAnswer::error(403, QStringLiteral("not allowed")).bytes();
    return handle(request).bytes();
}

UserDefaults& BridgeServer::store() const { return defaults ? *defaults : UserDefaults::standard(); }

BridgeAnswer BridgeServer::handle(const HTTPRequest& request) {
    const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    const QString route = segments.value(0);
    const QString& method = request.method;
    std::optional<QJsonObject> body;
    if (const auto json = request.json(); json && json->isObject()) body = json->toObject();

    auto is = [&](const char* m, const char* r) { return method == QLatin1String(m) && route == QLatin1String(r); };
    if (method == QLatin1String("OPTIONS")) return {204, std::nullopt};
    if (is("GET", "ping")) return ping();
    if (is("GET", "palettes")) return getPalettes(segments);
    if (is("DELETE", "palettes")) return deletePalette(segments);
    if (is("POST", "colors")) return postColors(body);
    if (is("POST", "palettes")) return postPalettes(body);
    if (is("GET", "generate")) return getGenerate();
    if (is("POST", "generate")) return postGenerate(body);
    if (is("POST", "scale")) return postScale(body);
    if (is("GET", "current")) return getCurrent();
    if (is("POST", "dark")) return postDark(body);
    if (is("GET", "figma-hidden")) return getHidden();
    if (is("PUT", "figma-hidden")) return putHidden(body);
    if (is("GET", "export")) return getExport();
    if (is("POST", "export")) return postExport(body);
    return BridgeAnswer::error(404, QStringLiteral("unknown route"));
}

} // namespace tessik
