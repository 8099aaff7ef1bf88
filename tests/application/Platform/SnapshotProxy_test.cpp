// The snapshot helper's proxy on its own, between a client that stands for
// the web engine and hostile local servers that keep their connections
// open: a head the engine could read otherwise than the proxy ends the
// response before any of it passes; a head that passes reaches the client
// as the proxy wrote it, with the framing it chose; a connection carries one
// request and closes once its answer ends; and connections the page may no
// longer have are closed when they are judged again. Each test waits on the
// sockets' own events.

#include "Platform/SystemSnapshot/SnapshotProxy.h"
#include "support/LocalHTTPServer.h"
#include "support/WaitUntil.h"

#include <QTcpSocket>
#include <gtest/gtest.h>

using namespace tessik;
using tessik::testing::LocalHTTPServer;
using tessik::testing::waitUntil;

namespace {

// A client of the proxy as the engine is: what it sent, what came back, and
// whether the proxy closed it.
struct Client {
    explicit Client(quint16 proxyPort) {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { received += socket.readAll(); });
        socket.connectToHost(QHostAddress::LocalHost, proxyPort);
        EXPECT_TRUE(socket.waitForConnected(10000));
    }
    // True once the proxy has closed the connection.
    bool closed() {
        return waitUntil([this] { return socket.state() == QAbstractSocket::UnconnectedState; }, 20000);
    }

    QTcpSocket socket;
    QByteArray received;
};

// `answer` with a chunked body's chunks joined, as they came (the proxy
// chunks anew what each read brought); empty when the chunks do not end.
QByteArray unchunked(const QByteArray& answer) {
    const qsizetype start = answer.indexOf("\r\n\r\n") + 4;
    if (!answer.left(start).contains("\r\nTransfer-Encoding: chunked\r\n")) return answer;
    QByteArray out = answer.left(start);
    for (qsizetype at = start;;) {
        const qsizetype lineEnd = answer.indexOf("\r\n", at);
        if (lineEnd < 0) return {};
        const qsizetype size = answer.mid(at, lineEnd - at).toLongLong(nullptr, 16);
        if (size == 0) return answer.mid(lineEnd) == "\r\n\r\n" ? out : QByteArray();
        out += answer.mid(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

class SnapshotProxyTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(proxy.listen()); }

    QByteArray get(const LocalHTTPServer& server, const char* path) const {
        return "GET " + server.url(QString::fromLatin1(path)).toEncoded() +
               " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive\r\nAccept-Encoding: gzip, deflate, "
               "br\r\n\r\n";
    }

    // What the engine received for its request of /sheet.css through the
    // proxy from a server that keeps its connection open and answers `sent`,
    // once the proxy has closed the engine's connection, and what the server
    // was asked.
    struct Exchange {
        QByteArray received;
        QList<QByteArray> requests;
    };
    Exchange sheetFrom(const QByteArray& sent) {
        LocalHTTPServer server([&](const QByteArray&) { return sent; });
        server.keepsConnections = true;
        Client client(proxy.port());
        client.socket.write(get(server, "/sheet.css"));
        EXPECT_TRUE(client.closed()) << "the proxy kept the connection";
        return {client.received, server.requests};
    }

    bool allowed = true;
    // No idle bound: a connection closes only because the proxy ended it.
    SnapshotProxy proxy{[this](const QString& host, quint16) -> QList<QHostAddress> {
                            if (!allowed) return {};
                            return {QHostAddress(host)};
                        },
                        SnapshotProxy::Limits{0, 50000, 10000}};
};

// Nine spellings of a head read one way by a lenient reader and another by
// the engine, and framings that are not certain: none of the answer passes,
// and the proxy ends it at once though the server keeps the connection open.
TEST_F(SnapshotProxyTest, AHeadReadTwoWaysEndsTheResponseBeforeAnyOfItPasses) {
    const QByteArray answer = "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 5\r\n\r\nhello";
    const struct {
        const char* name;
        QByteArray sent;
    } cases[] = {
        {"a folded line", "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nX-A: a\r\n Content-Encoding: gzip\r\n"
                          "Content-Length: 5\r\n\r\nhello"},
        {"a bare carriage return",
         "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nX-A: a\rContent-Encoding: gzip\r\n"
         "Content-Length: 5\r\n\r\nhello"},
        {"two spaces before the status", "HTTP/1.1  100 Continue\r\n\r\n" + answer},
        {"a reason against the status", "HTTP/1.1 100Continue\r\n\r\n" + answer},
        {"junk before the status line", "junk" + answer},
        {"a signed status", "HTTP/1.1 +100 Continue\r\n\r\n" + answer},
        {"an empty line before the status line", "\r\n" + answer},
        {"two empty lines before the status line", "\r\n\r\n" + answer},
        {"a status line of another version", "HTTP/1.2 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
        {"space before a field's colon",
         "HTTP/1.1 200 OK\r\nContent-Encoding : gzip\r\nContent-Length: 5\r\n\r\nhello"},
        {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\nhello!"},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: +5\r\n\r\nhello"},
        {"a transfer coding besides chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange exchange = sheetFrom(c.sent);
        EXPECT_EQ(exchange.received, QByteArray());
        EXPECT_EQ(exchange.requests.size(), 1);
    }
}

// Answers the engine can only read as the proxy does: each reaches the
// client under a head the proxy wrote, with one framing, without the
// server's fields of its connection, and the connection closes once the
// answer ends although the server keeps it open. Interim heads never pass,
// and nothing after the answer's end does (a second answer included).
TEST_F(SnapshotProxyTest, AnAnswerPassesUnderAHeadTheProxyWrote) {
    const struct {
        const char* name;
        QByteArray sent;
        QByteArray passed;
    } cases[] = {
        {"lines ended by line feeds alone",
         "HTTP/1.1 200 OK\nContent-Type: text/css\nContent-Length: 5\n\nhello",
         "HTTP/1.1 200 OK\r\ncontent-type: text/css\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello"},
        {"a kept connection and a second answer after the first",
         "HTTP/1.1 200 OK\r\nConnection: keep-alive, X-Hop\r\nKeep-Alive: timeout=60\r\nX-Hop: 1\r\n"
         "Content-Length: 5\r\n\r\nhello"
         "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Encoding: gzip\r\nContent-Length: "
         "3\r\n\r\nbye",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello"},
        {"interim heads before the answer",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a.css>; rel=preload\r\n\r\n"
         "HTTP/1.0 200 Fine\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.0 200 Fine\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello"},
        {"chunks with extensions and trailers, and a length besides",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 100\r\n\r\n"
         "3;x=1\r\nhel\r\n2\r\nlo\r\n0\r\nX-Trailer: 1\r\n\r\nHTTP/1.1 200 OK\r\n\r\n",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\nhello"},
        {"no body", "HTTP/1.1 204 No Content\r\nContent-Length: 5\r\n\r\nhello",
         "HTTP/1.1 204 No Content\r\nConnection: close\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Exchange exchange = sheetFrom(c.sent);
        EXPECT_EQ(unchunked(exchange.received).toStdString(), c.passed.toStdString());
        ASSERT_EQ(exchange.requests.size(), 1);
        EXPECT_TRUE(exchange.requests[0].startsWith("GET /sheet.css HTTP/1.1\r\n"));
        EXPECT_TRUE(exchange.requests[0].contains("\r\nConnection: close\r\n"));
        EXPECT_TRUE(exchange.requests[0].contains("\r\nAccept-Encoding: identity\r\n"));
        EXPECT_FALSE(exchange.requests[0].contains("gzip"));
    }
}

// The engine sends its next request on a connection it keeps: the server,
// which keeps it open too, gets the first request with its body and nothing
// after it, and both connections close once the first answer ends.
TEST_F(SnapshotProxyTest, AConnectionCarriesOneRequest) {
    LocalHTTPServer server(
        [](const QByteArray&) { return QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"); });
    server.keepsConnections = true;
    Client client(proxy.port());
    const QByteArray post = "POST " + server.url(QStringLiteral("/first")).toEncoded() +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 4\r\n\r\nbody";
    client.socket.write(post + get(server, "/second"));
    EXPECT_TRUE(client.closed());
    EXPECT_EQ(client.received, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    ASSERT_EQ(server.requests.size(), 1);
    EXPECT_TRUE(server.requests[0].startsWith("POST /first HTTP/1.1\r\n"));
    EXPECT_TRUE(server.requests[0].endsWith("\r\n\r\nbody"));

    // A body the engine would frame otherwise is refused before anything is sent.
    Client chunked(proxy.port());
    chunked.socket.write(
        "POST " + server.url(QStringLiteral("/third")).toEncoded() +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nbody\r\n0\r\n\r\n");
    EXPECT_TRUE(chunked.closed());
    EXPECT_TRUE(chunked.received.startsWith("HTTP/1.1 411 ")) << chunked.received.toStdString();
    EXPECT_EQ(server.requests.size(), 1);
}

// A connection made while the page could have it is closed once it is
// judged again and refused: a tunnel, whose requests the proxy cannot read,
// carries nothing more.
TEST_F(SnapshotProxyTest, JudgedAgainAConnectionNowRefusedCloses) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* upstream = nullptr;
    QByteArray heard;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        upstream = server.nextPendingConnection();
        QObject::connect(upstream, &QTcpSocket::readyRead, upstream, [&] { heard += upstream->readAll(); });
    });
    Client client(proxy.port());
    client.socket.write("CONNECT 127.0.0.1:" + QByteArray::number(server.serverPort()) +
                        " HTTP/1.1\r\n\r\nfirst");
    ASSERT_TRUE(waitUntil([&] { return heard == "first"; }, 20000));
    EXPECT_EQ(client.received, "HTTP/1.1 200 Connection Established\r\n\r\n");

    // Judged again while still allowed, it stays.
    proxy.rejudge();
    client.socket.write("second");
    ASSERT_TRUE(waitUntil([&] { return heard == "firstsecond"; }, 20000));

    allowed = false;
    proxy.rejudge();
    EXPECT_TRUE(client.closed());
    EXPECT_TRUE(waitUntil([&] { return upstream->state() == QAbstractSocket::UnconnectedState; }, 20000));
    EXPECT_EQ(heard, "firstsecond");
}

// The route proof is answered by the proxy itself, with a redirect to the
// page, once whoever waits on it has been told; only a GET of that very
// address counts: another path on its name, or another method, is judged
// like any other request and proves nothing.
TEST_F(SnapshotProxyTest, TheRouteProofIsAnsweredHereWithTheWayOnAndOnlyItCounts) {
    const QByteArray proof = "http://route-proof-0123abcd.invalid/4567cdef";
    const QByteArray location = "https://example.com/a%20page?q=1#top";
    int told = 0;
    proxy.answerRouteProof(proof, location, [&] { ++told; });
    allowed = false;
    for (const QByteArray& request :
         {QByteArray("GET http://route-proof-0123abcd.invalid/other HTTP/1.1\r\nHost: x\r\n\r\n"),
          QByteArray("HEAD " + proof + " HTTP/1.1\r\nHost: x\r\n\r\n"),
          QByteArray("CONNECT route-proof-0123abcd.invalid:80 HTTP/1.1\r\nHost: x\r\n\r\n")}) {
        SCOPED_TRACE(request.toStdString());
        Client client(proxy.port());
        client.socket.write(request);
        EXPECT_TRUE(client.closed());
        EXPECT_TRUE(client.received.startsWith("HTTP/1.1 403 ")) << client.received.toStdString();
        EXPECT_FALSE(proxy.routeProofSeen());
        EXPECT_EQ(told, 0);
    }
    // Asked again (the engine may retry), it answers alike and tells once.
    for (int time = 0; time < 2; ++time) {
        Client client(proxy.port());
        client.socket.write("GET " + proof + " HTTP/1.1\r\nHost: route-proof-0123abcd.invalid\r\n\r\n");
        EXPECT_TRUE(client.closed());
        EXPECT_TRUE(client.received.startsWith("HTTP/1.1 302 Found\r\n")) << client.received.toStdString();
        EXPECT_TRUE(client.received.contains("\r\nLocation: " + location + "\r\n"));
        EXPECT_TRUE(client.received.endsWith("Content-Length: 0\r\nConnection: close\r\n\r\n"));
        EXPECT_TRUE(proxy.routeProofSeen());
        EXPECT_EQ(told, 1);
    }
}

} // namespace
