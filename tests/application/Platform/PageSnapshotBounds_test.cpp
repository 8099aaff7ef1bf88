// How much a page can make the tessik-snapshot helper read, against hostile
// local servers: a response is held to the bound of its kind as the web
// engine will have it, after any content coding is undone, so sheets that
// inflate to hundreds of MiB leave the helper's memory near a plain page's;
// small compressed sheets still colour the page; neither a "101" the
// request never asked for, nor endless interim heads, nor a second
// Content-Type takes a response past its bound or its idle time; and no
// head that a lenient reader takes one way and the engine another does. Pages
// report what they saw to their own server, and the tests wait on those
// reports, never on a fixed time.

#include "Platform/PageSnapshotProcess.h"
#include "support/Artifacts.h"
#include "support/ChildProcesses.h"
#include "support/LocalHTTPServer.h"
#include "support/ProcessTreeMemory.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

using namespace tessik;
using tessik::testing::childRunning;
using tessik::testing::LocalHTTPServer;
using tessik::testing::peakMemoryOfTree;
using tessik::testing::waitUntil;

namespace {

// `command`'s output, run by the shell with `input` on its standard input.
QByteArray shell(const QString& command, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    EXPECT_TRUE(process.waitForStarted());
    process.write(input);
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(120000));
    return process.readAllStandardOutput();
}

QByteArray gzipped(const QByteArray& body) {
    return shell(QStringLiteral("gzip -c"), body);
}

// `rule` and then `spaces` spaces, as gzip writes them, made without holding them.
QByteArray gzippedSheet(const QByteArray& rule, qint64 spaces) {
    return shell(QStringLiteral("{ cat; head -c %1 /dev/zero | tr '\\000' ' '; } | gzip -9 -c").arg(spaces),
                 rule);
}

QByteArray answer(const QByteArray& head, const QByteArray& body, bool withLength = true) {
    return "HTTP/1.1 200 OK\r\n" + head +
           (withLength ? "Content-Length: " + QByteArray::number(body.size()) + "\r\n" : QByteArray()) +
           "Connection: close\r\n\r\n" + body;
}

// `body` in chunks of 1000 bytes.
QByteArray chunked(const QByteArray& body) {
    QByteArray out;
    for (qsizetype at = 0; at < body.size(); at += 1000) {
        const QByteArray piece = body.mid(at, 1000);
        out += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Kept, so that no report is dropped before it is sent, whether or not the body is there yet.
const QByteArray reporting = "const reports = [];\n"
                             "function report(name) { const i = new Image(); i.src = '/outcome/' + name; "
                             "reports.push(i); }\n";

class PageSnapshotBoundsTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"));
        if (!QFile::exists(helper)) GTEST_SKIP() << "built without Qt WebEngine";
        // The web engine's sandbox cannot start as root, which CI runs as;
        // only the tests turn it off.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }

    // A snapshot of `url` under way in its own helper process.
    struct Run {
        Run(const QString& helper, const QUrl& url, const PageSnapshot::Options& options)
            : snapshots(helper) {
            pending = snapshots.take(url, options, [this](const PageSnapshot::Outcome& o) { result = o; });
        }
        bool ended() {
            return waitUntil([this] { return result.has_value(); }, 90000);
        }

        PageSnapshotProcess snapshots;
        std::optional<PageSnapshot::Outcome> result;
        std::unique_ptr<PageSnapshot::Pending> pending;
    };

    // The peak memory of the helper's processes once `page`'s sheets have all
    // loaded or failed, each reporting `<name>-load` or `<name>-error`.
    qint64 peakWhileLoading(LocalHTTPServer& site, const QList<QByteArray>& sheets) {
        // The program's own bounds.
        PageSnapshot::Options options;
        options.idleMilliseconds = 10000;
        options.maximumSheetBytes = 2 * 1024 * 1024;
        options.maximumPageBytes = 5 * 1024 * 1024;
        // The helper stays while it is measured; the test ends it.
        options.settleMilliseconds = 60000;
        Run run(helper, site.url("/"), options);
        EXPECT_TRUE(waitUntil(
            [&] {
                return std::all_of(sheets.begin(), sheets.end(),
                                   [&](const QByteArray& s) { return !outcomeOf(site, s).isEmpty(); });
            },
            90000));
        const qint64 pid = childRunning(QStringLiteral("tessik-snapshot"));
        EXPECT_NE(pid, 0) << "the helper ended early";
        const qint64 peak = pid ? peakMemoryOfTree(pid) : 0;
        EXPECT_FALSE(run.result) << "the helper ended before it was measured";
        return peak;
    }
    // peakWhileLoading, then each sheet's outcome is the one `expected` gives for its name.
    qint64 peakWhileLoading(LocalHTTPServer& site, const QList<QByteArray>& sheets,
                            const std::function<const char*(const QByteArray&)>& expected) {
        const qint64 peak = peakWhileLoading(site, sheets);
        for (const QByteArray& name : sheets)
            EXPECT_EQ(outcomeOf(site, name), expected(name)) << name.toStdString();
        return peak;
    }

    QString helper;
};

// Sheets of about 300 KB each that inflate to 300 MiB: the helper's
// processes stay near what the same page with plain sheets takes, as each is
// ended once it passes the sheet bound inflated.
TEST_F(PageSnapshotBoundsTest, SheetsThatInflateFarKeepTheHelpersMemoryNearAPlainPages) {
    const QByteArray bomb = gzippedSheet("html{background:#d92e1e}", 300LL * 1024 * 1024);
    ASSERT_GT(bomb.size(), 100000);
    ASSERT_LT(bomb.size(), 1024 * 1024);
    const QByteArray plainSheet = "html{background:#1e6fd9}" + QByteArray(1024 * 1024, ' ');
    const QList<QByteArray> sheets = {"one", "two", "three"};
    QByteArray links;
    for (const QByteArray& name : sheets)
        links += "<link rel=stylesheet href=/" + name + ".css onload=\"report('" + name +
                 "-load')\" onerror=\"report('" + name + "-error')\">";
    const QByteArray page = "<!doctype html><html><head><script>" + reporting + "</script>" + links +
                            "</head><body></body></html>";
    const auto siteServing = [&](bool hostile) {
        return std::make_unique<LocalHTTPServer>([&, hostile](const QByteArray& request) {
            const QByteArray path = LocalHTTPServer::path(request);
            if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
            if (path.endsWith(".css"))
                return hostile ? answer("Content-Type: text/css\r\nContent-Encoding: gzip\r\n", bomb)
                               : answer("Content-Type: text/css\r\n", plainSheet);
            return answer("Content-Type: text/html\r\n", page);
        });
    };

    auto plainSite = siteServing(false);
    const qint64 plain = peakWhileLoading(*plainSite, sheets, [](const QByteArray&) { return "load"; });

    auto hostileSite = siteServing(true);
    const qint64 hostile = peakWhileLoading(*hostileSite, sheets, [](const QByteArray&) { return "error"; });

    std::printf("peak memory of the helper's processes: plain page %lld KiB, inflating sheets %lld KiB\n",
                static_cast<long long>(plain), static_cast<long long>(hostile));
    ASSERT_GT(plain, 0);
    // Unbounded, the engine's processes took well over the 900 MiB the sheets inflate to.
    EXPECT_LT(hostile, plain + 300 * 1024) << "plain " << plain << " KiB, inflating " << hostile << " KiB";
}

// Nine spellings of a head that a lenient reader takes one way and the
// engine another, each hiding a sheet that inflates to 100 MiB from such a
// reader, from a server that keeps its connections as most do: a folded
// coding, a coding after a bare carriage return, odd interim heads before
// the compressed answer (two spaces, a reason against the status, a signed
// status, junk before the status line, one or two empty lines before it),
// and a second answer on a kept connection. None of the compressed sheets
// reaches the engine, whose processes stay near what the same page with
// plain sheets takes; the sheet answered first on the kept connection loads.
TEST_F(PageSnapshotBoundsTest, SheetsBehindHeadsReadTwoWaysKeepTheHelpersMemoryNearAPlainPages) {
    const QByteArray bomb = gzippedSheet("html{background:#d92e1e}", 100LL * 1024 * 1024);
    const QByteArray length = "Content-Length: " + QByteArray::number(bomb.size()) + "\r\n";
    const QByteArray compressed =
        "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Encoding: gzip\r\n" + length + "\r\n" + bomb;
    const QList<std::pair<QByteArray, QByteArray>> spellings = {
        {"folded", "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Encoding:\r\n gzip\r\n" + length +
                       "\r\n" + bomb},
        {"barecr", "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nX-A: a\rContent-Encoding: gzip\r\n" +
                       length + "\r\n" + bomb},
        {"twospaces", "HTTP/1.1  100 Continue\r\n\r\n" + compressed},
        {"gluedreason", "HTTP/1.1 100Continue\r\n\r\n" + compressed},
        {"signed", "HTTP/1.1 +100 Continue\r\n\r\n" + compressed},
        {"junk", "xx" + compressed},
        {"emptyline", "\r\n" + compressed},
        {"twoemptylines", "\r\n\r\n" + compressed},
        {"kept", "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 4\r\n\r\na{} " + compressed},
    };
    QList<QByteArray> sheets;
    QByteArray links;
    for (const auto& [name, answer] : spellings) {
        sheets << name;
        links += "<link rel=stylesheet href=/" + name + ".css onload=\"report('" + name +
                 "-load')\" onerror=\"report('" + name + "-error')\">";
    }
    const QByteArray page = "<!doctype html><html><head><script>" + reporting + "</script>" + links +
                            "</head><body></body></html>";
    const QByteArray plainSheet = "html{background:#1e6fd9}" + QByteArray(100 * 1024, ' ');
    const auto siteServing = [&](bool hostile) {
        auto site = std::make_unique<LocalHTTPServer>([&, hostile](const QByteArray& request) -> QByteArray {
            const QByteArray path = LocalHTTPServer::path(request);
            if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
            for (const auto& [name, answer] : spellings)
                if (path == '/' + name + ".css")
                    return hostile ? answer
                                   : "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
                                         QByteArray::number(plainSheet.size()) + "\r\n\r\n" + plainSheet;
            return "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                   QByteArray::number(page.size()) + "\r\n\r\n" + page;
        });
        site->keepsConnections = true;
        return site;
    };

    auto plainSite = siteServing(false);
    const qint64 plain = peakWhileLoading(*plainSite, sheets, [](const QByteArray&) { return "load"; });

    auto hostileSite = siteServing(true);
    const qint64 hostile = peakWhileLoading(
        *hostileSite, sheets, [](const QByteArray& name) { return name == "kept" ? "load" : "error"; });
    // Each request came on a connection of its own.
    QList<int> connections = hostileSite->connectionOf;
    std::sort(connections.begin(), connections.end());
    EXPECT_EQ(std::adjacent_find(connections.begin(), connections.end()), connections.end());

    std::printf(
        "peak memory of the helper's processes: plain page %lld KiB, sheets behind odd heads %lld KiB\n",
        static_cast<long long>(plain), static_cast<long long>(hostile));
    ASSERT_GT(plain, 0);
    // Read as the engine reads them, the eight compressed sheets inflate to 800 MiB.
    EXPECT_LT(hostile, plain + 300 * 1024) << "plain " << plain << " KiB, odd heads " << hostile << " KiB";
}

// Small sheets sent compressed although the proxy asked for none, one
// gzipped, one gzipped in chunks, one deflated, still colour the page.
TEST_F(PageSnapshotBoundsTest, SmallCompressedSheetsStillColourThePage) {
    const QByteArray zlib = qCompress("#second{height:100px;background:#d92e1e}").mid(4);
    LocalHTTPServer site([&](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path == "/page.css")
            return answer("Content-Type: text/css\r\nContent-Encoding: gzip\r\n",
                          gzipped("html,body{margin:0;background:#1e6fd9}"));
        if (path == "/first.css")
            return answer(
                "Content-Type: text/css\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
                chunked(gzipped("#first{height:100px;background:#f2a900}" + QByteArray(20000, ' '))), false);
        if (path == "/second.css")
            return answer("Content-Type: text/css\r\nContent-Encoding: deflate\r\n", zlib);
        return answer("Content-Type: text/html\r\n",
                      "<!doctype html><html><head><link rel=stylesheet href=/page.css>"
                      "<link rel=stylesheet href=/first.css><link rel=stylesheet href=/second.css></head>"
                      "<body><div id=first></div><div id=second></div></body></html>");
    });
    PageSnapshot::Options options;
    options.maximumSheetBytes = 2 * 1024 * 1024;
    options.maximumPageBytes = 5 * 1024 * 1024;
    Run run(helper, site.url("/"), options);
    ASSERT_TRUE(run.ended());
    ASSERT_TRUE(run.result->image) << "no image";
    const QImage image = *run.result->image;
    image.save(tessik::testing::artifactPath(QStringLiteral("snapshot-compressed-sheets.png")));
    EXPECT_EQ(image.pixelColor(640, 50), QColor(0xf2a900));
    EXPECT_EQ(image.pixelColor(640, 150), QColor(0xd92e1e));
    EXPECT_EQ(image.pixelColor(640, 400), QColor(0x1e6fd9));
    // Every request asked for its answer uncompressed.
    ASSERT_GE(site.requests.size(), 4);
    for (const QByteArray& request : site.requests) {
        EXPECT_TRUE(request.contains("\r\nAccept-Encoding: identity\r\n")) << request.toStdString();
        EXPECT_FALSE(request.contains("gzip")) << request.toStdString();
    }
}

// Responses that look past their bound: an unasked "101" before a large
// sheet, a flood of interim heads, a second Content-Type, a head ended by
// bare line feeds before a compressed body, a compressed body in chunks, a
// coding the proxy cannot count; and a server that sends "100 Continue" for
// ever, which is closed after the idle time. Small answers behind an
// interim head still come through.
TEST_F(PageSnapshotBoundsTest, InterimHeadsAndOddHeadsKeepTheBounds) {
    // A "100 Continue" every 100 ms, never anything else.
    QTcpServer continuing;
    ASSERT_TRUE(continuing.listen(QHostAddress::LocalHost, 0));
    bool continuingClosed = false;
    QObject::connect(&continuing, &QTcpServer::newConnection, &continuing, [&] {
        while (QTcpSocket* socket = continuing.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [&] { continuingClosed = true; });
            auto* tick = new QTimer(socket);
            QObject::connect(tick, &QTimer::timeout, socket,
                             [socket] { socket->write("HTTP/1.1 100 Continue\r\n\r\n"); });
            tick->start(100);
        }
    });
    const QByteArray css = "a{color:red}" + QByteArray(4988, ' '); // 5000 bytes
    const QByteArray bigCSS = "a{color:red}" + QByteArray(20 * 1024 * 1024, ' ');
    const QByteArray mid = QByteArray(20000, 'a'); // over the sheet bound only
    QByteArray flood;
    for (int i = 0; i < 3000; ++i)
        flood += "HTTP/1.1 100 Continue\r\n\r\n";
    LocalHTTPServer site([&](const QByteArray& request) -> QByteArray {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
        if (path == "/switch-big.css")
            return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: anything\r\n\r\n" +
                   answer("Content-Type: text/css\r\n", bigCSS, false);
        if (path == "/switch-small.css")
            return "HTTP/1.1 101 Switching Protocols\r\n\r\nHTTP/1.1 100 Continue\r\n\r\n" +
                   answer("Content-Type: text/css\r\n", css);
        if (path == "/flood") return flood + answer("Content-Type: text/plain\r\n", "ok");
        if (path == "/html-then-css")
            return answer("Content-Type: text/html\r\nContent-Type: text/css\r\n", mid, false);
        if (path == "/css-then-html")
            return answer("Content-Type: text/css\r\nContent-Type: text/html\r\n", mid, false);
        if (path == "/bare-lines")
            return "HTTP/1.1 200 OK\nContent-Type: text/css\nContent-Encoding: gzip\nConnection: close\n\n" +
                   gzipped(mid);
        if (path == "/chunked-gzip")
            return answer(
                "Content-Type: text/css\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n",
                chunked(gzipped(mid)), false);
        if (path == "/gzip-twice")
            return answer("Content-Type: text/css\r\nContent-Encoding: gzip\r\nContent-Encoding: gzip\r\n",
                          gzipped(gzipped(mid)));
        if (path == "/brotli") return answer("Content-Type: text/css\r\nContent-Encoding: br\r\n", css);
        if (path == "/gzip-small")
            return answer("Content-Type: text/css\r\nContent-Encoding: gzip\r\n", gzipped(css));
        const QByteArray continuingBase = "http://127.0.0.1:" + QByteArray::number(continuing.serverPort());
        return answer("Content-Type: text/html\r\n",
                      "<!doctype html><body><script>" + reporting +
                          "for (const path of ['/switch-big.css', '/switch-small.css', "
                          "'/flood', '/html-then-css', '/css-then-html', "
                          "'/bare-lines', '/chunked-gzip', '/gzip-twice', '/brotli', "
                          "'/gzip-small', '" +
                          continuingBase +
                          "/continuing'])\n"
                          "  fetch(path).then((r) => r.text()).then("
                          "(t) => report(path.split('/').pop() + '-' + t.length), "
                          "() => report(path.split('/').pop() + '-failed'));\n"
                          "</script>");
    });
    PageSnapshot::Options options;
    // Past the idle time: the endless interim heads are ended while the page is open.
    options.settleMilliseconds = 8000;
    // Long enough that no connection of the page idles this long on a busy machine.
    options.idleMilliseconds = 3000;
    options.maximumSheetBytes = 10000;
    options.maximumPageBytes = 50000;
    Run run(helper, site.url("/"), options);
    const QList<QByteArray> ended = {"switch-big.css", "flood",      "html-then-css",
                                     "css-then-html",  "bare-lines", "chunked-gzip",
                                     "gzip-twice",     "brotli",     "continuing"};
    const QList<QByteArray> whole = {"switch-small.css", "gzip-small"};
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::all_of(ended.begin(), ended.end(),
                               [&](const QByteArray& n) { return !outcomeOf(site, n).isEmpty(); }) &&
                   std::all_of(whole.begin(), whole.end(),
                               [&](const QByteArray& n) { return !outcomeOf(site, n).isEmpty(); });
        },
        90000));
    for (const QByteArray& name : ended) {
        // Ended where the bound is, at the latest.
        const QByteArray outcome = outcomeOf(site, name);
        EXPECT_TRUE(outcome == "failed" || (!outcome.isEmpty() && outcome.toInt() <= 10000))
            << name.toStdString() << ": " << outcome.toStdString();
    }
    for (const QByteArray& name : whole)
        EXPECT_EQ(outcomeOf(site, name), "5000") << name.toStdString();
    // Interim heads past the head limit end the response before any answer.
    EXPECT_EQ(outcomeOf(site, "flood"), "failed");
    EXPECT_TRUE(waitUntil([&] { return continuingClosed; }, 30000))
        << "endless interim heads kept the connection open";
    EXPECT_TRUE(run.ended());
}

} // namespace
