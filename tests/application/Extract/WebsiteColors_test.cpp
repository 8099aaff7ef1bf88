// A whole website fetch: the crawl and the census together with the page
// snapshot (a double here), how it ends, and how it is cancelled.

#include "Extract/WebsiteColors.h"
#include "Platform/Network.h"
#include "Platform/PageSnapshotDouble.h"
#include "Platform/PageSnapshotProcess.h"
#include "support/ChildProcesses.h"
#include "support/LocalHTTPServer.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tessik;
using tessik::testing::LocalHTTPServer;
using tessik::testing::waitUntil;

namespace {

// This program's running child processes named `name`.
int children(const char* name) {
    return tessik::testing::runningChildren(QLatin1String(name));
}

// One fetch against a local site, with a snapshot double in place of the renderer. The fetch
// callback captures this, so a Rig must stay where it was built while a fetch runs. Members are
// destroyed in reverse order: the handle goes before the outcome its callback writes to, and
// before the snapshots and site the fetch uses.
struct Rig {
    LocalHTTPServer site{[](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path == "/page")
            return LocalHTTPServer::response(200, "OK",
                                             "<style>a{color:#ff0000}</style><b style='color:#ff0000'>"
                                             "<link rel=stylesheet href='/site.css'>");
        if (path == "/site.css") return LocalHTTPServer::response(200, "OK", "c{color:#0000ff}");
        if (path == "/plain") return LocalHTTPServer::response(200, "OK", "<p>no colours</p>");
        if (path == "/mixed")
            return LocalHTTPServer::response(200, "OK",
                                             "<link rel=stylesheet href='/binary.css'>"
                                             "<link rel=stylesheet href='/site.css'>");
        // The explicit length 17 takes in the NUL after the 16 characters of CSS; without it the
        // array would stop at the NUL and the sheet would be ordinary text.
        if (path == "/binary.css")
            return LocalHTTPServer::response(200, "OK", QByteArray("b{color:#00ff00}\0", 17));
        // An empty answer leaves the request open, so the fetch stays under way until it is
        // dropped.
        if (path == "/silent") return QByteArray();
        if (path == "/halves")
            return LocalHTTPServer::response(200, "OK",
                                             "<style>a{color:#ff0000}</style>"
                                             "<link rel=stylesheet href='/site.css'>"
                                             "<link rel=stylesheet href='/half.css'>");
        if (path == "/half.css") {
            // UTF-16 with its byte order mark, ending in the first half of a surrogate pair.
            const QString sheet = QStringLiteral("d{color:#00ff00}");
            QByteArray bytes("\xff\xfe");
            // The size is in bytes, two for each UTF-16 unit: the 16 characters of the sheet add
            // 32 bytes after the mark.
            bytes.append(reinterpret_cast<const char*>(sheet.utf16()), sheet.size() * 2);
            // In little-endian order 3d d8 is the unit 0xD83D, a high surrogate, and no low one
            // follows.
            return LocalHTTPServer::response(200, "OK", bytes + QByteArray("\x3d\xd8", 2));
        }
        return LocalHTTPServer::response(404, "Not Found", "gone");
    }};
    PageSnapshotDouble snapshots;
    WebsiteColors::Services services{&NetworkServices::shared().http(), &snapshots, {}};
    std::optional<WebsiteFetchOutcome> outcome;
    std::unique_ptr<WebsiteFetchHandle> handle;
    // Whether the snapshot had been cancelled by the time the outcome arrived.
    bool snapshotCancelledFirst = false;

    void fetch(const QUrl& url, WebsiteColors::Limits limits = {}) {
        // The handle is assigned only once fetchWith has returned. A callback run inside that call
        // would reset the old handle and then have the finished one stored over it, hence the
        // check after the call.
        handle = WebsiteColors::fetchWith(
            url,
            [this](const WebsiteFetchOutcome& result) {
                EXPECT_FALSE(outcome) << "completed twice";
                outcome = result;
                // This must be read before the handle is reset, because dropping the handle
                // cancels the snapshot too and would make the flag true in every case. The
                // emptiness test covers addresses refused before a snapshot is taken.
                snapshotCancelledFirst = !snapshots.taken.empty() && snapshots.taken.front()->cancelled;
                // As the sheet does: the fetch is dropped once it has answered.
                handle.reset();
            },
            services, limits);
        EXPECT_FALSE(outcome) << "completed within fetch";
    }
    // False means that 30 seconds passed without an outcome, so tests assert this before they
    // dereference it.
    bool finished() {
        return waitUntil([this] { return outcome.has_value(); }, 30000);
    }
};

TEST(WebsiteColorsTest, ColoursCountedAndThePageImage) {
    Rig rig;
    QImage image(1280, 800, QImage::Format_RGB32);
    image.fill(Qt::green);
    // Credentials in the address go to neither the crawl nor the renderer.
    QUrl withCredentials = rig.site.url("/page");
    withCredentials.setUserInfo(QStringLiteral("user:secret"));
    rig.fetch(withCredentials);
    // No waiting comes first: the snapshot is asked for within fetch itself, alongside the crawl
    // and not after it.
    ASSERT_EQ(rig.snapshots.taken.size(), 1u);
    EXPECT_EQ(rig.snapshots.taken[0]->url, rig.site.url("/page"));
    EXPECT_EQ(rig.snapshots.taken[0]->options.raceMilliseconds, 15000);
    EXPECT_EQ(rig.snapshots.taken[0]->options.settleMilliseconds, 800);
    EXPECT_EQ(rig.snapshots.taken[0]->options.size, QSize(1280, 800));
    // The crawl is done, but the fetch waits for the image.
    ASSERT_TRUE(waitUntil([&] { return rig.site.requests.size() == 2; }));
    // Here the wait is meant to run out: 300 ms pass with events handled and still no outcome.
    EXPECT_FALSE(waitUntil([&] { return rig.outcome.has_value(); }, 300));
    PageSnapshotDouble::answer(*rig.snapshots.taken[0], PageSnapshot::Outcome::of(image));
    ASSERT_TRUE(rig.finished());
    const auto* result = std::get_if<WebsiteColors::Result>(&*rig.outcome);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->entries.size(), 2u);
    EXPECT_EQ(result->entries[0].color.hex().toLower(), QStringLiteral("ff0000"));
    // Red is counted once in the style element and once in the style attribute. Blue occurs once,
    // in the linked sheet, and comes after it.
    EXPECT_EQ(result->entries[0].count, 2);
    EXPECT_EQ(result->entries[1].color.hex().toLower(), QStringLiteral("0000ff"));
    ASSERT_TRUE(result->snapshot);
    EXPECT_EQ(result->snapshot->size(), QSize(1280, 800));

    // No colours and no image are a success all the same.
    Rig plain;
    // The double answers as soon as it is asked, so the fetch ends when the crawl does; a timed
    // out snapshot only leaves the image out.
    plain.snapshots.answerAtOnce = PageSnapshot::Outcome::failed(PageSnapshot::Failure::timedOut);
    plain.fetch(plain.site.url("/plain"));
    ASSERT_TRUE(plain.finished());
    result = std::get_if<WebsiteColors::Result>(&*plain.outcome);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result->entries.empty());
    EXPECT_FALSE(result->snapshot);
    EXPECT_TRUE(result->leftOutSheets.isEmpty());

    // A sheet that came but could not be read is named beside the colours.
    Rig mixed;
    mixed.snapshots.answerAtOnce = PageSnapshot::Outcome::failed(PageSnapshot::Failure::timedOut);
    mixed.fetch(mixed.site.url("/mixed"));
    ASSERT_TRUE(mixed.finished());
    result = std::get_if<WebsiteColors::Result>(&*mixed.outcome);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->entries.size(), 1u);
    // Only blue from /site.css is left: the green in /binary.css is not counted, and its address
    // is reported with the reason.
    EXPECT_EQ(result->entries[0].color.hex().toLower(), QStringLiteral("0000ff"));
    EXPECT_EQ(result->leftOutSheets,
              (QList<WebsiteColors::LeftOutSheet>{
                  {mixed.site.url("/binary.css"), WebsiteColors::LeftOutSheet::Why::unreadable}}));
}

// The stray half pair at the end of /half.css must cost neither the green before it nor the other
// sheets' colours, and the sheet must not be listed as left out.
TEST(WebsiteColorsTest, HalfASurrogatePairLosesNoStylesheetColour) {
    Rig rig;
    rig.snapshots.answerAtOnce = PageSnapshot::Outcome::failed(PageSnapshot::Failure::timedOut);
    rig.fetch(rig.site.url("/halves"));
    ASSERT_TRUE(rig.finished());
    const auto* result = std::get_if<WebsiteColors::Result>(&*rig.outcome);
    ASSERT_TRUE(result);
    QStringList hexes;
    for (const auto& entry : result->entries)
        hexes << entry.color.hex().toLower();
    // Each colour occurs once, so sorting keeps the test independent of the order in which equal
    // counts are listed.
    hexes.sort();
    EXPECT_EQ(hexes, (QStringList{"0000ff", "00ff00", "ff0000"}));
    EXPECT_TRUE(result->leftOutSheets.isEmpty());
}

TEST(WebsiteColorsTest, AFailedFetchEndsTheSnapshotFirst) {
    const struct {
        const char* name;
        // Empty stands for /missing on the rig's own site, whose address is known only once the
        // rig exists.
        QUrl url;
        const char* error;
        bool snapshot;
    } cases[] = {
        {"error status", QUrl(), "The site answered with HTTP 404.", true},
        {"another scheme", QUrl(QStringLiteral("file:///etc/passwd")),
         "That doesn't look like a web address.", false},
        {"no host", QUrl(QStringLiteral("http:///page")), "That doesn't look like a web address.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.fetch(c.url.isEmpty() ? rig.site.url("/missing") : c.url);
        ASSERT_TRUE(rig.finished());
        const auto* error = std::get_if<WebsiteColors::FetchError>(&*rig.outcome);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorDescription, QLatin1String(c.error));
        // A bad address is refused before a snapshot is asked for; with an error status the
        // snapshot is already under way when the answer comes.
        EXPECT_EQ(rig.snapshots.taken.size(), c.snapshot ? 1u : 0u);
        if (c.snapshot) {
            // The flag was taken inside the callback, before the handle was dropped, so it shows
            // that the fetch itself cancelled the snapshot before reporting the error.
            EXPECT_TRUE(rig.snapshotCancelledFirst);
        } else {
            EXPECT_TRUE(rig.site.requests.isEmpty());
        }
    }
}

// Dropping the handle stops the request under way (its helper is gone at
// once) and the snapshot; nothing is delivered.
TEST(WebsiteColorsTest, DroppingTheHandleCancelsEverything) {
    Rig rig;
    rig.fetch(rig.site.url("/silent"));
    // Waiting for the request to arrive makes sure the helper is running, so that the count of one
    // below means something.
    ASSERT_TRUE(waitUntil([&] { return rig.site.requests.size() == 1; }));
    EXPECT_EQ(children("tessik-fetch"), 1);
    rig.handle.reset();
    // Counted straight after the reset, with no wait between: the helper has to be gone by the
    // time the handle's destruction returns.
    EXPECT_EQ(children("tessik-fetch"), 0);
    ASSERT_EQ(rig.snapshots.taken.size(), 1u);
    EXPECT_TRUE(rig.snapshots.taken[0]->cancelled);
    // The extra 300 ms give a late callback the chance to show itself.
    EXPECT_FALSE(waitUntil([&] { return rig.outcome.has_value(); }, 300));
}

// With the real snapshot helper: a page request that fails ends the
// snapshot's process before the error is handed on.
TEST(WebsiteColorsTest, AFailedPageEndsTheSnapshotHelperFirst) {
    const QString helper =
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"));
    if (!QFile::exists(helper)) GTEST_SKIP() << "built without Qt WebEngine";
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1"); // CI runs as root; only the tests turn the sandbox off
    // The crawl's request fails; the browser's never finishes.
    LocalHTTPServer site([](const QByteArray& request) {
        // The two clients ask for the same page, so they are told apart by this text in the
        // request: one that carries it gets the 500, any other is left without an answer.
        return request.contains("Intel Mac OS X 14_0") ? LocalHTTPServer::response(500, "Oops", "")
                                                       : QByteArray();
    });
    PageSnapshotProcess snapshots(helper);
    WebsiteColors::Services services{&NetworkServices::shared().http(), &snapshots, {}};
    std::optional<WebsiteFetchOutcome> outcome;
    // Starting at -1 keeps a callback that never ran from passing as a count of zero.
    int helpersAtTheEnd = -1;
    auto handle = WebsiteColors::fetchWith(site.url("/page"),
                                           [&](const WebsiteFetchOutcome& result) {
                                               outcome = result;
                                               // Counted inside the callback, since the order is
                                               // the point: a count made after the wait could not
                                               // tell whether the helper ended before or after the
                                               // error was delivered.
                                               helpersAtTheEnd = children("tessik-snapshot");
                                           },
                                           services, {});
    EXPECT_EQ(children("tessik-snapshot"), 1);
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30000));
    // Asserted because std::get below throws if the outcome holds a result instead.
    ASSERT_TRUE(std::holds_alternative<WebsiteColors::FetchError>(*outcome));
    EXPECT_EQ(std::get<WebsiteColors::FetchError>(*outcome).errorDescription,
              QStringLiteral("The site answered with HTTP 500."));
    EXPECT_EQ(helpersAtTheEnd, 0);
}

} // namespace

namespace {

// The port the program's bridge listens on is kept from the crawl, however
// its address is written, and handed to the page's snapshot, which keeps
// the page from it.
TEST(WebsiteColorsTest, TheBridgePortIsKeptFromTheCrawlAndTheSnapshot) {
    // This server stands in for the bridge. It would answer any path with a valid sheet, so a
    // request that got through would be recorded in its list.
    LocalHTTPServer bridge(
        [](const QByteArray&) { return LocalHTTPServer::response(200, "OK", "b{color:#010203}"); });
    const QByteArray port = QByteArray::number(bridge.url(QString()).port());
    QByteArray links;
    for (const char* host : {"127.0.0.1", "localhost", "bridge.localhost", "0.0.0.0", "127.1", "2130706433",
                             "[::ffff:127.0.0.1]"})
        links += "<link rel=stylesheet href='http://" + QByteArray(host) + ':' + port + "/sheet.css'>";
    Rig rig;
    // The rig's usual answers are replaced before the fetch starts; the links are captured by
    // value, so the handler owns its copy.
    rig.site.answer = [links](const QByteArray& request) {
        if (LocalHTTPServer::path(request) == "/page")
            return LocalHTTPServer::response(200, "OK", "<style>a{color:#ff0000}</style>" + links);
        return LocalHTTPServer::response(404, "Not Found", "gone");
    };
    rig.snapshots.answerAtOnce = PageSnapshot::Outcome::failed(PageSnapshot::Failure::timedOut);
    WebsiteColors::Limits limits;
    limits.bridgePort = quint16(port.toUInt());
    rig.fetch(rig.site.url("/page"), limits);
    ASSERT_TRUE(rig.finished());
    // Refused sheets do not fail the fetch: the page still gives a result.
    ASSERT_TRUE(std::get_if<WebsiteColors::Result>(&*rig.outcome));
    EXPECT_TRUE(bridge.requests.isEmpty()) << bridge.requests.value(0).toStdString();
    ASSERT_EQ(rig.snapshots.taken.size(), 1u);
    // The double loads nothing, so what can be checked here is that the port reaches the
    // snapshot's options.
    EXPECT_EQ(rig.snapshots.taken[0]->options.refusedLoopbackPort, limits.bridgePort);
}

} // namespace
