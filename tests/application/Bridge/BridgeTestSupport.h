#pragma once

// A bridge on a free loopback port over a library in a temporary folder, and
// a plain socket client that can do what real clients do: write in pieces,
// shut down its sending side, and tell an answer from a silent close.

#include "Bridge/BridgeServer.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "Palettes/FileStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "State/Library.h"
#include "support/SettledSaveTimer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessik::testing {

// A blocking connect (the kernel completes it from the listen queue), then
// non-blocking reads and writes that keep the event loop turning so the
// server in this same thread can work.
class RawClient {
public:
    explicit RawClient(quint16 port, bool ipv6 = false) {
        fd = ::socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
        int rc = -1;
        if (ipv6) {
            sockaddr_in6 address{};
            address.sin6_family = AF_INET6;
            address.sin6_port = htons(port);
            address.sin6_addr = in6addr_loopback;
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        } else {
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_port = htons(port);
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            rc = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
        if (rc == 0) {
            connected = true;
        } else if (errno == EINPROGRESS) {
            // The server accepts on this thread's event loop: keep it turning.
            waitUntil([&] {
                pollfd p{fd, POLLOUT, 0};
                return ::poll(&p, 1, 0) > 0;
            });
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            pollfd p{fd, POLLOUT, 0};
            connected = ::poll(&p, 1, 0) > 0 && error == 0;
        }
    }
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected = false;

    // Writes everything unless the server closes first; false then.
    bool send(const QByteArray& bytes, int milliseconds = 5000) {
        qsizetype sent = 0;
        QElapsedTimer timer;
        timer.start();
        while (sent < bytes.size()) {
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
            if (timer.elapsed() > milliseconds) return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        return true;
    }
    void shutdownWrite() { ::shutdown(fd, SHUT_WR); }

    struct Outcome {
        QByteArray bytes;
        bool closed = false; // end of stream or reset seen
        bool reset = false;
    };
    // Reads until the server closes, or the time runs out (closed stays false).
    Outcome readToEnd(int milliseconds = 5000) {
        Outcome outcome;
        waitUntil(
            [&] {
                char chunk[65536];
                for (;;) {
                    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                    if (n > 0) {
                        outcome.bytes.append(chunk, n);
                        continue;
                    }
                    if (n == 0) return outcome.closed = true;
                    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
                    outcome.reset = true;
                    return outcome.closed = true;
                }
            },
            milliseconds);
        return outcome;
    }
    // True when the server has closed the connection within the time.
    bool closedWithin(int milliseconds) { return readToEnd(milliseconds).closed; }
    // Reads until what came holds `marker` (true), leaving the connection
    // open, or the server closes or the time runs out (false).
    bool readUntil(const QByteArray& marker, int milliseconds = 5000) {
        QByteArray bytes;
        return waitUntil(
            [&] {
                char chunk[65536];
                for (;;) {
                    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
                    if (n <= 0) return bytes.contains(marker);
                    bytes.append(chunk, n);
                }
            },
            milliseconds);
    }

private:
    int fd = -1;
};

struct Response {
    int status = 0;
    QByteArray head;
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    QJsonValue json;

    static Response from(const QByteArray& bytes) {
        Response r;
        const qsizetype end = bytes.indexOf("\r\n\r\n");
        if (end < 0) return r;
        r.head = bytes.left(end);
        r.body = bytes.mid(end + 4);
        const QList<QByteArray> lines = r.head.split('\n');
        const QList<QByteArray> statusWords = lines.first().trimmed().split(' ');
        r.status = statusWords.value(1).toInt();
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const qsizetype colon = lines[i].indexOf(':');
            if (colon > 0)
                r.headers.insert(lines[i].left(colon).toLower(), lines[i].mid(colon + 1).trimmed());
        }
        const QJsonDocument document = QJsonDocument::fromJson(r.body);
        r.json = document.isObject() ? QJsonValue(document.object()) : QJsonValue(document.array());
        return r;
    }
    QJsonObject object() const { return json.toObject(); }
    QJsonArray array() const { return json.toArray(); }
    QString error() const { return object().value(QLatin1String("error")).toString(); }
};

class BridgeTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::unique_ptr<FileStore> store = std::make_unique<FileStore>(dir.path());
    ManualClock clock;
    std::unique_ptr<Library> library;
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};
    std::unique_ptr<BridgeServer> bridge;

    // What onColor received, and what current() answers.
    QList<std::pair<ColorValue, std::optional<QString>>> colorsSent;
    ColorValue currentColor;
    qint64 seq = 0;

    void SetUp() override {
        openLibrary();
        bridge = std::make_unique<BridgeServer>(0);
        bridge->library = library.get();
        bridge->defaults = &defaults;
        bridge->onColor = [this](const ColorValue& color, const std::optional<QString>& name) {
            colorsSent.append({color, name});
            currentColor = color;
            ++seq;
        };
        bridge->current = [this] { return std::pair{currentColor, seq}; };
        bridge->start();
        ASSERT_TRUE(bridge->isRunning);
    }

    // A new library over the folder, as at the next start.
    Library& openLibrary() {
        if (bridge) bridge->library = nullptr;
        library.reset();
        Library::Services services = testing::settledServices(clock, library);
        library = std::make_unique<Library>(*store, 200, std::move(services));
        if (bridge) bridge->library = library.get();
        return *library;
    }

    // A new library over the folder whose contents are still being read, as
    // at a start while the read-ahead runs: they come in by adoptForTesting.
    Library& openLibraryStillBeingRead() {
        if (bridge) bridge->library = nullptr;
        library.reset();
        Library::Services services;
        services.clock = &clock;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(clock);
        services.contentsFollow = true;
        library = std::make_unique<Library>(*store, 200, std::move(services));
        if (bridge) bridge->library = library.get();
        return *library;
    }

    quint16 port() const { return bridge->serverPort(); }
    QByteArray host() const { return "127.0.0.1:" + QByteArray::number(port()); }

    // Sends raw bytes and returns everything the server wrote before closing.
    RawClient::Outcome exchange(const QByteArray& bytes) {
        RawClient client(port());
        EXPECT_TRUE(client.connected);
        client.send(bytes);
        return client.readToEnd();
    }

    static QByteArray requestBytes(const QByteArray& method, const QByteArray& path, const QByteArray& host,
                                   const QByteArray& body = {}, const QByteArray& extraHeaders = {}) {
        return method + ' ' + path + " HTTP/1.1\r\nHost: " + host + "\r\n" + extraHeaders +
               "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    }

    Response call(const QByteArray& method, const QByteArray& path,
                  const QJsonValue& body = QJsonValue::Undefined) {
        QByteArray bytes;
        if (body.isObject())
            bytes = QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        else if (body.isArray())
            bytes = QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact);
        return Response::from(exchange(requestBytes(method, path, host(), bytes)).bytes);
    }
    Response callRaw(const QByteArray& method, const QByteArray& path, const QByteArray& body) {
        return Response::from(exchange(requestBytes(method, path, host(), body)).bytes);
    }
};

} // namespace tessik::testing
