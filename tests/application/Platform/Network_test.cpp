// The network services through the network module: where they come from,
// HTTP exchanges and their failures against a local server, loopback
// listeners and their connections, signatures, and the stand-ins without the
// module.

#include "Platform/Network.h"
#include "support/HTTPExchange.h"
#include "support/LocalHTTPServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sodium.h>

using namespace tessik;
using tessik::testing::exchange;
using tessik::testing::waitUntil;

namespace {

TEST(NetworkTest, ListenersComeFromTheNetworkModule) {
    NetworkServices& network = NetworkServices::shared();
    EXPECT_NE(&network, &NetworkServices::unavailable());
    // The listener's code (its virtual table) lies in the module built beside this program.
    const std::unique_ptr<LoopbackListener> listener = network.makeLoopbackListener();
    // A polymorphic object begins with the pointer to its virtual table on this platform, so the
    // first word of the listener is an address inside the library that defines its class. dladdr()
    // turns that address into the library's file name, and returns 0 when no loaded object
    // contains it.
    Dl_info info{};
    ASSERT_NE(::dladdr(*reinterpret_cast<void**>(listener.get()), &info), 0);
    EXPECT_TRUE(QByteArray(info.dli_fname).endsWith("/libtessik-network.so")) << info.dli_fname;
}

// Answers by path: "/missing" is a 404, "/big" is 100,000 bytes, "/silent" never answers.
class LocalWebServer : public tessik::testing::LocalHTTPServer {
public:
    LocalWebServer()
        : LocalHTTPServer([](const QByteArray& request) {
              const QByteArray path = LocalHTTPServer::path(request);
              // The empty array stands for sending nothing, which leaves the request open until
              // the client's own timeout ends it.
              if (path == "/silent") return QByteArray();
              if (path == "/missing") return response(404, "Not Found", "hello");
              return response(200, "OK", path == "/big" ? QByteArray(100'000, 'x') : QByteArray("hello"));
          }) {}
};

TEST(NetworkTest, HTTPExchangesAndHowTheyFail) {
    LocalWebServer server;
    HTTPClient& client = NetworkServices::shared().http();

    HTTPClient::Request post;
    post.method = "POST";
    post.url = server.url("/ok");
    post.headers = {{"Content-Type", "application/json"}};
    post.body = R"({"a":1})";
    const auto posted = exchange(client, post);
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->failure, HTTPClient::Failure::none);
    EXPECT_EQ(posted->status, 200);
    EXPECT_EQ(posted->body, "hello");
    // Exactly one request: the exchange was neither repeated nor sent in parts as several.
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("POST /ok HTTP/1.1\r\n"));
    // Header names are case-insensitive, so the whole request is lowered before the comparison.
    EXPECT_TRUE(server.requests[0].toLower().contains("\r\ncontent-type: application/json\r\n"));
    // The empty line ends the head, and the body must follow it unchanged with nothing after it.
    EXPECT_TRUE(server.requests[0].endsWith("\r\n\r\n" + post.body));

    // A port nothing listens on.
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block, and
        // it has to: while it listens, a connection to the port would succeed instead of being
        // refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const struct {
        const char* name;
        QUrl url;
        // The limit is inclusive: 100,000 bytes pass a limit of 100,000 and fail one of 1000. A 0
        // does not mean zero bytes, as the 404 with its five-byte body ends as an error and not as
        // tooLarge.
        qint64 limit;
        // Here too 0 is not a deadline of no time at all: "/big" arrives whole with it.
        int timeout;
        HTTPClient::Failure failure;
        // The status stays known when the exchange fails after the head has arrived, as with 404
        // and the oversized 200. It is 0 when no head came, as after a timeout or a refusal.
        int status;
    } cases[] = {
        {"error status", server.url("/missing"), 0, 0, HTTPClient::Failure::error, 404},
        {"over the size limit", server.url("/big"), 1000, 0, HTTPClient::Failure::tooLarge, 200},
        {"within the size limit", server.url("/big"), 100'000, 0, HTTPClient::Failure::none, 200},
        {"no answer in time", server.url("/silent"), 0, 300, HTTPClient::Failure::timedOut, 0},
        {"refused", QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), 0, 0,
         HTTPClient::Failure::error, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPClient::Request get;
        get.url = c.url;
        get.maximumAnswerSize = c.limit;
        get.timeoutMilliseconds = c.timeout;
        const auto answer = exchange(client, get);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->failure, c.failure);
        EXPECT_EQ(answer->status, c.status);
        // An error text is there exactly when the exchange failed, so callers can show it for each
        // kind of failure.
        EXPECT_EQ(answer->error.isEmpty(), c.failure == HTTPClient::Failure::none)
            << answer->error.toStdString();
        // The one row that succeeds fetches "/big", hence the fixed size. A further succeeding row
        // with another body would need a size of its own.
        if (c.failure == HTTPClient::Failure::none) {
            EXPECT_EQ(answer->body.size(), 100'000);
        }
    }
}

// This program's child processes.
QList<qint64> children() {
    // The kernel lists children by the thread that started them. The main thread's id equals the
    // process id, so this finds what the main thread started and not the children of other
    // threads.
    QFile file(QStringLiteral("/proc/self/task/%1/children").arg(QCoreApplication::applicationPid()));
    // An unreadable list looks like no children; the wait for two helpers further down would then
    // fail.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QList<qint64> pids;
    // The list ends in a space, so the split leaves an empty last piece that must not become pid
    // 0.
    for (const QByteArray& pid : file.readAll().split(' '))
        if (!pid.trimmed().isEmpty()) pids << pid.trimmed().toLongLong();
    return pids;
}

// Exchanges run in the tessik-fetch helper, each its own process, with the
// request kept off its command line; none is left once they have ended.
TEST(NetworkTest, ExchangesRunInTheFetchHelper) {
    LocalWebServer server;
    HTTPClient& client = NetworkServices::shared().http();
    // Starting from no children lets the last check speak for this test's helpers alone.
    ASSERT_TRUE(children().isEmpty());

    HTTPClient::Request request;
    request.method = "POST";
    request.url = server.url("/silent");
    request.body = "secret";
    // "/silent" never answers, so both helpers live for about this second, which is the time the
    // test has to inspect them.
    request.timeoutMilliseconds = 1000;
    int answered = 0;
    for (int i = 0; i < 2; ++i) {
        client.send(request, [&](const HTTPClient::Answer& answer) {
            EXPECT_EQ(answer.failure, HTTPClient::Failure::timedOut);
            ++answered;
        });
    }
    const auto helpers = [] {
        QList<qint64> pids;
        // A child that has been forked but has not yet started its program still links to this
        // test's executable. Matching on the link's target counts a helper only once it runs
        // tessik-fetch, when its command line is its own too.
        for (const qint64 pid : children())
            if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith("/tessik-fetch"))
                pids << pid;
        return pids;
    };
    ASSERT_TRUE(waitUntil([&] { return helpers().size() == 2; }));
    for (const qint64 pid : helpers()) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        ASSERT_TRUE(commandLine.open(QIODevice::ReadOnly));
        // The arguments are separated by NUL bytes here. QByteArray searches past them, so the
        // check covers each argument and not just the first.
        const QByteArray arguments = commandLine.readAll();
        EXPECT_FALSE(arguments.contains("silent") || arguments.contains("secret")) << arguments.toStdString();
    }
    ASSERT_TRUE(waitUntil([&] { return answered == 2; }, 10000));
    // A child that has exited stays in the list until its parent collects it, so an empty list
    // means the helpers were reaped as well as ended.
    EXPECT_TRUE(waitUntil([] { return children().isEmpty(); }));
}

// The peer side of a loopback connection, on a plain QTcpSocket.
struct Client {
    QTcpSocket socket;
    QByteArray received;
    bool closed = false;

    explicit Client(quint16 port, const QHostAddress& host = QHostAddress::LocalHost) {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(host, port);
    }
};

TEST(NetworkTest, AcceptedConnectionsTalkAndOutliveTheirListener) {
    auto listener = NetworkServices::shared().makeLoopbackListener();
    ASSERT_EQ(listener->listen(LoopbackListener::Address::ipv4, 0),
              LoopbackListener::ListenResult::listening);
    // Port 0 was asked for, so the port the system chose has to be read back for the client.
    const quint16 port = listener->port();
    ASSERT_NE(port, 0);
    std::unique_ptr<LoopbackConnection> accepted;
    listener->onConnection = [&](std::unique_ptr<LoopbackConnection> connection) {
        // Moving the connection out makes the test its owner; left in the parameter, it would be
        // destroyed when the handler returns.
        accepted = std::move(connection);
    };

    Client client(port);
    ASSERT_TRUE(waitUntil([&] { return accepted != nullptr; }));
    EXPECT_TRUE(accepted->peerForTesting().startsWith(QStringLiteral("127.0.0.1:")))
        << accepted->peerForTesting().toStdString();
    QByteArray read;
    accepted->onReadable = [&] {
        // Reading at most three bytes at a time makes "hello" come out as "hel" and "lo" when it
        // arrives in one piece. The loop drains what is there, so nothing hangs on a second
        // onReadable call.
        while (accepted->bytesAvailable() > 0)
            read += accepted->read(3);
    };
    client.socket.write("hello");
    ASSERT_TRUE(waitUntil([&] { return read == "hello"; }));

    // Stopping the listener leaves the connection: its answer still goes out
    // before the close.
    listener.reset();
    bool closed = false;
    accepted->onClosed = [&] { closed = true; };
    accepted->write("answer");
    accepted->close();
    // The received bytes are compared only after the client has seen the close, as until then part
    // of the answer could still be on its way.
    EXPECT_TRUE(waitUntil([&] { return client.closed && closed; }));
    EXPECT_EQ(client.received, "answer");
}

TEST(NetworkTest, APeerClosingAndAnAbortAreReported) {
    auto listener = NetworkServices::shared().makeLoopbackListener();
    ASSERT_EQ(listener->listen(LoopbackListener::Address::ipv4, 0),
              LoopbackListener::ListenResult::listening);
    std::vector<std::unique_ptr<LoopbackConnection>> accepted;
    listener->onConnection = [&](std::unique_ptr<LoopbackConnection> connection) {
        accepted.push_back(std::move(connection));
    };

    Client leaving(listener->port());
    ASSERT_TRUE(waitUntil([&] { return accepted.size() == 1; }));
    // The optional tells a handler that was not called apart from one called with false.
    std::optional<bool> peerClosed;
    accepted[0]->onError = [&](bool onlyThePeer) { peerClosed = onlyThePeer; };
    leaving.socket.disconnectFromHost();
    ASSERT_TRUE(waitUntil([&] { return peerClosed.has_value(); }));
    EXPECT_TRUE(*peerClosed);

    Client dropped(listener->port());
    ASSERT_TRUE(waitUntil([&] { return accepted.size() == 2; }));
    accepted[1]->write("never sent");
    // Unlike close() in the test above, which sends what was written first, abort() drops it: the
    // client sees the connection end without a byte.
    accepted[1]->abort();
    EXPECT_TRUE(waitUntil([&] { return dropped.closed; }));
    EXPECT_TRUE(dropped.received.isEmpty());

    // A connection nobody takes is closed at once.
    listener->onConnection = nullptr;
    // The client does get connected before it is closed: a refused connection would not emit
    // disconnected, and the flag would stay false.
    Client unwanted(listener->port());
    EXPECT_TRUE(waitUntil([&] { return unwanted.closed; }));
}

TEST(NetworkTest, AListenerOnATakenPortFailsWithAReason) {
    auto first = NetworkServices::shared().makeLoopbackListener();
    // The first listener stays alive to the end of the test, which keeps its port taken.
    ASSERT_EQ(first->listen(LoopbackListener::Address::ipv4, 0), LoopbackListener::ListenResult::listening);
    auto second = NetworkServices::shared().makeLoopbackListener();
    EXPECT_EQ(second->listen(LoopbackListener::Address::ipv4, first->port()),
              LoopbackListener::ListenResult::failed);
    EXPECT_FALSE(second->errorString().isEmpty());
    // After a failed listen the port is 0, not the one that was asked for.
    EXPECT_EQ(second->port(), 0);
}

TEST(NetworkTest, Ed25519DetachedSignatures) {
    // sodium_init() returns 1 when the library was set up before and -1 on failure, so 0 and 1 are
    // both fine.
    ASSERT_GE(sodium_init(), 0);
    QByteArray publicKey(crypto_sign_PUBLICKEYBYTES, '\0'), secretKey(crypto_sign_SECRETKEYBYTES, '\0');
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                        reinterpret_cast<unsigned char*>(secretKey.data()));
    const QByteArray message = "the exact bytes";
    QByteArray signature(crypto_sign_BYTES, '\0');
    // The length output may be null because a detached signature has a fixed size,
    // crypto_sign_BYTES.
    crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(message.constData()), message.size(),
                         reinterpret_cast<const unsigned char*>(secretKey.constData()));
    NetworkServices& network = NetworkServices::shared();
    EXPECT_TRUE(network.verifyEd25519(message, signature, publicKey));
    EXPECT_FALSE(network.verifyEd25519(message + " ", signature, publicKey));
    // A full signature has 64 bytes and a public key 32. One byte less of either has to give
    // false, even though the bytes that remain are right.
    EXPECT_FALSE(network.verifyEd25519(message, signature.left(63), publicKey));
    EXPECT_FALSE(network.verifyEd25519(message, signature, publicKey.left(31)));
}

TEST(NetworkTest, WithoutTheModuleEveryServiceFailsWithTheSameReason) {
    NetworkServices& missing = NetworkServices::unavailable();
    HTTPClient::Request request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    const auto answer = exchange(missing.http(), request);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->failure, HTTPClient::Failure::error);
    EXPECT_EQ(answer->error, NetworkServices::unavailableError());
    EXPECT_EQ(answer->status, 0);

    auto listener = missing.makeLoopbackListener();
    EXPECT_EQ(listener->listen(LoopbackListener::Address::ipv4, 0), LoopbackListener::ListenResult::failed);
    EXPECT_EQ(listener->errorString(), NetworkServices::unavailableError());
    EXPECT_FALSE(missing.verifyEd25519("m", QByteArray(64, 'x'), QByteArray(32, 'x')));
}

} // namespace
