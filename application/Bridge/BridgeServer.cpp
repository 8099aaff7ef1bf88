#include "BridgeServer.h"

#include "Bridge/BridgeTrust.h"
#include "Foundation/Log.h"
#include "Platform/Network.h"
#include "Platform/UserDefaults.h"
#include "State/Library.h"

#include <QPointer>
#include <QTimer>
#include <QUuid>

namespace tessik {

// One accepted connection: reads until a whole request has arrived, answers
// it once and closes gracefully, so a client that has already shut down its
// sending side still receives the answer. A request over the size limit is
// answered with the status that says so; the rest of it is read and dropped
// until the client closes, so the answer is not lost to a reset. Dropped
// without an answer when it closes early or misses the deadline before its
// request is in; a request held for the library that misses it is answered
// 503, so a client is never left guessing whether it was carried out.
class BridgeServer::Connection final : public QObject {
public:
    Connection(BridgeServer& owner, std::unique_ptr<LoopbackConnection> link)
        : QObject(&owner), server(&owner), socket(std::move(link)) {
        ++owner.connectionCount;
        socket->setReadBufferSize(65'536);
        deadline.setSingleShot(true);
        connect(&deadline, &QTimer::timeout, this, &Connection::missedDeadline);
        deadline.start(owner.requestDeadline);
        socket->onReadable = [this] { read(); };
        socket->onWritten = [this] { answerLeft = finished; };
        socket->onClosed = [this] { deleteLater(); };
        socket->onError = [this](bool peerClosed) {
            // The peer closing after it has read the answer is the normal end.
            if (!peerClosed || !answered) drop();
        };
        read();
    }

    ~Connection() override {
        if (server) --server->connectionCount;
    }

    // Still counted and without its request.
    bool isWaiting() const { return server && !answered && !held; }
    // Still counted, though the server has nothing more to say and its whole
    // answer has left for the kernel: refused, or answered and waiting for
    // the client to take the answer and go. An answer still in the
    // program's buffer would be lost with the connection.
    bool isDone() const { return server && finished && answerLeft; }

    // Closes without an answer and leaves the count at once.
    void close() {
        socket->abort();
        if (server) --server->connectionCount;
        server = nullptr;
        deleteLater();
    }

private:
    void read() {
        if (answered || held || !server) return;
        while (socket->bytesAvailable() > 0) {
            const QByteArray chunk = socket->read(65'536);
            if (chunk.isEmpty()) break;
            switch (reader.append(chunk)) {
            case RequestReader::Status::waiting:
                break;
            case RequestReader::Status::headTooLarge:
                refuse(431, QStringLiteral("the request's head is longer than 1,000,000 bytes"));
                return;
            case RequestReader::Status::bodyTooLarge:
                refuse(413, QStringLiteral("the request is longer than 1,000,000 bytes"));
                return;
            case RequestReader::Status::tooLarge:
                drop();
                return;
            case RequestReader::Status::ready:
                answer();
                return;
            }
        }
    }

    void answer() {
        if (!server || answered) return;
        // A request about the library waits for its contents rather than
        // getting an empty list; the connection's deadline starts again.
        if (server->waitsForLibrary(*reader.request())) {
            if (!held) {
                held = true;
                deadline.start(server->requestDeadline);
                libraryWatch = connect(server->library, &Library::loaded, this, &Connection::answer,
                                       Qt::QueuedConnection);
            }
            return;
        }
        answered = true;
        disconnect(libraryWatch);
        // The request is in; an answer that waits on the disk (a delete
        // behind a long save) is not the client's delay.
        deadline.stop();
        server->respond(*reader.request(), [self = QPointer<Connection>(this)](const QByteArray& bytes) {
            if (self) self->send(bytes);
        });
    }

    void missedDeadline() {
        // Held for the library all this time: told so rather than dropped,
        // and not carried out later.
        if (held && !answered && server) {
            answered = true;
            disconnect(libraryWatch);
            send(BridgeAnswer::error(503, QStringLiteral("the library is still being read; try again"))
                     .bytes());
            return;
        }
        drop();
    }

    void send(const QByteArray& bytes) {
        finished = true;
        socket->write(bytes);
        answerLeft = socket->bytesToWrite() == 0;
        // A client that never takes its answer is dropped after one more deadline.
        deadline.start(server ? server->requestDeadline : BridgeServer::requestDeadlineMilliseconds);
        socket->close();
    }

    // Not a request the server takes: no route sees it and it is not counted.
    // The client has one more deadline to take the answer and stop sending.
    void refuse(int status, const QString& why) {
        answered = true;
        finished = true;
        socket->write(BridgeAnswer::error(status, why).bytes());
        answerLeft = socket->bytesToWrite() == 0;
        deadline.start(server->requestDeadline);
        socket->closeDiscardingInput();
    }

    void drop() {
        socket->abort();
        deleteLater();
    }

    QPointer<BridgeServer> server;
    std::unique_ptr<LoopbackConnection> socket;
    QTimer deadline;
    RequestReader reader;
    QMetaObject::Connection libraryWatch;
    bool answered = false;
    bool held = false;
    bool finished = false;
    bool answerLeft = false;
};

BridgeServer::BridgeServer(quint16 listeningPort, QObject* parent)
    : QObject(parent), listeningPort(listeningPort) {}

BridgeServer::~BridgeServer() = default;

const QString& BridgeServer::launchID() {
    static const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return id;
}

void BridgeServer::start() {
    if (listener) return;
    auto fail = [this](const LoopbackListener& failed) {
        lastError = failed.errorString();
        Log::error(QStringLiteral("bridge could not start: ") + *lastError);
    };
    NetworkServices& network = NetworkServices::shared();
    std::shared_ptr<LoopbackListener> v4 = network.makeLoopbackListener();
    if (v4->listen(LoopbackListener::Address::ipv4, listeningPort) !=
        LoopbackListener::ListenResult::listening) {
        fail(*v4);
        return;
    }
    std::shared_ptr<LoopbackListener> v6 = network.makeLoopbackListener();
    switch (v6->listen(LoopbackListener::Address::ipv6, v4->port())) {
    case LoopbackListener::ListenResult::listening:
        break;
    // A machine without IPv6 still gets the bridge on 127.0.0.1; a port
    // taken on ::1 is a failure like one taken on 127.0.0.1.
    case LoopbackListener::ListenResult::addressUnavailable:
        v6.reset();
        break;
    case LoopbackListener::ListenResult::failed:
        fail(*v6);
        return;
    }
    for (LoopbackListener* server : {v4.get(), v6.get()}) {
        if (!server) continue;
        server->onConnection = [this](std::unique_ptr<LoopbackConnection> connection) {
            accept(std::move(connection));
        };
        server->onAcceptError = [this, server] { listenerFailed(server); };
    }
    listener = std::move(v4);
    listenerV6 = std::move(v6);
    boundPort = listener->port();
    isRunning = true;
    lastError.reset();
    Log::info(QStringLiteral("bridge listening on 127.0.0.1:") + QString::number(boundPort));
}

void BridgeServer::stop() {
    listener.reset();
    listenerV6.reset();
    isRunning = false;
}

quint16 BridgeServer::serverPort() const {
    return listener ? listener->port() : 0;
}

void BridgeServer::accept(std::unique_ptr<LoopbackConnection> connection) {
    // At the cap a connection the server is done with makes room first, the
    // oldest of them whose answer has left: one refused (its client may keep
    // sending what is read and dropped) or one whose answer the client has
    // yet to take. Then the oldest one still waiting for its request, so idle
    // or trickling clients cannot lock others out either. Only when every
    // connection is being answered, held for the library or still sending
    // its answer is the newcomer refused, its request unread.
    if (connectionCount >= maximumConnections) {
        Connection* done = nullptr;
        Connection* oldestWaiting = nullptr;
        for (QObject* child : children()) {
            auto* candidate = dynamic_cast<Connection*>(child);
            if (!candidate) continue;
            if (candidate->isDone()) {
                done = candidate;
                break;
            }
            if (!oldestWaiting && candidate->isWaiting()) oldestWaiting = candidate;
        }
        Connection* makesRoom = done ? done : oldestWaiting;
        if (!makesRoom) {
            connection->abort();
            return;
        }
        makesRoom->close();
    }
    new Connection(*this, std::move(connection));
}

void BridgeServer::listenerFailed(LoopbackListener* from) {
    if (from != listener.get() && from != listenerV6.get()) return; // a listener already replaced
    lastError = from->errorString();
    Log::error(QStringLiteral("bridge failed: ") + *lastError);
    stop();
}

void BridgeServer::respond(const HTTPRequest& request, std::function<void(const QByteArray&)> send) {
    ++requestCount;
    if (!BridgeTrust::isTrusted(request, boundPort))
        return send(BridgeAnswer::error(403, QStringLiteral("not allowed")).bytes());
    handle(request, [send = std::move(send)](const BridgeAnswer& answer) { send(answer.bytes()); });
}

bool BridgeServer::waitsForLibrary(const HTTPRequest& request) const {
    if (!library || library->isLoaded()) return false;
    static const QStringList routes{QStringLiteral("palettes"), QStringLiteral("figma-hidden"),
                                    QStringLiteral("export"), QStringLiteral("generate"),
                                    QStringLiteral("scale")};
    const QString route = request.path.section(u'/', 0, 0, QString::SectionSkipEmpty);
    return routes.contains(route);
}

UserDefaults& BridgeServer::store() const {
    return defaults ? *defaults : UserDefaults::standard();
}

void BridgeServer::handle(const HTTPRequest& request, Reply reply) {
    const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    if (request.method == QLatin1String("DELETE") && segments.value(0) == QLatin1String("palettes"))
        return deletePalette(segments, std::move(reply));
    reply(handle(request));
}

BridgeAnswer BridgeServer::handle(const HTTPRequest& request) {
    const QStringList segments = request.path.split(u'/', Qt::SkipEmptyParts);
    const QString route = segments.value(0);
    const QString& method = request.method;
    std::optional<QJsonObject> body;
    if (const auto json = request.json(); json && json->isObject()) body = json->toObject();

    auto is = [&](const char* m, const char* r) {
        return method == QLatin1String(m) && route == QLatin1String(r);
    };
    if (method == QLatin1String("OPTIONS")) return {204, std::nullopt};
    if (is("GET", "ping")) return ping();
    if (is("GET", "palettes")) return getPalettes(segments);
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
