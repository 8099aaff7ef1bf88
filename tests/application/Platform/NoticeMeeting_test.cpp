// Notices of later launches meeting at one place: the first launch claims
// it, later ones join its notice with the connections whose answers they
// wait for, and the notice hears when the running program took them all,
// or that it ended first.
#include "Platform/NoticeMeeting.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <cstring>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tessik {
namespace {

using NoticeMeeting::Outcome;
using tessik::testing::waitUntil;

// A launch's connection to the running program: the launch's end, and the
// program's, on which the test answers.
struct Link {
    int launch = -1;
    int program = -1;
    Link() {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) == 0) {
            launch = ends[0];
            program = ends[1];
        }
    }
    ~Link() {
        if (launch >= 0) ::close(launch);
        if (program >= 0) ::close(program);
    }
    void answer(const char* line) const { (void)::write(program, line, strlen(line)); }
    void end() {
        ::close(program);
        program = -1;
    }
};

// A later launch meeting at `path`, as another process would, while this
// thread turns the event loop the notice's gathering runs on.
Outcome joinFromThread(const QString& path, int awaited) {
    Outcome outcome = Outcome::alone;
    QThread* thread = QThread::create([&] {
        NoticeMeeting::Place place;
        outcome = NoticeMeeting::meet(path, awaited, place, 5000);
        if (place.listening >= 0) ::close(place.listening);
        if (place.lock >= 0) ::close(place.lock);
    });
    thread->start();
    while (!thread->wait(5))
        QCoreApplication::processEvents();
    delete thread;
    return outcome;
}

TEST(NoticeMeeting, LaterLaunchesJoinTheNoticeWhichGoesOnceEveryAnswerCame) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notice-link"));
    Link first, second, third;
    NoticeMeeting::Place place;
    ASSERT_EQ(NoticeMeeting::meet(path, first.launch, place), Outcome::claimed);
    NoticeMeeting::Gathering gathering(place, ::dup(first.launch));
    QSignalSpy changed(&gathering, &NoticeMeeting::Gathering::changed);
    QSignalSpy allTaken(&gathering, &NoticeMeeting::Gathering::allTaken);

    EXPECT_EQ(joinFromThread(path, second.launch), Outcome::joined);
    EXPECT_EQ(joinFromThread(path, third.launch), Outcome::joined);
    EXPECT_EQ(gathering.told(), 3);
    EXPECT_EQ(changed.size(), 2);

    // The program runs again and answers each in turn; the notice goes with the last.
    first.answer("ok\n");
    second.answer("ok\n");
    ASSERT_TRUE(waitUntil([&] { return gathering.awaitedForTesting() == 1; }));
    EXPECT_EQ(allTaken.size(), 0);
    third.answer("ok\n");
    ASSERT_TRUE(waitUntil([&] { return allTaken.size() == 1; }));
    EXPECT_EQ(gathering.lost(), 0);

    // Once it leaves, the next launch claims the place for a notice of its own.
    gathering.leave();
    NoticeMeeting::Place next;
    EXPECT_EQ(NoticeMeeting::meet(path, -1, next), Outcome::claimed);
    NoticeMeeting::Gathering nextNotice(next, -1);
}

TEST(NoticeMeeting, AnAnswerThatNeverComesIsToldAsLost) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notice-link"));
    Link first, second;
    NoticeMeeting::Place place;
    ASSERT_EQ(NoticeMeeting::meet(path, first.launch, place), Outcome::claimed);
    NoticeMeeting::Gathering gathering(place, ::dup(first.launch));
    QSignalSpy allTaken(&gathering, &NoticeMeeting::Gathering::allTaken);
    EXPECT_EQ(joinFromThread(path, second.launch), Outcome::joined);

    first.answer("ok\n");
    // The program ends before it took the second; a refusal counts the same.
    second.end();
    ASSERT_TRUE(waitUntil([&] { return gathering.awaitedForTesting() == 0; }));
    EXPECT_EQ(gathering.lost(), 1);
    EXPECT_EQ(allTaken.size(), 0);

    Link refused;
    EXPECT_EQ(joinFromThread(path, refused.launch), Outcome::joined);
    refused.answer("error unknown message\n");
    ASSERT_TRUE(waitUntil([&] { return gathering.lost() == 2; }));
    EXPECT_EQ(allTaken.size(), 0);
}

// A notice that waits for no answer (a link too long) only counts the
// launches that join it; a place that cannot be a socket leaves each
// launch to show its own.
TEST(NoticeMeeting, WithoutAnswersLaunchesAreCountedAndABadPlaceLeavesEachAlone) {
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("notice-long"));
    NoticeMeeting::Place place;
    ASSERT_EQ(NoticeMeeting::meet(path, -1, place), Outcome::claimed);
    NoticeMeeting::Gathering gathering(place, -1);
    QSignalSpy allTaken(&gathering, &NoticeMeeting::Gathering::allTaken);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(joinFromThread(path, -1), Outcome::joined);
    EXPECT_EQ(gathering.told(), 5);
    EXPECT_EQ(allTaken.size(), 0);

    NoticeMeeting::Place none;
    EXPECT_EQ(NoticeMeeting::meet(folder.filePath(QString(200, u'x')), -1, none), Outcome::alone);
    EXPECT_EQ(none.listening, -1);
}

} // namespace
} // namespace tessik
