#include "support/WaitUntil.h"
#include "Platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <functional>
#include <QLocalServer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tessik;

namespace {

using tessik::testing::waitUntil;

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QString path() const { return runtime.filePath(QStringLiteral("test.socket")); }

    // forward() blocks until the message is written, so the running instance
    // must be served by the event loop meanwhile: forward from another thread.
    bool forwardFromThread(const QString& url) {
        bool result = false;
        QThread* thread = QThread::create([&] { result = SingleInstance(path()).forward(url); });
        thread->start();
        while (!thread->wait(5))
            QCoreApplication::processEvents();
        delete thread;
        return result;
    }
};

TEST_F(SingleInstanceTest, ForwardWithoutARunningInstanceFails) {
    EXPECT_FALSE(SingleInstance(path()).forward(QStringLiteral("tessik://dock")));
}

TEST_F(SingleInstanceTest, URLsAndReopenReachTheRunningInstance) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);

    const QString url = QStringLiteral("tessik://color/%23ff8800?copy=1&format=css-rgb&name=\u00e9 x");
    EXPECT_TRUE(forwardFromThread(url));
    EXPECT_TRUE(waitUntil([&] { return urls.size() == 1; }, 3000));
    EXPECT_EQ(urls.first().first().toString(), url);

    EXPECT_TRUE(forwardFromThread(QString()));
    EXPECT_TRUE(waitUntil([&] { return reopens.size() == 1; }, 3000));
    EXPECT_EQ(urls.size(), 1);

    // A second instance cannot take the socket while the first answers.
    SingleInstance second(path());
    EXPECT_FALSE(second.listen());
}

TEST_F(SingleInstanceTest, SocketIsForItsOwnerOnly) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    struct stat info {};
    ASSERT_EQ(::stat(path().toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0077, 0u) << std::oct << (info.st_mode & 0777);
}

TEST_F(SingleInstanceTest, StaleSocketOfACrashedInstanceIsTakenOver) {
    // A bound socket file that nobody listens on any more.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = path().toLocal8Bit();
    ASSERT_LT(size_t(native.size()), sizeof(address.sun_path));
    std::memcpy(address.sun_path, native.constData(), size_t(native.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);
    ASSERT_TRUE(QFileInfo::exists(path()));

    EXPECT_FALSE(SingleInstance(path()).forward(QStringLiteral("tessik://dock")));
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    EXPECT_TRUE(forwardFromThread(QStringLiteral("tessik://dock")));
    EXPECT_TRUE(waitUntil([&] { return urls.size() == 1; }, 3000));
}

TEST(SingleInstancePath, OnePerDataFolderInTheRuntimeFolder) {
    QTemporaryDir runtime;
    const bool wasSet = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString standard = SingleInstance::socketPath(QString());
    const QString a = SingleInstance::socketPath(QStringLiteral("/tmp/a"));
    const QString aAgain = SingleInstance::socketPath(QStringLiteral("/tmp/a"));
    const QString b = SingleInstance::socketPath(QStringLiteral("/tmp/b"));
    if (wasSet) qputenv("XDG_RUNTIME_DIR", saved);
    else qunsetenv("XDG_RUNTIME_DIR");

    for (const QString& p : {standard, a, b})
        EXPECT_EQ(QFileInfo(p).path(), runtime.path()) << p.toStdString();
    EXPECT_NE(standard, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, aAgain);
}

} // namespace
