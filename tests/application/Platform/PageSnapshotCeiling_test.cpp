// The memory ceiling on the tessik-snapshot helper's whole process tree,
// against hostile local servers: over https, where the helper's proxy only
// relays encrypted bytes, sheets that inflate to hundreds of MiB, and a page
// whose script fills gigabytes, are ended once the tree passes the ceiling,
// with their own outcome and nothing of the helper left; a page over https
// with small compressed sheets is still drawn. The https server's
// certificate comes from an authority made for the test and trusted only in
// the NSS store of a home folder of its own, which the helper runs with.
// Figures are each process's peak memory as the test reads it from /proc;
// the tests wait on the pages' reports and the snapshots' ends, never on a
// fixed time.

#include "Platform/PageSnapshotProcess.h"
#include "support/Artifacts.h"
#include "support/ChildProcesses.h"
#include "support/LocalHTTPServer.h"
#include "support/ProcessTreeMemory.h"
#include "support/TLSFront.h"
#include "support/TestCertificates.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

using namespace tessik;
using tessik::testing::LocalHTTPServer;
using tessik::testing::waitUntil;

namespace {

QByteArray answer(const QByteArray& head, const QByteArray& body) {
    return "HTTP/1.1 200 OK\r\n" + head + "Content-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n\r\n" + body;
}

// `rule`, then `spaces` spaces, gzipped by gzip without holding them.
QByteArray gzippedSheet(const QByteArray& rule, qint64 spaces) {
    QProcess process;
    process.start(
        QStringLiteral("sh"),
        {QStringLiteral("-c"),
         QStringLiteral("{ cat; head -c %1 /dev/zero | tr '\\000' ' '; } | gzip -9 -c").arg(spaces)});
    EXPECT_TRUE(process.waitForStarted());
    process.write(rule);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return process.readAllStandardOutput();
}

constexpr qint64 KiB = 1024;
constexpr qint64 MiB = 1024 * KiB;

class PageSnapshotCeilingTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"));
        if (!QFile::exists(helper)) GTEST_SKIP() << "built without Qt WebEngine";
        // The web engine's sandbox cannot start as root, which CI runs as;
        // only the tests turn it off.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        // The program's own bounds.
        options.idleMilliseconds = 10000;
        options.maximumSheetBytes = 2 * MiB;
        options.maximumPageBytes = 5 * MiB;
    }

    // The helper runs with a home folder whose NSS store trusts the test's
    // authority; empty, or why that cannot be.
    QString trustTestAuthority() {
        certificates.emplace();
        if (!certificates->error().isEmpty()) return certificates->error();
        homeBefore = qgetenv("HOME");
        qputenv("HOME", certificates->home().toLocal8Bit());
        homeSet = true;
        return {};
    }
    void TearDown() override {
        if (homeSet) qputenv("HOME", homeBefore);
    }

    // What a snapshot of `url` came to, and the peak memory of the helper's
    // tree while it ran. Expects nothing of the helper to be left running.
    struct Ended {
        PageSnapshot::Outcome outcome;
        qint64 peakKiB = 0;
    };
    Ended snapshot(const QUrl& url) {
        PageSnapshotProcess snapshots(helper);
        std::optional<PageSnapshot::Outcome> result;
        auto pending = snapshots.take(url, options, [&](const PageSnapshot::Outcome& o) { result = o; });
        qint64 root = 0;
        EXPECT_TRUE(waitUntil(
            [&] {
                return (root = tessik::testing::childRunning(QStringLiteral("tessik-snapshot"))) != 0 ||
                       result.has_value();
            },
            30000));
        std::unique_ptr<tessik::testing::TreePeakSampler> sampler;
        if (root) sampler = std::make_unique<tessik::testing::TreePeakSampler>(root);
        // The program ends the helper itself past its own deadline.
        const int deadline =
            options.raceMilliseconds + options.settleMilliseconds + PageSnapshotProcess::graceMilliseconds;
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, deadline + 30000))
            << "the snapshot did not end";
        Ended ended{result.value_or(PageSnapshot::Outcome::failed(PageSnapshot::Failure::unknown)),
                    sampler ? sampler->peakKiB() : 0};
        if (sampler) {
            const QList<qint64> tree = sampler->processes();
            sampler.reset();
            // Every process the helper had, and any left in its group, ends.
            const auto nothingLeft = [&] {
                return std::none_of(tree.begin(), tree.end(), tessik::testing::running) &&
                       tessik::testing::runningInGroup(root).isEmpty();
            };
            EXPECT_TRUE(waitUntil(nothingLeft, 30000))
                << "left running: " << tessik::testing::runningInGroup(root).size()
                << " in the helper's group";
        }
        std::printf("%s: peak memory of the helper's processes %lld MiB\n", url.toEncoded().constData(),
                    static_cast<long long>(ended.peakKiB / KiB));
        return ended;
    }

    // Each process's peak, summed: the ceiling, what the tree took between
    // two looks, and what the engine's processes share and so count more
    // than once.
    static void expectNoMoreThanTheCeiling(const Ended& ended) {
        EXPECT_LT(ended.peakKiB * KiB, 1536 * MiB) << ended.peakKiB << " KiB";
    }
    static void expectEndedByTheCeiling(const Ended& ended) {
        EXPECT_FALSE(ended.outcome.image);
        EXPECT_EQ(ended.outcome.failure, PageSnapshot::Failure::tooMuchMemory);
        expectNoMoreThanTheCeiling(ended);
        // The page grew far past a plain page's (about 330 MiB here) while
        // the test looked; what it took in the last moments before its end
        // may be missed, so the figure is held only to half the ceiling.
        EXPECT_GT(ended.peakKiB * KiB, PageSnapshotProcess::memoryCeilingBytes / 2)
            << ended.peakKiB << " KiB";
    }

    QString helper;
    PageSnapshot::Options options;
    std::optional<tessik::testing::TestCertificates> certificates;
    QByteArray homeBefore;
    bool homeSet = false;
};

// Over https the proxy relays the tunnel unread, so three sheets of about
// 300 KB that inflate to 300 MiB each reach the engine whole (unbounded, the
// helper's processes took 1.8 GB); the ceiling ends them. The sheets inflate
// at the pace of a core, so on a machine busy with other work the page may
// run out of time first: then the tree has stayed under the ceiling too,
// which is what the ceiling is for. The page is given a long race so that
// the ceiling is what usually ends it. The server saw each sheet asked for
// through the encrypted connection.
TEST_F(PageSnapshotCeilingTest, SheetsInflatingOverHttpsEndAtTheCeiling) {
    if (const QString why = trustTestAuthority(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QByteArray bomb = gzippedSheet("html{background:#d92e1e}", 300 * MiB);
    ASSERT_GT(bomb.size(), 100000);
    ASSERT_LT(bomb.size(), MiB);
    LocalHTTPServer site([&](const QByteArray& request) {
        if (LocalHTTPServer::path(request).endsWith(".css"))
            return answer("Content-Type: text/css\r\nContent-Encoding: gzip\r\n", bomb);
        return answer("Content-Type: text/html\r\n",
                      "<!doctype html><html><head><link rel=stylesheet href=/one.css>"
                      "<link rel=stylesheet href=/two.css><link rel=stylesheet href=/three.css></head>"
                      "<body></body></html>");
    });
    tessik::testing::TLSFront front(certificates->server(), site.port());
    ASSERT_TRUE(front.isListening());
    options.raceMilliseconds = 45000;
    const Ended ended = snapshot(front.url(QStringLiteral("/")));
    if (ended.outcome.failure == PageSnapshot::Failure::timedOut) {
        EXPECT_FALSE(ended.outcome.image);
        expectNoMoreThanTheCeiling(ended);
    } else {
        expectEndedByTheCeiling(ended);
    }
    QList<QByteArray> asked;
    for (const QByteArray& request : site.requests)
        asked << LocalHTTPServer::path(request);
    for (const char* sheet : {"/one.css", "/two.css", "/three.css"})
        EXPECT_TRUE(asked.contains(sheet)) << sheet;
}

// A page whose script fills 3 GiB in 64 MiB pieces before the page has
// loaded, telling its server each quarter GiB (a synchronous request, so the
// server has heard it before the script goes on): it is ended at the
// ceiling, long before the end. (Unbounded, the tree took 3.4 GB.)
TEST_F(PageSnapshotCeilingTest, AScriptFillingGigabytesEndsAtTheCeiling) {
    LocalHTTPServer site([](const QByteArray& request) {
        if (LocalHTTPServer::path(request).startsWith("/outcome/"))
            return LocalHTTPServer::response(204, "No Content", {});
        return answer("Content-Type: text/html\r\n",
                      "<!doctype html><html><body><script>\n"
                      "function report(what) {\n"
                      "  const request = new XMLHttpRequest();\n"
                      "  request.open('GET', '/outcome/filled-' + what, false);\n"
                      "  request.send();\n"
                      "}\n"
                      "const kept = [];\n"
                      "for (let mib = 64; mib <= 3072; mib += 64) {\n"
                      "  const piece = new Uint8Array(64 * 1024 * 1024);\n"
                      "  piece.fill(mib & 255 | 1);\n"
                      "  kept.push(piece);\n"
                      "  if (mib % 256 == 0) report(mib);\n"
                      "}\n"
                      "report('all');\n"
                      "</script></body></html>");
    });
    // The ceiling, not the page's time, is what ends it: on a busy machine
    // filling a gigabyte can take longer than a page's usual 15 s.
    options.raceMilliseconds = 45000;
    expectEndedByTheCeiling(snapshot(site.url(QStringLiteral("/"))));
    const QSet<QByteArray> reports = tessik::testing::outcomes(site);
    EXPECT_TRUE(reports.contains("filled-256")) << "the script did not run";
    EXPECT_FALSE(reports.contains("filled-2048"));
    EXPECT_FALSE(reports.contains("filled-all"));
}

// A page over https with small compressed sheets is drawn and coloured by
// them: the test's authority is trusted, and the ceiling leaves such a page alone.
TEST_F(PageSnapshotCeilingTest, APageOverHttpsWithSmallCompressedSheetsIsDrawn) {
    if (const QString why = trustTestAuthority(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
    const QByteArray sheet =
        gzippedSheet("html,body{margin:0;background:#1e6fd9}#top{height:100px;background:#f2a900}", 20000);
    LocalHTTPServer site([&](const QByteArray& request) {
        if (LocalHTTPServer::path(request) == "/page.css")
            return answer("Content-Type: text/css\r\nContent-Encoding: gzip\r\n", sheet);
        return answer("Content-Type: text/html\r\n",
                      "<!doctype html><html><head><link rel=stylesheet href=/page.css>"
                      "</head><body><div id=top></div></body></html>");
    });
    tessik::testing::TLSFront front(certificates->server(), site.port());
    ASSERT_TRUE(front.isListening());
    const Ended ended = snapshot(front.url(QStringLiteral("/")));
    ASSERT_TRUE(ended.outcome.image) << "no image: failure " << int(ended.outcome.failure);
    const QImage image = *ended.outcome.image;
    image.save(tessik::testing::artifactPath(QStringLiteral("snapshot-https-compressed-sheet.png")));
    EXPECT_EQ(image.pixelColor(640, 50), QColor(0xf2a900));
    EXPECT_EQ(image.pixelColor(640, 400), QColor(0x1e6fd9));
    EXPECT_LT(ended.peakKiB * KiB, PageSnapshotProcess::memoryCeilingBytes);
}

// Every end of a snapshot takes the helper's processes with it, not only
// the ceiling's: a stand-in helper that leaves a child running, dropped
// while it waits, is gone with that child.
TEST(PageSnapshotProcessTest, DroppingASnapshotEndsTheHelpersChildrenToo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString standIn = dir.filePath(QStringLiteral("helper"));
    const QString pidFile = dir.filePath(QStringLiteral("child"));
    QFile file(standIn);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\ncat >/dev/null\nsleep 1000 &\necho $! >" + pidFile.toLocal8Bit() + ".tmp\nmv " +
               pidFile.toLocal8Bit() + ".tmp " + pidFile.toLocal8Bit() + "\nwait\n");
    file.close();
    file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    PageSnapshotProcess snapshots(standIn);
    bool completed = false;
    auto pending = snapshots.take(QUrl(QStringLiteral("https://example.com/")), {},
                                  [&](const PageSnapshot::Outcome&) { completed = true; });
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(pidFile); }, 30000));
    QFile written(pidFile);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const qint64 child = written.readAll().trimmed().toLongLong();
    ASSERT_GT(child, 0);
    ASSERT_TRUE(tessik::testing::running(child));
    pending.reset();
    EXPECT_TRUE(waitUntil([&] { return !tessik::testing::running(child); }, 30000))
        << "the helper's child runs on";
    EXPECT_FALSE(completed);
}

} // namespace
