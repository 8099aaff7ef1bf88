// Page snapshots through the tessik-snapshot helper, against local pages:
// an image of the page at its size, none for a page that never finishes,
// and a cancelled snapshot leaves no helper behind.

#include "Platform/PageSnapshotProcess.h"
#include "Platform/ProgramModule.h"
#include "support/ChildProcesses.h"
#include "support/Artifacts.h"
#include "support/LocalHTTPServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <gtest/gtest.h>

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
            ".corner{position:absolute;right:0;bottom:0;width:200px;height:200px;background:#d92e1e}</style></head>"
            "<body><div class=bar></div><div class=corner></div></body></html>");
    }};
};

TEST_F(PageSnapshotTest, ALoadedPageGivesItsImage) {
    PageSnapshotProcess snapshots(helper);
    std::optional<std::optional<QImage>> result;
    auto pending = snapshots.take(site.url("/page"), {}, [&](const std::optional<QImage>& image) { result = image; });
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
    const QUrl cases[] = {site.url("/never"), QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)),
                          QUrl(QStringLiteral("file:///etc/hostname"))};
    for (const QUrl& url : cases) {
        SCOPED_TRACE(url.toString().toStdString());
        std::optional<std::optional<QImage>> result;
        auto pending = snapshots.take(url, shortRace, [&](const std::optional<QImage>& image) { result = image; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
        EXPECT_FALSE(*result);
        EXPECT_EQ(snapshotHelpers(), 0);
    }
}

TEST_F(PageSnapshotTest, DroppingASnapshotEndsItsHelper) {
    PageSnapshotProcess snapshots(helper);
    bool answered = false;
    auto pending = snapshots.take(site.url("/never"), {}, [&](const std::optional<QImage>&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return site.requests.size() == 1; }, 60000));
    EXPECT_EQ(snapshotHelpers(), 1);
    pending.reset();
    EXPECT_EQ(snapshotHelpers(), 0);
    EXPECT_FALSE(waitUntil([&] { return answered; }, 200));
}

} // namespace
