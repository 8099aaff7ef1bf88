#include "Platform/SingleInstance.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tessik;

namespace {

using tessik::testing::waitUntil;
using Delivery = SingleInstance::Delivery;

// Runs `work` on another thread while this one serves the event loop, as a
// second process would run beside the first. A message is queued for this
// thread before it is answered, so what `work` had answered has arrived
// when this returns.
template <typename Work> void besideTheEventLoop(Work work) {
    QThread* thread = QThread::create(std::move(work));
    thread->start();
    while (!thread->wait(5))
        QCoreApplication::processEvents();
    delete thread;
    QCoreApplication::processEvents();
}

sockaddr_un addressOf(const QString& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    std::memcpy(address.sun_path, native.constData(),
                std::min(sizeof address.sun_path - 1, size_t(native.size())));
    return address;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    QTemporaryDir runtime;
    QString path() const { return runtime.filePath(QStringLiteral("test.socket")); }
    // A data folder, there.
    QString folder() const {
        const QString made = runtime.filePath(QStringLiteral("data"));
        QDir().mkpath(made);
        return made;
    }

    SingleInstance::Result forwardFromThread(const QString& url) {
        SingleInstance::Result result;
        besideTheEventLoop([&] { result = SingleInstance(path()).forward(url, 5000); });
        return result;
    }
};

TEST_F(SingleInstanceTest, URLsAndReopenReachTheRunningInstanceAndAreAnswered) {
    EXPECT_EQ(SingleInstance(path()).forward(QStringLiteral("tessik://dock")).delivery, Delivery::noInstance);

    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);

    const QString url = QStringLiteral("tessik://color/%23ff8800?copy=1&format=css-rgb&name=\u00e9 x+%0A");
    EXPECT_EQ(forwardFromThread(url).delivery, Delivery::delivered); // delivered: queued for the main thread
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().first().toString(), url);

    EXPECT_EQ(forwardFromThread(QString()).delivery, Delivery::delivered);
    EXPECT_EQ(reopens.size(), 1);
    EXPECT_EQ(urls.size(), 1);

    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0077, 0u) << std::oct << (info.st_mode & 0777);
}

// A command the running instance cannot carry out is refused where it is
// answered, with why on one line, and never reaches the main thread.
TEST_F(SingleInstanceTest, ARefusedCommandFailsWithItsReasonAndIsNotDelivered) {
    SingleInstance running(path());
    running.refusal = [](const QString& url) -> std::optional<QString> {
        if (!url.contains(QLatin1String("palette="))) return std::nullopt;
        return QStringLiteral("no such palette\nhere");
    };
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    const SingleInstance::Result refused = forwardFromThread(QStringLiteral("tessik://color/red?palette=x"));
    EXPECT_EQ(refused.delivery, Delivery::failed);
    EXPECT_EQ(refused.problem,
              QStringLiteral("The running instance refused the command: no such palette here"));
    EXPECT_EQ(forwardFromThread(QStringLiteral("tessik://color/red")).delivery, Delivery::delivered);
    ASSERT_TRUE(waitUntil([&] { return urls.size() == 1; }));
    EXPECT_EQ(urls.first().first().toString(), QStringLiteral("tessik://color/red"));
}

// The main thread can be busy for seconds (taking a large library in): a
// launch still hears at once that its command was taken, and the commands
// reach the main thread once it turns again, each once, in order.
TEST_F(SingleInstanceTest, CommandsAreAnsweredWhileTheMainThreadIsBusy) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);
    std::promise<std::vector<Delivery>> answers;
    std::future<std::vector<Delivery>> answered = answers.get_future();
    std::thread launches([&] {
        std::vector<Delivery> results;
        for (int i = 0; i < 3; ++i)
            results.push_back(
                SingleInstance(path()).forward(QStringLiteral("tessik://color/%1").arg(i), 60000).delivery);
        results.push_back(SingleInstance(path()).forward(QString(), 60000).delivery);
        answers.set_value(results);
    });
    // This thread does not turn its event loop until every launch has its answer.
    const bool inTime = answered.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    launches.join();
    ASSERT_TRUE(inTime);
    EXPECT_EQ(answered.get(), std::vector<Delivery>(4, Delivery::delivered));
    EXPECT_EQ(urls.size(), 0);
    EXPECT_EQ(reopens.size(), 0);

    ASSERT_TRUE(waitUntil([&] { return urls.size() == 3 && reopens.size() == 1; }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(urls.at(i).first().toString(), QStringLiteral("tessik://color/%1").arg(i));
    QCoreApplication::processEvents();
    EXPECT_EQ(urls.size(), 3);
}

TEST_F(SingleInstanceTest, NoByteOfAURLCanEndItsMessage) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);
    for (const QString& injected : {QStringLiteral("tessik://color/red\nreopen"),
                                    QStringLiteral("tessik://color/red\r\nurl tessik://dock\n"),
                                    QString::fromUtf8("tessik://x\0reopen\n", 18)}) {
        urls.clear();
        EXPECT_EQ(forwardFromThread(injected).delivery, Delivery::delivered);
        ASSERT_EQ(urls.size(), 1);
        EXPECT_EQ(urls.first().first().toString(), injected);
    }
    EXPECT_EQ(reopens.size(), 0);
}

TEST_F(SingleInstanceTest, AURLOverTheLimitIsRefusedWhole) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    const QString prefix = QStringLiteral("tessik://color/");
    const QString atLimit = prefix + QString(SingleInstance::maximumURLSize - prefix.size(), u'a');
    EXPECT_EQ(forwardFromThread(atLimit).delivery, Delivery::delivered);
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(urls.first().first().toString(), atLimit);

    const SingleInstance::Result over = forwardFromThread(atLimit + u'a');
    EXPECT_EQ(over.delivery, Delivery::failed);
    EXPECT_FALSE(over.problem.isEmpty());

    // A sender that ignores the limit gets an error and nothing is acted on,
    // neither the line cut short nor its tail.
    QByteArray answer;
    besideTheEventLoop([&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
        const QByteArray line = "url " + QByteArray(4 * SingleInstance::maximumURLSize, 'a') + "\nreopen\n";
        for (qsizetype sent = 0; sent < line.size();) {
            const ssize_t n = ::send(fd, line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += n;
        }
        char buffer[256];
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, n);
        ::close(fd);
    });
    EXPECT_TRUE(answer.startsWith("error ")) << answer.constData();
    EXPECT_EQ(urls.size(), 1);
}

// A peer that writes message after message without end and never reads its
// answers: the listener takes its first message, answers it and lets it go,
// so what it sends and the answers it leaves unread do not pile up in the
// program, and no more than that one message reaches the main thread.
TEST_F(SingleInstanceTest, APeerThatWritesWithoutEndAndNeverReadsIsLetGo) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);
    for (const QByteArray& line : {QByteArray("reopen\n"), QByteArray("url tessik%3A%2F%2Fdock\n")}) {
        // Far more than the socket's buffers hold: a listener that kept
        // reading would take it all.
        constexpr qsizetype plenty = 4 * 1024 * 1024;
        const QByteArray chunk = line.repeated(4096);
        qsizetype sent = 0;
        bool letGo = false;
        besideTheEventLoop([&] {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            const sockaddr_un address = addressOf(path());
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return;
            qsizetype at = 0;
            while (sent < plenty) {
                const ssize_t n = ::send(fd, chunk.constData() + at, size_t(chunk.size() - at), MSG_NOSIGNAL);
                if (n > 0) {
                    sent += n;
                    at = (at + n) % chunk.size();
                    continue;
                }
                if (n < 0 && errno == EAGAIN) {
                    pollfd room{fd, POLLOUT, 0};
                    if (::poll(&room, 1, 10'000) > 0) continue;
                    break; // neither read nor let go
                }
                letGo = n < 0 && (errno == EPIPE || errno == ECONNRESET);
                break;
            }
            ::close(fd);
        });
        EXPECT_TRUE(letGo) << line.trimmed().constData() << ": " << sent << " bytes sent";
        EXPECT_LT(sent, plenty) << line.trimmed().constData();
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(reopens.size(), 1);
    EXPECT_EQ(urls.size(), 1);
}

TEST_F(SingleInstanceTest, ABurstOfLaunchesIsDeliveredInFull) {
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    constexpr int launches = 300;
    std::atomic<int> delivered = 0;
    besideTheEventLoop([&] {
        std::vector<std::thread> senders;
        for (int i = 0; i < launches; ++i)
            senders.emplace_back([&, i] {
                SingleInstance sender(path());
                if (sender.claimOrForward(QStringLiteral("tessik://color/%1").arg(i), 20000).role ==
                    SingleInstance::Role::forwarded)
                    ++delivered;
            });
        for (std::thread& t : senders)
            t.join();
    });
    EXPECT_EQ(delivered.load(), launches);
    EXPECT_EQ(urls.size(), launches);
}

TEST_F(SingleInstanceTest, ASecondLaunchWaitsForTheLockHolderAndNeverTakesOver) {
    SingleInstance first(path(), folder());
    ASSERT_TRUE(first.tryLock());
    ASSERT_TRUE(first.holdsLock());
    // A socket file left by a crash: the lock holder may remove it, nobody else.
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }

    // While the first is still starting, a second launch gives up in the end
    // but never listens itself.
    SingleInstance::Outcome early;
    besideTheEventLoop([&] {
        early = SingleInstance(path(), folder()).claimOrForward(QStringLiteral("tessik://dock"), 300);
    });
    EXPECT_EQ(early.role, SingleInstance::Role::failed);
    EXPECT_FALSE(early.problem.isEmpty());
    SingleInstance intruder(path(), folder());
    EXPECT_FALSE(intruder.listen());

    // The first starts listening a little later; a waiting launch is delivered.
    QSignalSpy urls(&first, &SingleInstance::urlReceived);
    QTimer::singleShot(300, &first, [&] { ASSERT_TRUE(first.listen()); });
    SingleInstance::Outcome later;
    besideTheEventLoop([&] {
        later = SingleInstance(path(), folder()).claimOrForward(QStringLiteral("tessik://dock"), 10000);
    });
    EXPECT_EQ(later.role, SingleInstance::Role::forwarded) << later.problem.toStdString();
    EXPECT_EQ(urls.size(), 1);
}

// The running instance's folder moved and a link left at its old place: a
// launch through the link names the socket from the folder's new place,
// where nobody listens, and finds the lock held; the holder answers under
// the lock file's name, so the launch is delivered at once rather than
// waiting for a listener that never comes. The second name goes with the
// holder.
TEST_F(SingleInstanceTest, ALaunchThroughALinkAtTheFoldersOldPlaceReachesTheHolder) {
    const QString data = runtime.filePath(QStringLiteral("data"));
    const QString moved = runtime.filePath(QStringLiteral("moved"));
    std::optional<SingleInstance> first(std::in_place, path(), data);
    ASSERT_EQ(first->claimOrForward(QString(), 1000).role, SingleInstance::Role::first);
    ASSERT_TRUE(first->listen());
    QSignalSpy urls(&*first, &SingleInstance::urlReceived);
    ASSERT_TRUE(QDir().rename(data, moved));
    ASSERT_TRUE(QFile::link(moved, data));

    SingleInstance::Outcome throughLink;
    besideTheEventLoop([&] {
        throughLink = SingleInstance(runtime.filePath(QStringLiteral("other.socket")), data)
                          .claimOrForward(QStringLiteral("tessik://dock"), 1000);
    });
    EXPECT_EQ(throughLink.role, SingleInstance::Role::forwarded) << throughLink.problem.toStdString();
    EXPECT_EQ(urls.size(), 1);

    const auto links = [&] {
        return QDir(runtime.path()).entryList({QStringLiteral("*.link")}, QDir::Files | QDir::System);
    };
    EXPECT_EQ(links().size(), 1);
    first.reset();
    EXPECT_TRUE(links().isEmpty());
}

// The lock is the folder's: nothing is written into it (a stranger at the
// library's path gets nothing), it is found through a link to the folder and
// at the folder's new place, and a new folder at the old path is another
// folder. So also where folders cannot be locked, with the lock file beside
// the socket standing for the folder.
TEST_F(SingleInstanceTest, TheLockIsTheFoldersAndWritesNothingIntoIt) {
    for (const bool folderLocks : {true, false}) {
        SCOPED_TRACE(folderLocks ? "folder locked" : "lock file beside the socket");
        QTemporaryDir place;
        SingleInstance::refuseFolderLocksForTesting(!folderLocks);
        const QString data = place.filePath(QStringLiteral("data"));
        const QString moved = place.filePath(QStringLiteral("moved"));
        const QString link = place.filePath(QStringLiteral("link"));
        const auto entries = [&](const QString& in) {
            return QDir(in).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        };
        std::optional<SingleInstance> first(std::in_place, path(), data);
        ASSERT_EQ(first->claimOrForward(QString(), 1000).role, SingleInstance::Role::first);
        ASSERT_TRUE(first->holdsLock());
        EXPECT_TRUE(entries(data).isEmpty()) << entries(data).join(u' ').toStdString();
        ASSERT_TRUE(QFile::link(data, link));
        EXPECT_FALSE(SingleInstance(path(), link).tryLock());
        EXPECT_FALSE(SingleInstance(path(), data).tryLock());

        ASSERT_TRUE(QDir().rename(data, moved));
        EXPECT_FALSE(SingleInstance(path(), moved).tryLock());
        ASSERT_TRUE(QDir().mkdir(data));
        SingleInstance stranger(path(), data);
        EXPECT_TRUE(stranger.tryLock() && stranger.holdsLock());
        EXPECT_TRUE(entries(data).isEmpty());
        EXPECT_TRUE(entries(moved).isEmpty());

        first.reset();
        SingleInstance next(path(), moved);
        EXPECT_TRUE(next.tryLock() && next.holdsLock());
    }
    SingleInstance::refuseFolderLocksForTesting(false);
}

// Launches racing on a folder not there yet: one becomes the instance, the
// others wait for it and are delivered once it listens.
TEST_F(SingleInstanceTest, LaunchesRacingOnANewFolderMakeOneInstance) {
    const QString data = runtime.filePath(QStringLiteral("new/data"));
    constexpr int launches = 6;
    std::vector<std::unique_ptr<SingleInstance>> instances;
    for (int i = 0; i < launches; ++i)
        instances.push_back(std::make_unique<SingleInstance>(path(), data));
    std::vector<SingleInstance::Role> roles(launches, SingleInstance::Role::failed);
    std::atomic<int> ready{0};
    std::atomic<SingleInstance*> firstOne{nullptr};
    besideTheEventLoop([&] {
        std::vector<std::thread> threads;
        for (int i = 0; i < launches; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready < launches)
                    std::this_thread::yield();
                roles[i] = instances[i]->claimOrForward(QStringLiteral("tessik://dock"), 10000).role;
                if (roles[i] == SingleInstance::Role::first) {
                    firstOne = instances[i].get();
                    instances[i]->listen();
                }
            });
        for (auto& t : threads)
            t.join();
    });
    EXPECT_EQ(std::count(roles.begin(), roles.end(), SingleInstance::Role::first), 1);
    EXPECT_EQ(std::count(roles.begin(), roles.end(), SingleInstance::Role::forwarded), launches - 1);
    ASSERT_NE(firstOne.load(), nullptr);
    EXPECT_TRUE(firstOne.load()->holdsLock());
}

// A program that is stopped or hung still has its socket accept into the
// queue, but never answers. A launch waits the answer time, no longer, and
// knows its message went in whole: the program finds the whole line once it
// runs again, so it was handed over, not lost.
TEST_F(SingleInstanceTest, ASilentInstanceGetsTheMessageHandedOverWithinTheAnswerTime) {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(path());
    ASSERT_EQ(::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 8), 0);

    const QString url = QStringLiteral("tessik://color/%23ff8800?name=Brand Kit");
    const SingleInstance::Outcome outcome = SingleInstance(path()).claimOrForward(url, 15000, 200);
    EXPECT_EQ(outcome.role, SingleInstance::Role::handedOver) << outcome.problem.toStdString();
    EXPECT_TRUE(outcome.problem.contains(QStringLiteral("handed over"))) << outcome.problem.toStdString();

    const int peer = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    QByteArray received;
    char buffer[512];
    for (ssize_t n; !received.contains('\n') && (n = ::read(peer, buffer, sizeof buffer)) > 0;)
        received.append(buffer, n);
    EXPECT_EQ(received, "url " + url.toUtf8().toPercentEncoding() + '\n');
    ::close(peer);
    ::close(listener);
}

TEST_F(SingleInstanceTest, TheLockIsFreedWhenTheHolderEnds) {
    {
        SingleInstance first(path(), folder());
        ASSERT_TRUE(first.tryLock() && first.holdsLock());
        SingleInstance second(path(), folder());
        EXPECT_FALSE(second.tryLock());
    }
    SingleInstance next(path(), folder());
    EXPECT_EQ(next.claimOrForward(QString(), 1000).role, SingleInstance::Role::first);
    EXPECT_TRUE(next.holdsLock());
}

// The running instance's data folder renamed (into a synced folder, say):
// a later launch finds the lock of the old name free, and a new folder there
// would be a second, empty library. Whoever answers on the socket keeps it.
TEST_F(SingleInstanceTest, ALiveSocketIsNeverUnlinkedAStaleOneIs) {
    const auto inodeAt = [](const QString& file) {
        struct stat info {};
        return ::lstat(QFile::encodeName(file).constData(), &info) == 0 ? info.st_ino : ino_t(0);
    };
    SingleInstance running(path(), runtime.filePath(QStringLiteral("moved")));
    ASSERT_TRUE(QDir(runtime.path()).mkdir(QStringLiteral("moved")));
    ASSERT_TRUE(running.tryLock() && running.holdsLock());
    ASSERT_TRUE(running.listen());
    const ino_t live = inodeAt(path());
    QSignalSpy urls(&running, &SingleInstance::urlReceived);

    // A launch told the old name: nothing there, its lock free.
    const QString oldFolder = runtime.filePath(QStringLiteral("data"));
    SingleInstance::Outcome launch;
    besideTheEventLoop([&] {
        launch = SingleInstance(path(), oldFolder)
                     .claimOrForward(QStringLiteral("tessik://color/%23112233"), 5000);
    });
    EXPECT_EQ(launch.role, SingleInstance::Role::forwarded) << launch.problem.toStdString();
    ASSERT_EQ(urls.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(oldFolder)) << "a forwarding launch made an empty library";

    // Holding a lock of its own does not let another take the live socket.
    ASSERT_TRUE(QDir().mkpath(oldFolder));
    SingleInstance holder(path(), oldFolder);
    ASSERT_TRUE(holder.tryLock() && holder.holdsLock());
    EXPECT_FALSE(holder.listen());
    EXPECT_EQ(inodeAt(path()), live);
    EXPECT_EQ(forwardFromThread(QStringLiteral("tessik://dock")).delivery, Delivery::delivered);
    EXPECT_EQ(urls.size(), 2);

    // Once the running one has gone, a socket left with nobody listening is
    // the lock holder's to replace.
    running.close();
    {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path());
        ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFileInfo::exists(path()));
    ASSERT_TRUE(holder.listen());
    QSignalSpy taken(&holder, &SingleInstance::urlReceived);
    EXPECT_EQ(forwardFromThread(QStringLiteral("tessik://dock")).delivery, Delivery::delivered);
    EXPECT_EQ(taken.size(), 1);
}

TEST(SingleInstanceURL, OnlyURLsOfOurSchemeAreCommands) {
    for (const char* good : {"tessik://dock", "TESSIK://color/%23ff8800?copy=1", "tessik:settings"})
        EXPECT_TRUE(SingleInstance::isCommandURL(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "dock", "https://example.com", "tessik", "/tmp/tessik:x", "tessik://a b"})
        EXPECT_FALSE(SingleInstance::isCommandURL(QString::fromLatin1(bad))) << bad;
}

// MARK: the channel's folder and its peers

class EnvironmentGuard {
public:
    explicit EnvironmentGuard(const char* name)
        : m_name(name), m_set(qEnvironmentVariableIsSet(name)), m_value(qgetenv(name)) {}
    ~EnvironmentGuard() {
        if (m_set)
            qputenv(m_name, m_value);
        else
            qunsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_set;
    QByteArray m_value;
};

TEST(SingleInstancePath, OnePerDataFolderInAPrivateRuntimeFolder) {
    QTemporaryDir runtime;
    EnvironmentGuard guard("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString standard = SingleInstance::socketPath(QString());
    const QString a = SingleInstance::socketPath(QStringLiteral("/tmp/a"));
    const QString b = SingleInstance::socketPath(QStringLiteral("/tmp/b"));
    for (const QString& p : {standard, a, b})
        EXPECT_EQ(QFileInfo(p).path(), runtime.path()) << p.toStdString();
    EXPECT_NE(standard, a);
    EXPECT_NE(a, b);
    EXPECT_EQ(a, SingleInstance::socketPath(QStringLiteral("/tmp/a")));
}

// A launch meets the running instance under the name it took, also once
// the folder has gone from its place and when it is named through a link.
TEST(SingleInstancePath, AMissingFolderKeepsTheNameItHadWhenItWasThere) {
    QTemporaryDir runtime;
    QTemporaryDir temp;
    EnvironmentGuard guard("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString real = temp.filePath(QStringLiteral("real"));
    const QString link = temp.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QDir().mkpath(real + QStringLiteral("/data")));
    ASSERT_TRUE(QFile::link(real, link));
    const QString there = SingleInstance::socketPath(link + QStringLiteral("/data"));
    EXPECT_EQ(SingleInstance::socketPath(real + QStringLiteral("/data")), there);

    ASSERT_TRUE(QDir(real).rename(QStringLiteral("data"), QStringLiteral("moved")));
    for (const QString& spelling : {link + QStringLiteral("/data"), link + QStringLiteral("/./data/"),
                                    real + QStringLiteral("/data"), real + QStringLiteral("/x/../data")})
        EXPECT_EQ(SingleInstance::socketPath(spelling), there) << spelling.toStdString();
    EXPECT_NE(SingleInstance::socketPath(link + QStringLiteral("/moved/deeper")), there);
}

TEST(SingleInstancePath, WithoutARuntimeFolderAPrivateOneOfOursIsUsed) {
    QTemporaryDir temp;
    EnvironmentGuard runtime("XDG_RUNTIME_DIR");
    EnvironmentGuard tmpdir("TMPDIR");
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    const QString own = temp.path() + QStringLiteral("/app.tessik-") + QString::number(::getuid());

    // Made private when missing, and closed again when opened up.
    auto folder = SingleInstance::runtimeFolder();
    ASSERT_EQ(folder, own);
    ::chmod(QFile::encodeName(own).constData(), 0777);
    ASSERT_EQ(SingleInstance::runtimeFolder(), own);
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A runtime folder others can enter is not used.
    QTemporaryDir open;
    ::chmod(QFile::encodeName(open.path()).constData(), 0755);
    qputenv("XDG_RUNTIME_DIR", open.path().toUtf8());
    EXPECT_EQ(SingleInstance::runtimeFolder(), own);
    qunsetenv("XDG_RUNTIME_DIR");

    // Someone made our name first, as a link to a folder of theirs: refused.
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QDir(own).removeRecursively());
    ASSERT_TRUE(QFile::link(elsewhere.path(), own));
    QString problem;
    EXPECT_FALSE(SingleInstance::runtimeFolder(&problem));
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(SingleInstance::socketPath(QString()).isEmpty());
    QFile::remove(own);

    // As another user's folder (only root can make one).
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(QFile::encodeName(own).constData(), 0700), 0);
        ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
        EXPECT_FALSE(SingleInstance::runtimeFolder());
    }
}

// A process of another user (uid 65534), made by dropping privileges in a
// child; only root can do that.
constexpr uid_t otherUser = 65534;

bool canActAsAnotherUser() {
    return ::geteuid() == 0;
}

TEST_F(SingleInstanceTest, ASocketSquattedByAnotherUserGetsNothing) {
    if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root to run a listener as another user";
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const QByteArray native = QFile::encodeName(path());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only async-signal-safe calls from here on.
        if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd, 4) != 0)
            ::_exit(3);
        ::chmod(native.constData(), 0777);
        const int peer = ::accept(fd, nullptr, nullptr);
        char buffer[256];
        ssize_t total = 0;
        for (ssize_t n; (n = ::read(peer, buffer, sizeof buffer)) > 0;)
            total += n;
        const char received = total > 0 ? 'y' : 'n';
        (void)::write(report[1], &received, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(path()).isWritable() || QFileInfo::exists(path()); }, 3000));
    QThread::msleep(50);
    const SingleInstance::Result result =
        SingleInstance(path()).forward(QStringLiteral("tessik://color/secret"), 2000);
    EXPECT_EQ(result.delivery, Delivery::failed);
    EXPECT_NE(result.problem.indexOf(QStringLiteral("another user")), -1) << result.problem.toStdString();
    char received = '?';
    EXPECT_EQ(::read(report[0], &received, 1), 1);
    EXPECT_EQ(received, 'n');
    ::close(report[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST_F(SingleInstanceTest, MessagesFromAnotherUserAreNotActedOn) {
    if (!canActAsAnotherUser()) GTEST_SKIP() << "needs root to connect as another user";
    SingleInstance running(path());
    ASSERT_TRUE(running.listen());
    // Opened up on purpose, so the peer check is what stands in the way.
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0777);
    ::chmod(QFile::encodeName(path()).constData(), 0777);
    QSignalSpy urls(&running, &SingleInstance::urlReceived);
    QSignalSpy reopens(&running, &SingleInstance::reopenRequested);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(otherUser) != 0 || ::setuid(otherUser) != 0) ::_exit(2);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const sockaddr_un address = addressOf(path());
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(3);
        const char message[] = "reopen\nurl tessik%3A%2F%2Fdock\n";
        (void)::send(fd, message, sizeof message - 1, MSG_NOSIGNAL);
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        const char answered = n > 0 ? 'y' : 'n';
        (void)::write(report[1], &answered, 1);
        ::_exit(0);
    }
    ::close(report[1]);
    int status = 0;
    ASSERT_TRUE(waitUntil([&] { return ::waitpid(child, &status, WNOHANG) == child; }, 5000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    char answered = '?';
    EXPECT_EQ(::read(report[0], &answered, 1), 1);
    EXPECT_EQ(answered, 'n');
    ::close(report[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(reopens.size(), 0);
    EXPECT_EQ(urls.size(), 0);
}

} // namespace
