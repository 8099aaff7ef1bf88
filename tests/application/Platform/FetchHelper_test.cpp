// The tessik-fetch helper seen from both sides: the program's client ending
// exchanges cleanly whatever a helper does, and the helper refusing requests
// that are not well-formed frames.

#include "Platform/FetchProcessClient.h"
#include "Platform/Network.h"
#include "support/HTTPExchange.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace tessik;
using tessik::testing::exchange;

namespace {

// The program's client on the helper at `path`.
std::unique_ptr<HTTPClient> clientOn(const QString& path) { return std::make_unique<FetchProcessClient>(path); }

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
        {"malformed answer", fakeHelper(dir, "garbage", "printf 'not a frame'"), 0, 0, HTTPClient::Failure::error,
         "no readable answer: the frame has no valid header"},
        // A header that promises 64 bytes of answer and ends.
        {"short answer", fakeHelper(dir, "short", R"(printf 'TKFX\000\002A\000\000\000\100')"), 0, 0,
         HTTPClient::Failure::error, "no readable answer: the frame is cut short"},
        {"dies mid-answer", fakeHelper(dir, "dies", "printf 'TKFX'; kill -KILL $$"), 0, 0, HTTPClient::Failure::error,
         "stopped before answering"},
        {"silent past the time-out", fakeHelper(dir, "hangs", "exec sleep 30"), 200, 0, HTTPClient::Failure::timedOut,
         "No answer within 200 ms"},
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
    auto client = clientOn(fakeHelper(dir, "hangs", "echo $$ >'" + QFile::encodeName(pidFile) + "'; exec sleep 30"));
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
    const QString helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-fetch"));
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
        {"field longer than the frame", header + QByteArray("\0\0\0\4\xff\xff\xff\xff", 8), "fields are malformed"},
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

} // namespace
