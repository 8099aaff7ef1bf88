// Page snapshots through the tessik-snapshot helper, against local pages:
// an image of the page at its size, none for a page that never finishes,
// and a cancelled snapshot leaves no helper behind. Without an image the
// outcome says why, read from how the helper ended.

#include "Platform/PageSnapshotProcess.h"
#include "Platform/ProgramModule.h"
#include "support/Artifacts.h"
#include "support/ChildProcesses.h"
#include "support/LocalHTTPServer.h"
#include "support/ProcessTreeMemory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace tessik;
using tessik::testing::LocalHTTPServer;
using tessik::testing::waitUntil;

namespace {

int snapshotHelpers() {
    return tessik::testing::runningChildren(QStringLiteral("tessik-snapshot"));
}

class PageSnapshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"));
        if (!QFile::exists(helper)) GTEST_SKIP() << "built without Qt WebEngine";
        // The web engine's sandbox cannot start as root, which CI runs as;
        // only the tests turn it off.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    QString helper;
    LocalHTTPServer site{[](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path == "/never") return QByteArray(); // the load never finishes
        return LocalHTTPServer::response(
            200, "OK",
            "<!doctype html><html><head><style>html,body{margin:0;height:100%;background:#1e6fd9}"
            ".bar{position:absolute;left:0;top:0;width:1280px;height:100px;background:#f2a900}"
            ".corner{position:absolute;right:0;bottom:0;width:200px;height:200px;background:#d92e1e}</"
            "style></head>"
            "<body><div class=bar></div><div class=corner></div></body></html>");
    }};
};

TEST_F(PageSnapshotTest, ALoadedPageGivesItsImage) {
    PageSnapshotProcess snapshots(helper);
    std::optional<std::optional<QImage>> result;
    auto pending = snapshots.take(site.url("/page"), {},
                                  [&](const PageSnapshot::Outcome& outcome) { result = outcome.image; });
    EXPECT_FALSE(result);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    ASSERT_TRUE(*result) << "no image";
    const QImage image = **result;
    image.save(tessik::testing::artifactPath(QStringLiteral("page-snapshot.png")));
    EXPECT_EQ(image.size(), QSize(1280, 800));
    // The page as drawn: the bar across the top, the page, the corner box.
    EXPECT_EQ(image.pixelColor(640, 50), QColor(0xf2a900));
    EXPECT_EQ(image.pixelColor(640, 400), QColor(0x1e6fd9));
    EXPECT_EQ(image.pixelColor(1279, 799), QColor(0xd92e1e));
    EXPECT_EQ(snapshotHelpers(), 0);
}

// The helper proves its route within the page's own navigation, so the
// page is drawn by the one renderer the engine starts: the helper's tree
// holds the helper, the engine's two zygotes and that renderer, and no
// other process at any time of the snapshot.
TEST_F(PageSnapshotTest, ThePageIsDrawnByTheOnlyRenderer) {
    PageSnapshotProcess snapshots(helper);
    std::optional<PageSnapshot::Outcome> result;
    auto pending = snapshots.take(site.url("/page"), {}, [&](const PageSnapshot::Outcome& o) { result = o; });
    qint64 pid = 0;
    ASSERT_TRUE(waitUntil(
        [&] {
            return (pid = tessik::testing::childRunning(QStringLiteral("tessik-snapshot"))) != 0 || result;
        },
        60000));
    ASSERT_NE(pid, 0) << "the helper ended before it was seen";
    tessik::testing::TreePeakSampler tree(pid);
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    ASSERT_TRUE(result->image) << "no image";
    EXPECT_LE(tree.processes().size(), 4);
}

TEST_F(PageSnapshotTest, NoImageWithoutAFinishedPage) {
    PageSnapshotProcess snapshots(helper);
    PageSnapshot::Options shortRace;
    shortRace.raceMilliseconds = 1500;
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    using Failure = PageSnapshot::Failure;
    const struct {
        QUrl url;
        Failure failure;
    } cases[] = {{site.url("/never"), Failure::timedOut},
                 {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), Failure::pageDidNotLoad},
                 {QUrl(QStringLiteral("file:///etc/hostname")), Failure::unknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        std::optional<PageSnapshot::Outcome> result;
        auto pending =
            snapshots.take(c.url, shortRace, [&](const PageSnapshot::Outcome& outcome) { result = outcome; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
        EXPECT_FALSE(result->image);
        EXPECT_EQ(result->failure, c.failure);
        EXPECT_EQ(snapshotHelpers(), 0);
    }
}

TEST_F(PageSnapshotTest, DroppingASnapshotEndsItsHelper) {
    PageSnapshotProcess snapshots(helper);
    bool answered = false;
    auto pending =
        snapshots.take(site.url("/never"), {}, [&](const PageSnapshot::Outcome&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return site.requests.size() == 1; }, 60000));
    EXPECT_EQ(snapshotHelpers(), 1);
    pending.reset();
    EXPECT_EQ(snapshotHelpers(), 0);
    EXPECT_FALSE(waitUntil([&] { return answered; }, 200));
}

// The helper itself, kept from starting: the outcome names the cause. As
// root the engine's sandbox cannot start, and the helper never turns it off.
TEST_F(PageSnapshotTest, AnEngineThatCannotStartIsNamed) {
    struct Case {
        const char* name;
        const char* value; // nullptr: unset
        PageSnapshot::Failure failure;
    };
    std::vector<Case> cases = {{"QTWEBENGINEPROCESS_PATH", "/nonexistent/QtWebEngineProcess",
                                PageSnapshot::Failure::engineDidNotStart}};
    if (::geteuid() == 0)
        cases.push_back({"QTWEBENGINE_DISABLE_SANDBOX", nullptr, PageSnapshot::Failure::sandboxAsRoot});
    PageSnapshotProcess snapshots(helper);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = qgetenv(c.name);
        const bool wasSet = qEnvironmentVariableIsSet(c.name);
        if (c.value)
            qputenv(c.name, c.value);
        else
            qunsetenv(c.name);
        std::optional<PageSnapshot::Outcome> result;
        auto pending =
            snapshots.take(site.url("/page"), {}, [&](const PageSnapshot::Outcome& o) { result = o; });
        const bool answered = waitUntil([&] { return result.has_value(); }, 60000);
        if (wasSet)
            qputenv(c.name, before);
        else
            qunsetenv(c.name);
        ASSERT_TRUE(answered);
        EXPECT_FALSE(result->image);
        EXPECT_EQ(result->failure, c.failure);
        EXPECT_TRUE(site.requests.isEmpty()) << "the page was asked for";
    }
}

// How the program reads a helper's end, with stand-ins for the helper.
TEST(PageSnapshotProcessTest, TheHelpersEndGivesTheReason) {
    using Failure = PageSnapshot::Failure;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto standIn = [&](const QString& name, const QByteArray& body, bool executable = true) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // It reads the request first, as the helper does.
        file.write("#!/bin/sh\ncat >/dev/null\n" + body + "\n");
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    const struct {
        QString helper;
        Failure failure;
    } cases[] = {
        {standIn("sandbox", "exit 3"), Failure::sandboxAsRoot},
        {standIn("engine", "exit 4"), Failure::engineDidNotStart},
        {standIn("load", "exit 5"), Failure::pageDidNotLoad},
        {standIn("late", "exit 6"), Failure::timedOut},
        {standIn("renderer", "exit 7"), Failure::crashed},
        {standIn("unguarded", "exit 8"), Failure::unguarded},
        {standIn("signal", "kill -SEGV $$"), Failure::crashed},
        {standIn("bare", "exit 1"), Failure::unknown},
        {standIn("malformed", "exit 2"), Failure::unknown},
        {standIn("other", "exit 42"), Failure::unknown},
        {standIn("nothing", "exit 0"), Failure::unknown},
        {standIn("garbage", "echo 'not a picture'; exit 0"), Failure::unknown},
        {standIn("plain-file", "exit 0", false), Failure::notInstalled},
        {dir.filePath(QStringLiteral("missing")), Failure::notInstalled},
        {QString(), Failure::notInstalled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.helper.toStdString());
        PageSnapshotProcess snapshots(c.helper);
        std::optional<PageSnapshot::Outcome> result;
        auto pending = snapshots.take(QUrl(QStringLiteral("https://example.com/")), {},
                                      [&](const PageSnapshot::Outcome& o) { result = o; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30000));
        EXPECT_FALSE(result->image);
        EXPECT_EQ(result->failure, c.failure);
    }
}

} // namespace
