// The tessik-fetch helper seen from both sides: the program's client ending
// exchanges cleanly whatever a helper does, and the helper refusing requests
// that are not well-formed frames.

#include "Platform/FetchFraming.h"
#include "Platform/FetchProcessClient.h"
#include "Platform/Network.h"
#include "support/ChildProcesses.h"
#include "support/HTTPExchange.h"
#include "support/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

using namespace tessik;
using tessik::testing::exchange;
using tessik::testing::LocalHTTPServer;

namespace {

// The program's client on the helper at `path`.
std::unique_ptr<HTTPClient> clientOn(const QString& path) {
    return std::make_unique<FetchProcessClient>(path);
}

// A stand-in helper: a shell script that takes the request and then does `then`.
QString fakeHelper(const QTemporaryDir& dir, const char* name, const QByteArray& then) {
    const QString path = dir.filePath(QLatin1String(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ncat >/dev/null\n" + then + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

TEST(FetchHelperTest, AHelperThatFailsEndsTheExchangeWithAReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile notExecutable(dir.filePath(QStringLiteral("plain-file")));
    ASSERT_TRUE(notExecutable.open(QIODevice::WriteOnly));
    notExecutable.close();

    const struct {
        const char* name;
        QString helper;
        int timeout;
        qint64 limit;
        HTTPClient::Failure failure;
        const char* error;
    } cases[] = {
        {"not installed", QString(), 0, 0, HTTPClient::Failure::error, "The network module is not installed"},
        {"cannot start", notExecutable.fileName(), 0, 0, HTTPClient::Failure::error, "could not be started"},
        {"malformed answer", fakeHelper(dir, "garbage", "printf 'not a frame'"), 0, 0,
         HTTPClient::Failure::error, "no readable answer: the frame has no valid header"},
        // A header that promises 64 bytes of answer and ends.
        {"short answer", fakeHelper(dir, "short", R"(printf 'TKFX\000\002A\000\000\000\100')"), 0, 0,
         HTTPClient::Failure::error, "no readable answer: the frame is cut short"},
        {"dies mid-answer", fakeHelper(dir, "dies", "printf 'TKFX'; kill -KILL $$"), 0, 0,
         HTTPClient::Failure::error, "stopped before answering"},
        {"silent past the time-out", fakeHelper(dir, "hangs", "exec sleep 30"), 200, 0,
         HTTPClient::Failure::timedOut, "No answer within 200 ms"},
        {"more output than the limit", fakeHelper(dir, "floods", "exec head -c 100000 /dev/zero"), 0, 1000,
         HTTPClient::Failure::tooLarge, "larger than 1000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto client = clientOn(c.helper);
        ASSERT_TRUE(client);
        HTTPClient::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        request.timeoutMilliseconds = c.timeout;
        request.maximumAnswerSize = c.limit;
        const auto answer = exchange(*client, request);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->failure, c.failure);
        EXPECT_TRUE(answer->error.contains(QLatin1String(c.error))) << answer->error.toStdString();
        EXPECT_EQ(answer->status, 0);
        EXPECT_TRUE(answer->body.isEmpty());
    }
}

// Exchanges still running when the client shuts down end without completions
// and leave no helper behind.
TEST(FetchHelperTest, ShuttingDownKillsRunningHelpers) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    auto client =
        clientOn(fakeHelper(dir, "hangs", "echo $$ >'" + QFile::encodeName(pidFile) + "'; exec sleep 30"));
    ASSERT_TRUE(client);
    bool answered = false;
    HTTPClient::Request request;
    request.url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
    client->send(request, [&](const HTTPClient::Answer&) { answered = true; });
    ASSERT_TRUE(tessik::testing::waitUntil([&] { return QFile(pidFile).size() > 0; }));
    QFile file(pidFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pid = file.readAll().trimmed();
    client.reset();
    tessik::testing::waitUntil([] { return false; }, 50);
    EXPECT_FALSE(answered);
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)));
}

// Malformed or oversized input is refused before anything goes out: a
// message on standard error, nothing on standard output, exit status 2.
TEST(FetchHelperTest, TheHelperRefusesAMalformedRequest) {
    const QString helper =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-fetch"));
    ASSERT_TRUE(QFile::exists(helper));
    const QByteArray header = QByteArray("TKFX\0\2Q", 7);
    const struct {
        const char* name;
        QByteArray input;
        const char* error;
    } cases[] = {
        {"nothing", QByteArray(), "cut short"},
        {"no frame", "GET http://example.invalid/", "no valid header"},
        {"unknown version", QByteArray("TKFX\0\1Q\0\0\0\0", 11), "unknown version"},
        {"an answer's kind", QByteArray("TKFX\0\2A\0\0\0\0", 11), "wrong kind"},
        {"payload shorter than its length", header + QByteArray("\0\0\0\x10", 4) + "abc", "cut short"},
        {"bytes after the end", header + QByteArray("\0\0\0\0", 4) + "x", "after its end"},
        // The method's length claims far more than the payload holds.
        {"field longer than the frame", header + QByteArray("\0\0\0\4\xff\xff\xff\xff", 8),
         "fields are malformed"},
        {"oversized", QByteArray(17 * 1024 * 1024, 'x'), "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(helper, {});
        ASSERT_TRUE(process.waitForStarted());
        process.write(c.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 2);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        const QByteArray said = process.readAllStandardError();
        EXPECT_TRUE(said.startsWith("tessik-fetch: ") && said.contains(c.error)) << said.toStdString();
    }
}

QString realHelper();

// A session refuses malformed input the same way, and ends quietly when the
// program closes its input.
TEST(FetchHelperTest, ASessionHelperRefusesMalformedFrames) {
    const struct {
        const char* name;
        QByteArray input;
        int status;
        const char* error;
    } cases[] = {
        {"closed at once", QByteArray(), 0, ""},
        {"no frame", "GET http://example.invalid/", 2, "no valid header"},
        {"a single exchange's request", FetchFraming::encodeRequest({}), 2, "wrong kind"},
        {"claims more than a request may hold", QByteArray("TKFX\0\2q\x7f\xff\xff\xff", 11), 2, "too large"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess process;
        process.start(realHelper(), {QStringLiteral("--session")});
        ASSERT_TRUE(process.waitForStarted());
        process.write(c.input);
        process.closeWriteChannel();
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.status);
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_TRUE(process.readAllStandardError().contains(c.error));
    }
}

QString realHelper() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-fetch"));
}

// A server that answers every request with a body far larger than any limit,
// written only as fast as the client takes it: in chunks, without a length
// until it closes, or compressed. It counts what it got rid of.
class FloodingServer : public QObject {
public:
    static constexpr qint64 floodBytes = 100 * 1024 * 1024;
    qint64 sent = 0;
    qint64 deflatedBytes() const { return m_deflated.size(); }

    FloodingServer() {
        // Text that deflates to about half its size, far beyond any limit
        // once inflated (so it is the size limit that stops it, not Qt's
        // guard against bodies that inflate hundreds of times over).
        QByteArray text(64 * 1024 * 1024, Qt::Uninitialized);
        quint32 state = 12345;
        for (char& c : text) {
            state = state * 1103515245u + 12345u;
            c = char('a' + (state >> 16) % 16);
        }
        m_deflated = qCompress(text, 1).mid(4);
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { begin(socket); });
                connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket] { more(socket); });
            }
        });
    }
    QUrl url(const char* path) const {
        return QUrl(
            QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QLatin1String(path)));
    }

private:
    void begin(QTcpSocket* socket) {
        const QByteArray request = socket->readAll();
        if (!socket->property("kind").isNull()) return;
        const QByteArray path = LocalHTTPServer::path(request);
        socket->setProperty("kind", path);
        if (path == "/chunked")
            socket->write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
        else if (path == "/until-close")
            socket->write("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        else
            socket->write("HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                          QByteArray::number(m_deflated.size()) + "\r\nConnection: close\r\n\r\n");
        more(socket);
    }
    // Keeps about one block waiting in the socket's buffer.
    void more(QTcpSocket* socket) {
        if (socket->bytesToWrite() > 64 * 1024 || socket->state() != QAbstractSocket::ConnectedState) return;
        const QByteArray kind = socket->property("kind").toByteArray();
        const qint64 offset = socket->property("offset").toLongLong();
        const qint64 total = kind == "/deflated" ? m_deflated.size() : floodBytes;
        if (offset >= total) {
            if (kind == "/chunked") socket->write("0\r\n\r\n");
            socket->disconnectFromHost();
            return;
        }
        QByteArray block =
            kind == "/deflated" ? m_deflated.mid(offset, 64 * 1024) : QByteArray(64 * 1024, 'a');
        socket->setProperty("offset", offset + block.size());
        sent += block.size();
        if (kind == "/chunked") block = QByteArray::number(block.size(), 16) + "\r\n" + block + "\r\n";
        socket->write(block);
    }

    QTcpServer m_server;
    QByteArray m_deflated;
};

// The helper's peak resident memory in KiB, from its status file.
qint64 peakKiB(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// The helper itself, in a session so that it stays after answering and its
// memory can be read: it stops reading at the limit as the bytes arrive,
// however the answer is delimited or encoded, and says so like any other
// answer over its limit.
TEST(FetchHelperTest, TheHelperStopsReadingAtTheLimitAsBytesArrive) {
    ASSERT_TRUE(QFile::exists(realHelper()));
    FloodingServer server;
    constexpr qint64 limit = 2 * 1024 * 1024;
    const struct {
        const char* path;
        bool truncate;
    } cases[] = {{"/chunked", false}, {"/until-close", false}, {"/deflated", false}, {"/chunked", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.truncate ? " cut" : ""));
        server.sent = 0;
        QProcess helper;
        helper.start(realHelper(), {QStringLiteral("--session")});
        ASSERT_TRUE(helper.waitForStarted());
        HTTPClient::Request request;
        request.url = server.url(c.path);
        request.maximumAnswerSize = limit;
        request.truncateOverLimit = c.truncate;
        request.timeoutMilliseconds = 20000;
        helper.write(FetchFraming::encodeSessionRequest(7, request));
        QByteArray output;
        std::optional<qint64> size;
        ASSERT_TRUE(tessik::testing::waitUntil(
            [&] {
                output += helper.readAllStandardOutput();
                if (!size && output.size() >= FetchFraming::frameHeaderBytes)
                    size = FetchFraming::frameSize(output, nullptr);
                return size && output.size() >= *size;
            },
            60000));
        const qint64 peak = peakKiB(helper.processId());
        quint32 id = 0;
        QString error;
        const auto answer = FetchFraming::decodeSessionAnswer(output, &id, &error);
        ASSERT_TRUE(answer) << error.toStdString();
        EXPECT_EQ(id, 7u);
        if (c.truncate) {
            EXPECT_EQ(answer->failure, HTTPClient::Failure::none);
            EXPECT_TRUE(answer->truncated);
            EXPECT_EQ(answer->body.size(), limit);
        } else {
            EXPECT_EQ(answer->failure, HTTPClient::Failure::tooLarge);
            EXPECT_TRUE(answer->error.contains(QLatin1String("larger than"))) << answer->error.toStdString();
        }
        // The server stopped soon after the limit: the request was abandoned, not read to its end.
        EXPECT_LT(server.sent,
                  (c.path == std::string("/deflated") ? server.deflatedBytes() : FloodingServer::floodBytes) /
                      2);
        EXPECT_GT(peak, 0);
#if !defined(__SANITIZE_ADDRESS__)
        // The address checker's own memory in the helper passes this alone.
        EXPECT_LT(peak, 32 * 1024) << "peak resident KiB";
#endif
        helper.closeWriteChannel();
        EXPECT_TRUE(helper.waitForFinished(10000));
        EXPECT_EQ(helper.exitCode(), 0);
    }
}

// This program's running tessik-fetch children.
int helpers() {
    return tessik::testing::runningChildren(QStringLiteral("tessik-fetch"));
}

// A session runs its exchanges side by side in one helper, each answered on
// its own; dropping the session ends the helper and the completions.
TEST(FetchHelperTest, ASessionRunsItsExchangesInOneHelper) {
    LocalHTTPServer server([](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path == "/silent") return QByteArray();
        return LocalHTTPServer::response(200, "OK", "answer to " + path);
    });
    FetchProcessClient client(realHelper());
    auto session = client.session();
    std::map<int, HTTPClient::Answer> answers;
    std::vector<std::unique_ptr<HTTPClient::Pending>> pending;
    for (int i = 0; i < 6; ++i) {
        HTTPClient::Request request;
        request.url = server.url(QStringLiteral("/%1").arg(i));
        pending.push_back(session->start(
            request, [&answers, i](const HTTPClient::Answer& answer) { answers[i] = answer; }));
    }
    ASSERT_TRUE(tessik::testing::waitUntil([&] { return answers.size() == 6; }, 20000));
    EXPECT_EQ(helpers(), 1);
    for (const auto& [i, answer] : answers) {
        EXPECT_EQ(answer.failure, HTTPClient::Failure::none);
        EXPECT_EQ(answer.body, "answer to /" + QByteArray::number(i));
    }

    bool late = false;
    HTTPClient::Request silent;
    silent.url = server.url(QStringLiteral("/silent"));
    session->send(silent, [&](const HTTPClient::Answer&) { late = true; });
    ASSERT_TRUE(tessik::testing::waitUntil([&] { return server.requests.size() == 7; }));
    session.reset();
    EXPECT_EQ(helpers(), 0);
    EXPECT_FALSE(tessik::testing::waitUntil([&] { return late; }, 200));
}

// A session's helper that dies or misbehaves is killed and fails what runs
// in it, as a single exchange's would; the next exchange starts another.
TEST(FetchHelperTest, ASessionOutlivesItsHelper) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray then;
        HTTPClient::Failure failure;
        const char* error;
        int exchanges; // each in a new helper
    } cases[] = {
        {"dies", "kill -KILL $$", HTTPClient::Failure::error, "stopped before answering", 2},
        {"not a frame", "printf 'not a frame at all'; exec sleep 30", HTTPClient::Failure::error,
         "no valid header", 2},
        // An answer to the session's first request (number 1) that claims 2 GiB.
        {"past the limit", R"(printf 'TKFX\000\002a\177\377\377\377\000\000\000\001'; exec sleep 30)",
         HTTPClient::Failure::tooLarge, "larger than 1000 bytes", 1},
        {"answers no request", R"(printf 'TKFX\000\002a\000\000\000\004\000\000\000\143'; exec sleep 30)",
         HTTPClient::Failure::error, "answered no request", 2},
        {"silent past the time-out", "exec sleep 30", HTTPClient::Failure::timedOut,
         "No answer within 200 ms", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Acts on the first byte of its first request.
        const QString path =
            dir.filePath(QLatin1String(c.name).toString().replace(QLatin1Char(' '), QLatin1Char('-')));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nhead -c 1 >/dev/null\n" + c.then + "\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FetchProcessClient client(path);
        auto session = client.session();
        HTTPClient::Request request;
        request.url = QUrl(QStringLiteral("http://127.0.0.1:9/"));
        request.maximumAnswerSize = 1000;
        request.timeoutMilliseconds = 200;
        for (int round = 0; round < c.exchanges; ++round) {
            const auto answer = exchange(*session, request);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->failure, c.failure);
            EXPECT_TRUE(answer->error.contains(QLatin1String(c.error))) << answer->error.toStdString();
        }
        session.reset();
        QFile children(QStringLiteral("/proc/self/task/%1/children").arg(QCoreApplication::applicationPid()));
        ASSERT_TRUE(children.open(QIODevice::ReadOnly));
        EXPECT_TRUE(children.readAll().trimmed().isEmpty()) << "a helper was left behind";
    }
}

} // namespace
