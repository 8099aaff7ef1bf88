// The bridge server through real sockets: one answer per connection, trust,
// the limits on size, time and number of connections, and start failures.

#include "BridgeTestSupport.h"

#include "Foundation/ManualDebounceTimer.h"
#include "Platform/LoopbackListener.h"
#include "Platform/Network.h"

#include <QTcpServer>
#include <QTemporaryFile>
#include <cstdio>

namespace tessik::testing {
namespace {

const QByteArray fixedHeaders[] = {"access-control-allow-origin", "access-control-allow-methods",
                                   "access-control-allow-headers", "connection", "cache-control"};

TEST_F(BridgeTest, ARequestSplitOverTwoWritesIsAnsweredOnceAndPipelinedOnesAreIgnored) {
    RawClient client(port());
    const QByteArray body = R"({"hex":"#ff8800"})";
    const QByteArray whole = requestBytes("POST", "/colors", host(), body);
    ASSERT_TRUE(client.send(whole.left(whole.size() - 5)));
    EXPECT_FALSE(client.closedWithin(150)); // still waiting for the body
    EXPECT_TRUE(colorsSent.isEmpty());
    ASSERT_TRUE(client.send(whole.right(5) + requestBytes("POST", "/colors", host(), body)));
    const auto outcome = client.readToEnd();
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(outcome.bytes.count("HTTP/1.1"), 1);
    EXPECT_EQ(Response::from(outcome.bytes).object(), (QJsonObject{{"ok", true}}));
    EXPECT_EQ(colorsSent.size(), 1);
    EXPECT_EQ(bridge->requestCount, 1);
}

TEST_F(BridgeTest, AClientThatShutsDownItsSendingSideStillGetsItsAnswer) {
    RawClient client(port());
    ASSERT_TRUE(client.send(requestBytes("GET", "/ping", host())));
    client.shutdownWrite();
    const Response response = Response::from(client.readToEnd().bytes);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.object().value("app"), "Tessik");
}

TEST_F(BridgeTest, ConnectionsClosedWithoutAnAnswer) {
    // A single word, a head never finished, a body never finished: the
    // client's end of sending closes the connection silently.
    for (const QByteArray& bytes :
         {QByteArray("GET\r\n\r\n"), QByteArray("GET /ping HTTP/1.1\r\nHost: x\r\n"),
          requestBytes("POST", "/colors", host(), "{}").chopped(1)}) {
        RawClient client(port());
        ASSERT_TRUE(client.send(bytes));
        client.shutdownWrite();
        const auto outcome = client.readToEnd();
        EXPECT_TRUE(outcome.closed) << bytes.toStdString();
        EXPECT_TRUE(outcome.bytes.isEmpty()) << bytes.toStdString();
    }
    // 1,000,001 bytes after a head that is no request.
    RawClient flood(port());
    flood.send("GET\r\n\r\n" + QByteArray(1'000'001, 'x'));
    const auto outcome = flood.readToEnd();
    EXPECT_TRUE(outcome.closed);
    EXPECT_TRUE(outcome.bytes.isEmpty());
    EXPECT_EQ(bridge->requestCount, 0);
}

// A request over the size limit gets the status that says why, whole: the
// server reads and drops what the client still sends, so the answer is not
// lost to a reset, and closes once the client does. A body announced past
// the limit is answered as soon as the head is in.
TEST_F(BridgeTest, ARequestOverTheSizeLimitIsAnsweredWithItsStatus) {
    const QByteArray bigBody = requestBytes("POST", "/palettes", host(), "{}")
                                   .replace("Content-Length: 2", "Content-Length: 2000000");
    const struct {
        const char* what;
        QByteArray bytes;
        int status;
    } cases[] = {
        {"a head without an end", "GET /ping HTTP/1.1\r\nX: " + QByteArray(1'000'001, 'x'), 431},
        {"a body past the limit, sent", bigBody + QByteArray(1'500'000, ' '), 413},
        {"a body past the limit, announced", bigBody, 413},
    };
    for (const auto& c : cases) {
        RawClient client(port());
        EXPECT_TRUE(client.send(c.bytes)) << c.what;
        const auto outcome = client.readToEnd();
        EXPECT_TRUE(outcome.closed) << c.what;
        EXPECT_FALSE(outcome.reset) << c.what;
        const Response response = Response::from(outcome.bytes);
        EXPECT_EQ(response.status, c.status) << c.what;
        EXPECT_TRUE(response.error().contains("1,000,000 bytes"))
            << c.what << " " << response.body.toStdString();
        EXPECT_EQ(response.headers.value("connection"), "close") << c.what;
    }
    EXPECT_EQ(bridge->requestCount, 0);
    EXPECT_TRUE(waitUntil([&] { return bridge->openConnectionsForTesting() == 0; }));
}

TEST_F(BridgeTest, SlowOrIdleClientsAreDroppedAtTheirDeadline) {
    bridge->requestDeadline = 300;
    RawClient idle(port());
    RawClient malformed(port()); // "GET" alone while the peer keeps the line open
    ASSERT_TRUE(malformed.send("GET\r\n\r\n"));
    RawClient trickle(port());
    const QByteArray request = requestBytes("GET", "/ping", host());
    QElapsedTimer timer;
    timer.start();
    qsizetype sent = 0;
    bool trickleClosed = false;
    // One byte every 40 ms: the whole request would take far longer than the deadline.
    while (!trickleClosed && timer.elapsed() < 3000 && sent < request.size()) {
        trickleClosed = !trickle.send(request.mid(sent++, 1)) || trickle.closedWithin(40);
    }
    EXPECT_TRUE(trickleClosed || trickle.closedWithin(500));
    EXPECT_LT(timer.elapsed(), 1500);
    EXPECT_TRUE(idle.closedWithin(500));
    const auto outcome = malformed.readToEnd(500);
    EXPECT_TRUE(outcome.closed);
    EXPECT_TRUE(outcome.bytes.isEmpty());
    EXPECT_TRUE(waitUntil([&] { return bridge->openConnectionsForTesting() == 0; }));
    EXPECT_EQ(bridge->requestCount, 0);
}

TEST_F(BridgeTest, IdleConnectionsBeyondTheCapMakeRoomForNewClients) {
    std::vector<std::unique_ptr<RawClient>> idle;
    for (int i = 0; i < 100; ++i) {
        idle.push_back(std::make_unique<RawClient>(port()));
        ASSERT_TRUE(idle.back()->connected);
    }
    ASSERT_TRUE(
        waitUntil([&] { return bridge->openConnectionsForTesting() == BridgeServer::maximumConnections; }));
    // Serving goes on while the cap holds; the oldest idle clients gave way.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(call("GET", "/ping").status, 200);
    EXPECT_LE(bridge->openConnectionsForTesting(), BridgeServer::maximumConnections);
    EXPECT_TRUE(idle.front()->closedWithin(1000));
    EXPECT_FALSE(idle.back()->closedWithin(50));
}

// Clients the bridge is done with, refused for their size and kept open (the
// bridge reads and drops what they send until they close or their deadline
// passes), hold no room a new client needs: at the cap they make room first.
TEST_F(BridgeTest, RefusedClientsKeptOpenMakeRoomForNewClients) {
    // Longer than the test: none goes at its deadline meanwhile.
    bridge->requestDeadline = 120'000;
    const QByteArray announced = requestBytes("POST", "/palettes", host(), "{}")
                                     .replace("Content-Length: 2", "Content-Length: 2000000");
    const struct {
        const char* what;
        QByteArray bytes;
        QByteArray status;
    } cases[] = {
        {"a body past the limit", announced, "HTTP/1.1 413 "},
        {"a head without an end", "GET /ping HTTP/1.1\r\nX: " + QByteArray(1'000'001, 'x'), "HTTP/1.1 431 "},
    };
    for (const auto& c : cases) {
        std::vector<std::unique_ptr<RawClient>> refused;
        for (int i = 0; i < BridgeServer::maximumConnections; ++i) {
            refused.push_back(std::make_unique<RawClient>(port()));
            ASSERT_TRUE(refused.back()->send(c.bytes)) << c.what;
            // Each takes its answer and keeps the connection open.
            ASSERT_TRUE(refused.back()->readUntil(c.status)) << c.what << " " << i;
        }
        ASSERT_EQ(bridge->openConnectionsForTesting(), BridgeServer::maximumConnections) << c.what;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(call("GET", "/ping").status, 200) << c.what;
        // The oldest refused ones gave way: what they send now meets a closed
        // connection. The latest is still read from.
        const auto dropped = [](RawClient& client, int milliseconds) {
            return waitUntil([&] { return !client.send("x"); }, milliseconds);
        };
        EXPECT_TRUE(dropped(*refused.front(), 1000)) << c.what;
        EXPECT_FALSE(dropped(*refused.back(), 200)) << c.what;
        refused.clear();
        EXPECT_TRUE(waitUntil([&] { return bridge->openConnectionsForTesting() == 0; })) << c.what;
    }
}

TEST_F(BridgeTest, TrustThroughTheSocket) {
    const QByteArray portText = QByteArray::number(port());
    struct Case {
        QByteArray headers;
        int status;
    } cases[] = {
        {"Host: LOCALHOST:" + portText + "\r\n", 200},
        {"Host: [::1]:" + portText + "\r\n", 200},
        {"Host: localhost\r\n", 403},
        {"Host: localhost:" + portText + "\r\nOrigin: null\r\n", 200},
        {"Host: localhost:" + portText + "\r\nOrigin: https://www.example.com\r\n", 403},
        {"Host: localhost:" + portText + "\r\nOrigin:   \r\n", 403},
    };
    for (const Case& c : cases) {
        const Response response =
            Response::from(exchange("GET /ping HTTP/1.1\r\n" + c.headers + "\r\n").bytes);
        EXPECT_EQ(response.status, c.status) << c.headers.toStdString();
        for (const QByteArray& name : fixedHeaders)
            EXPECT_TRUE(response.headers.contains(name)) << name.toStdString();
        if (c.status == 403) {
            EXPECT_TRUE(response.head.startsWith("HTTP/1.1 403 Forbidden\r\n"));
            EXPECT_EQ(response.object(), (QJsonObject{{"error", "not allowed"}}));
        }
    }
    EXPECT_EQ(bridge->requestCount, std::size(cases));
}

TEST_F(BridgeTest, OptionsIsNoContentAndIPv6LoopbackIsServed) {
    const auto outcome = exchange(
        "OPTIONS /anything/at/all HTTP/1.1\r\nHost: localhost:" + QByteArray::number(port()) + "\r\n\r\n");
    const Response response = Response::from(outcome.bytes);
    EXPECT_TRUE(response.head.startsWith("HTTP/1.1 204 No Content\r\n"));
    EXPECT_EQ(response.headers.value("content-length"), "0");
    EXPECT_FALSE(response.headers.contains("content-type"));
    EXPECT_TRUE(response.body.isEmpty());

    if (!bridge->listenerV6) GTEST_SKIP() << "no IPv6 loopback here";
    RawClient v6(port(), true);
    ASSERT_TRUE(v6.connected);
    v6.send(requestBytes("GET", "/ping", "[::1]:" + QByteArray::number(port())));
    EXPECT_EQ(Response::from(v6.readToEnd().bytes).status, 200);
}

// Standard error of this process into a file while the body runs.
QByteArray capturedStandardError(const std::function<void()>& body) {
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    body();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return file.readAll();
}

TEST_F(BridgeTest, APortInUseIsReportedAndStopKeepsTheError) {
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::LocalHost, 0));
    BridgeServer second(squatter.serverPort());
    const QByteArray log = capturedStandardError([&] { second.start(); });
    EXPECT_FALSE(second.isRunning);
    EXPECT_FALSE(second.listener);
    ASSERT_TRUE(second.lastError);
    EXPECT_FALSE(second.lastError->isEmpty());
    EXPECT_TRUE(log.contains("[Tessik] ERROR bridge could not start: " + second.lastError->toUtf8()))
        << log.toStdString();

    squatter.close();
    second.stop();
    EXPECT_TRUE(second.lastError); // survives the stop
    second.start();
    EXPECT_TRUE(second.isRunning);
    EXPECT_FALSE(second.lastError); // cleared by the next successful start
    second.stop();
    EXPECT_FALSE(second.isRunning);

    // The running bridge of the fixture stops and starts again on a new listener.
    std::weak_ptr<LoopbackListener> first = bridge->listener;
    bridge->start(); // already started: nothing happens
    EXPECT_EQ(bridge->listener, first.lock());
    bridge->stop();
    EXPECT_FALSE(bridge->isRunning);
    bridge->start();
    EXPECT_TRUE(bridge->isRunning);
    EXPECT_EQ(call("GET", "/ping").status, 200);
}

// At launch the library's contents may still be being read: requests about
// the library wait for them (an empty list would be wrong, a palette posted
// into the empty library would be lost), the others answer at once.
TEST_F(BridgeTest, LibraryRoutesWaitForTheLibraryWhileItIsRead) {
    const QDateTime at = QDateTime(QDate(2024, 3, 1), QTime(12, 0), Qt::UTC);
    const Palette stored(QUuid::createUuid(), QStringLiteral("Stored"), QString(), {}, {}, at, at);
    store->save(stored);
    openLibraryStillBeingRead();

    RawClient list(port());
    ASSERT_TRUE(list.send(requestBytes("GET", "/palettes", host())));
    RawClient post(port());
    ASSERT_TRUE(post.send(requestBytes("POST", "/palettes", host(),
                                       R"({"name": "Posted", "swatches": [{"hex": "#ff0000"}]})")));
    // Answered at once, after the server has read the two requests before it.
    EXPECT_EQ(call("GET", "/ping").status, 200);
    EXPECT_EQ(call("GET", "/current").status, 200);
    EXPECT_TRUE(list.readToEnd(0).bytes.isEmpty());
    EXPECT_TRUE(post.readToEnd(0).bytes.isEmpty());
    EXPECT_TRUE(library->palettes().isEmpty());

    library->adoptForTesting(store->loadContents());
    const Response listed = Response::from(list.readToEnd().bytes);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.array().size(), 1);
    EXPECT_EQ(listed.array()[0].toObject().value(QLatin1String("name")).toString(), QStringLiteral("Stored"));
    EXPECT_EQ(Response::from(post.readToEnd().bytes).status, 200);
    ASSERT_EQ(library->palettes().size(), 2);
    EXPECT_EQ(library->palettes()[1].name, QStringLiteral("Posted"));
    EXPECT_EQ(call("GET", "/palettes").array().size(), 2);
}

// A request held for the library past its deadline is told to come back,
// not dropped: the client could not tell whether it was carried out. It is
// not carried out when the library comes in later.
TEST_F(BridgeTest, ARequestHeldPastItsDeadlineIsAnswered503AndNotCarriedOut) {
    openLibraryStillBeingRead();
    bridge->requestDeadline = 200;

    RawClient post(port());
    ASSERT_TRUE(post.send(requestBytes("POST", "/palettes", host(),
                                       R"({"name": "Posted", "swatches": [{"hex": "#ff0000"}]})")));
    const RawClient::Outcome outcome = post.readToEnd(60'000);
    EXPECT_TRUE(outcome.closed);
    EXPECT_FALSE(outcome.reset);
    const Response response = Response::from(outcome.bytes);
    EXPECT_EQ(response.status, 503);
    EXPECT_TRUE(outcome.bytes.startsWith("HTTP/1.1 503 Service Unavailable\r\n"));
    EXPECT_EQ(response.object(), (QJsonObject{{"error", "the library is still being read; try again"}}));
    EXPECT_TRUE(waitUntil([&] { return bridge->openConnectionsForTesting() == 0; }));

    library->adoptForTesting(store->loadContents());
    QCoreApplication::processEvents();
    EXPECT_TRUE(library->palettes().isEmpty());
    bridge->requestDeadline = BridgeServer::requestDeadlineMilliseconds;
    EXPECT_EQ(call("GET", "/palettes").array().size(), 0);
}

namespace {

// A connection whose answer leaves only when the test says so.
class HeldBackLink final : public LoopbackConnection {
public:
    struct State {
        QByteArray written;
        qint64 unsent = 0;
        bool aborted = false;
        HeldBackLink* link = nullptr; // while the server keeps it
    };
    HeldBackLink(QByteArray input, std::shared_ptr<State> state) : input(std::move(input)), state(state) {
        state->link = this;
    }
    ~HeldBackLink() override { state->link = nullptr; }

    void setReadBufferSize(qint64) override {}
    qint64 bytesAvailable() const override { return input.size(); }
    QByteArray read(qint64 maximum) override {
        const QByteArray chunk = input.left(maximum);
        input.remove(0, chunk.size());
        return chunk;
    }
    void write(const QByteArray& bytes) override {
        state->written += bytes;
        state->unsent += bytes.size();
    }
    qint64 bytesToWrite() const override { return state->unsent; }
    void close() override {}
    void closeDiscardingInput() override {}
    void abort() override { state->aborted = true; }
    QString peerForTesting() const override { return QStringLiteral("held back"); }

    // What was written leaves for the kernel.
    void leave() {
        state->unsent = 0;
        if (onWritten) onWritten();
    }

private:
    QByteArray input;
    std::shared_ptr<State> state;
};

} // namespace

// At the cap an answered connection makes room only once its answer has
// left: before, the newcomer is turned away unread (nothing of it was
// carried out) and every answer given still goes out whole.
TEST_F(BridgeTest, AnAnsweredConnectionMakesRoomOnlyOnceItsAnswerHasLeft) {
    std::vector<std::shared_ptr<HeldBackLink::State>> links;
    const auto arrive = [&] {
        links.push_back(std::make_shared<HeldBackLink::State>());
        bridge->listener->onConnection(
            std::make_unique<HeldBackLink>(requestBytes("GET", "/ping", host()), links.back()));
        return links.back();
    };
    for (int i = 0; i < BridgeServer::maximumConnections; ++i)
        ASSERT_TRUE(arrive()->written.startsWith("HTTP/1.1 200 OK")) << i;
    ASSERT_EQ(bridge->openConnectionsForTesting(), BridgeServer::maximumConnections);

    const auto newcomer = arrive();
    EXPECT_TRUE(newcomer->aborted);
    EXPECT_TRUE(newcomer->written.isEmpty());
    for (int i = 0; i < BridgeServer::maximumConnections; ++i)
        EXPECT_FALSE(links[size_t(i)]->aborted) << i;

    // The third answer leaves: its connection is the one to make room.
    links[2]->link->leave();
    const auto next = arrive();
    EXPECT_FALSE(next->aborted);
    EXPECT_TRUE(next->written.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(links[2]->aborted);
    EXPECT_FALSE(links[0]->aborted);
    EXPECT_EQ(bridge->openConnectionsForTesting(), BridgeServer::maximumConnections);
}

// A client that stops reading keeps its answer in the program: its slot is
// freed at the deadline, and a client gone mid-answer frees it at once.
TEST_F(BridgeTest, AnAnswerThatNeverLeavesFreesItsSlotAtTheDeadline) {
    bridge->requestDeadline = 200;
    auto stalled = std::make_shared<HeldBackLink::State>();
    bridge->listener->onConnection(
        std::make_unique<HeldBackLink>(requestBytes("GET", "/ping", host()), stalled));
    ASSERT_TRUE(stalled->written.startsWith("HTTP/1.1 200 OK"));
    EXPECT_TRUE(waitUntil([&] { return bridge->openConnectionsForTesting() == 0; }, 60'000));
    EXPECT_TRUE(stalled->aborted);

    auto gone = std::make_shared<HeldBackLink::State>();
    bridge->requestDeadline = BridgeServer::requestDeadlineMilliseconds;
    bridge->listener->onConnection(
        std::make_unique<HeldBackLink>(requestBytes("GET", "/ping", host()), gone));
    ASSERT_EQ(bridge->openConnectionsForTesting(), 1);
    // Called here rather than from the event loop: what it leaves for later is let go by hand.
    gone->link->onClosed();
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return bridge->openConnectionsForTesting() == 0;
    }));
}

TEST(BridgeWithoutNetwork, StaysStoppedWithAClearError) {
    NetworkServices::setSharedForTesting(&NetworkServices::unavailable());
    BridgeServer bridge(0);
    const QByteArray log = capturedStandardError([&] { bridge.start(); });
    NetworkServices::setSharedForTesting(nullptr);
    EXPECT_FALSE(bridge.isRunning);
    EXPECT_FALSE(bridge.listener);
    EXPECT_EQ(bridge.serverPort(), 0);
    EXPECT_EQ(bridge.lastError, NetworkServices::unavailableError());
    EXPECT_TRUE(log.contains("[Tessik] ERROR bridge could not start: " +
                             NetworkServices::unavailableError().toUtf8()))
        << log.toStdString();
}

} // namespace
} // namespace tessik::testing
