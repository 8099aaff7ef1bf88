// The page request and the stylesheet crawl against local servers, through
// the program's own HTTP path (the tessik-fetch helper): what is requested, in
// which order, and the CSS text that comes of it.

#include "Extract/StylesheetCrawl.h"
#include "Platform/Network.h"
#include "support/ChildProcesses.h"
#include "support/CrawlServers.h"
#include "support/LocalHTTPServer.h"
#include "support/OwnNetwork.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>
#include <sys/socket.h>

using namespace tessik;
using namespace tessik::testing;

namespace {

// The program's HTTP client, noting the path of every exchange the crawl
// starts, in the order it starts them. Several run at once, so the order in
// which they reach a server is not the crawl's.
class Recording final : public HTTPClient {
public:
    explicit Recording(QList<QByteArray>& paths, HTTPClient* to = nullptr) : m_paths(paths), m_to(to) {}
    void send(const Request& request, Completion done) override {
        m_paths << request.url.path().toUtf8();
        target().send(request, std::move(done));
    }
    std::unique_ptr<Pending> start(const Request& request, Completion done) override {
        m_paths << request.url.path().toUtf8();
        return target().start(request, std::move(done));
    }
    std::unique_ptr<HTTPClient> session() override {
        auto session = std::make_unique<Recording>(m_paths);
        session->m_session = NetworkServices::shared().http().session();
        session->m_to = session->m_session.get();
        return session;
    }

private:
    HTTPClient& target() { return m_to ? *m_to : NetworkServices::shared().http(); }
    QList<QByteArray>& m_paths;
    HTTPClient* m_to;
    std::unique_ptr<HTTPClient> m_session;
};

// This program's running tessik-fetch children.
int fetchHelpers() {
    return tessik::testing::runningChildren(QStringLiteral("tessik-fetch"));
}

QList<QByteArray> sorted(QList<QByteArray> list) {
    std::sort(list.begin(), list.end());
    return list;
}

struct Crawl {
    std::optional<StylesheetCrawl::Outcome> outcome;
    // The paths the crawl asked for, in its order (a redirect's next hop is not its own).
    QList<QByteArray> requested;
    Recording http{requested};
    std::unique_ptr<StylesheetCrawl> crawl;

    Crawl(const QUrl& page, WebsiteColors::Limits limits = {},
          std::function<bool(const HTTPClient::Answer&)> pageIsLocal = {}) {
        crawl =
            std::make_unique<StylesheetCrawl>(http, limits, std::move(pageIsLocal),
                                              [this](StylesheetCrawl::Outcome result) { outcome = result; });
        crawl->start(page);
        EXPECT_FALSE(outcome) << "answered within start";
        EXPECT_TRUE(waitUntil([this] { return outcome.has_value(); }, 60000));
    }
    StylesheetCrawl::Gathered gathered() const {
        if (!outcome || !std::holds_alternative<StylesheetCrawl::Gathered>(*outcome)) {
            ADD_FAILURE()
                << "no CSS: "
                << (outcome ? std::get<WebsiteColors::FetchError>(*outcome).errorDescription.toStdString()
                            : "no outcome");
            return {};
        }
        return std::get<StylesheetCrawl::Gathered>(*outcome);
    }
    QString css() const { return gathered().css; }
    QList<WebsiteColors::LeftOutSheet> leftOut() const { return gathered().leftOutSheets; }
    QString error() const {
        if (!outcome || !std::holds_alternative<WebsiteColors::FetchError>(*outcome)) {
            ADD_FAILURE() << "no error";
            return {};
        }
        return std::get<WebsiteColors::FetchError>(*outcome).errorDescription;
    }
};

QByteArray link(const QByteArray& href) {
    return "<link rel=\"stylesheet\" href=\"" + href + "\">";
}

// The whole order: style blocks, style attributes, then the sheets as
// requested (links in document order, then imports breadth first), each
// once; imports of the page's own style blocks and upper-case imports are
// not followed; the page's links resolve against where its redirect led,
// a sheet's imports against the address that was asked for.
TEST(StylesheetCrawlTest, TheCSSTextInItsOrder) {
    Site site;
    site.redirect("/start", "/a/b.html");
    site.page("/a/b.html", "<style>@import \"/never.css\"; p{color:#111}</style>"
                           "<div style=\"color:#222\"></div>" +
                               link("css/one.css") + link("/two.css") + link("css/one.css") +
                               link("/moved.css"));
    site.page("/a/css/one.css", "@import url(\"three.css\");\none{color:#333}");
    site.page("/two.css", "@IMPORT \"/upper.css\";\n@import '/a/css/one.css';\ntwo{color:#444}");
    site.page("/a/css/three.css", "@import \"../css/one.css\";\nthree{color:#555}");
    site.redirect("/moved.css", "/elsewhere/moved.css");
    site.page("/elsewhere/moved.css", "@import \"four.css\";\nmoved{color:#666}");
    site.page("/four.css", "four{color:#777}");
    site.page("/elsewhere/four.css", "wrong{color:#000}");

    Crawl crawl(site.url("/start"));
    EXPECT_EQ(crawl.css().toStdString(),
              "@import \"/never.css\"; p{color:#111}\n"
              "x{color:#222;}\n"
              "@import url(\"three.css\");\none{color:#333}\n"
              "@IMPORT \"/upper.css\";\n@import '/a/css/one.css';\ntwo{color:#444}\n"
              "@import \"four.css\";\nmoved{color:#666}\n"
              "@import \"../css/one.css\";\nthree{color:#555}\n"
              "four{color:#777}\n");
    EXPECT_EQ(crawl.requested, (QList<QByteArray>{"/start", "/a/css/one.css", "/two.css", "/moved.css",
                                                  "/a/css/three.css", "/four.css"}));
    EXPECT_EQ(sorted(site.paths()), sorted({"/start", "/a/b.html", "/a/css/one.css", "/two.css", "/moved.css",
                                            "/elsewhere/moved.css", "/a/css/three.css", "/four.css"}));
    // Every request carries the two headers.
    for (const QByteArray& request : site.requests) {
        EXPECT_TRUE(request.contains("\r\nUser-Agent: Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0)"));
        EXPECT_TRUE(request.contains("\r\nAccept: text/html,text/css,*/*;q=0.8\r\n"));
    }
}

TEST(StylesheetCrawlTest, PagesWithoutCSSAndInOtherEncodingsAndSheetsThatFail) {
    Site site;
    site.page("/plain", "<html><body><p>No styles here.</p></body></html>");
    site.page("/latin1", "<style>p{content:'\xe9';color:#abc}</style>" + link("/latin.css"));
    site.page("/latin.css", "q{color:#def}");
    site.page("/sheets", link("/bad.css") + link("/nul.css") + link("/404.css") + link("/good.css"));
    site.page("/bad.css", "b{content:'\xff';color:#f00}");
    site.page("/nul.css", QByteArray("n{color:#0f0}\0", 14));
    site.answers["/404.css"] = LocalHTTPServer::response(404, "Not Found", "e{color:#0f0}");
    site.page("/good.css", "g{color:#00f}");
    // A status no HTTP answer has: that sheet alone fails.
    site.page("/odd-status", link("/first.css") + link("/odd.css") + link("/last.css"));
    site.page("/first.css", "f{color:#111}");
    site.answers["/odd.css"] = LocalHTTPServer::response(12345, "Odd", "o{color:#222}");
    site.page("/last.css", "l{color:#333}");

    EXPECT_TRUE(Crawl(site.url("/plain")).css().isEmpty());
    EXPECT_EQ(site.paths(), QList<QByteArray>{"/plain"});
    EXPECT_EQ(Crawl(site.url("/latin1")).css(),
              QStringLiteral("p{content:'\u00e9';color:#abc}\nq{color:#def}\n"));
    // A byte that is not UTF-8 reads as U+FFFD, as in a browser; a sheet
    // holding a NUL is left out and named; an error page that reads is
    // taken as it is.
    const Crawl sheets(site.url("/sheets"));
    EXPECT_EQ(sheets.css(), QStringLiteral("b{content:'\ufffd';color:#f00}\ne{color:#0f0}\ng{color:#00f}\n"));
    EXPECT_EQ(sheets.leftOut(), (QList<WebsiteColors::LeftOutSheet>{
                                    {site.url("/nul.css"), WebsiteColors::LeftOutSheet::Why::unreadable}}));
    // A sheet that does not come is left out and named.
    const Crawl oddStatus(site.url("/odd-status"));
    EXPECT_EQ(oddStatus.css(), QStringLiteral("f{color:#111}\nl{color:#333}\n"));
    EXPECT_EQ(oddStatus.leftOut(), (QList<WebsiteColors::LeftOutSheet>{
                                       {site.url("/odd.css"), WebsiteColors::LeftOutSheet::Why::failed}}));
}

QByteArray gzipped(const QByteArray& body);

TEST(StylesheetCrawlTest, APageThatFails) {
    Site site;
    site.answers["/gone"] = LocalHTTPServer::response(404, "Not Found", "<style>a{color:red}</style>");
    site.answers["/odd"] = LocalHTTPServer::response(12345, "Odd", "<style>a{color:red}</style>");
    site.redirect("/to-file", "file:///etc/passwd");
    site.answers["/auth"] = "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
                            "Content-Length: 0\r\nConnection: close\r\n\r\n";
    QUrl withCredentials = site.url("/auth");
    withCredentials.setUserInfo(QStringLiteral("user:secret"));
    for (int i = 0; i < 11; ++i)
        site.redirect("/loop" + QByteArray::number(i), "/loop" + QByteArray::number(i + 1));
    site.page("/loop11", "<p>end</p>");
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const struct {
        QUrl url;
        const char* error;
    } cases[] = {
        {site.url("/gone"), "The site answered with HTTP 404."},
        {site.url("/odd"), "The site answered with HTTP 12345."},
        {QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort)), "refused"},
        {site.url("/to-file"),
         "The site redirected to an address that is not a web address, which is not allowed."},
        // Neither the credentials in the address nor any others answer the request for them.
        {withCredentials, "The site answered with HTTP 401."},
        {site.url("/loop0"), "Too many redirects"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url.toString().toStdString());
        const QString error = Crawl(c.url).error();
        EXPECT_TRUE(error.contains(QLatin1String(c.error))) << error.toStdString();
    }
    for (const QByteArray& request : site.requests)
        EXPECT_FALSE(request.toLower().contains("authorization"));

    // What a user reads when the page is compressed in a way that cannot be
    // inflated, or redirects onto the bridge's port on this computer.
    const QByteArray garbled = QByteArray("\x1f\x8b\x08\x00", 4) + "not really compressed";
    site.answers["/garbled"] =
        "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(garbled.size()) +
        "\r\nConnection: close\r\n\r\n" + garbled;
    EXPECT_EQ(Crawl(site.url("/garbled")).error(),
              QStringLiteral("The site's compressed content could not be read."));
    // A coding after a bare carriage return, which a browser reads as a
    // header line of its own: the page is refused rather than read as its
    // compressed bytes, and so is a sheet, while the others still count.
    const QByteArray hidden = gzipped("<style>hidden{color:#d92e1e}</style>" + QByteArray(100000, ' '));
    site.answers["/hidden"] =
        "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nX-A: a\rContent-Encoding: gzip\r\n"
        "Content-Length: " +
        QByteArray::number(hidden.size()) + "\r\nConnection: close\r\n\r\n" + hidden;
    EXPECT_EQ(Crawl(site.url("/hidden")).error(), QStringLiteral("The site's answer could not be read."));
    site.answers["/hidden.css"] = site.answers["/hidden"];
    site.page("/plain.css", "plain{color:#1e6fd9}", "text/css");
    site.page("/with-hidden", link("/hidden.css") + link("/plain.css"));
    const Crawl withHidden(site.url("/with-hidden"));
    EXPECT_EQ(withHidden.css().simplified(), QStringLiteral("plain{color:#1e6fd9}"));
    EXPECT_EQ(withHidden.leftOut(),
              (QList<WebsiteColors::LeftOutSheet>{
                  {site.url("/hidden.css"), WebsiteColors::LeftOutSheet::Why::unreadable}}));
    Site bridge;
    site.redirect("/to-bridge", bridge.url(QStringLiteral("/")).toEncoded());
    WebsiteColors::Limits limits;
    limits.bridgePort = quint16(bridge.url(QString()).port());
    EXPECT_EQ(Crawl(site.url("/to-bridge"), limits).error(),
              QStringLiteral("The site redirected to a local or private address, which is not allowed."));
    EXPECT_TRUE(bridge.requests.isEmpty());

    // Ten redirects are still followed.
    EXPECT_TRUE(Crawl(site.url("/loop1")).css().isEmpty());
}

// 40 links: the first 25 are queued; their imports bring the crawl to 30
// requests and no further.
TEST(StylesheetCrawlTest, TheCrawlIsBounded) {
    Site site;
    QByteArray page;
    for (int i = 0; i < 40; ++i) {
        const QByteArray n = QByteArray::number(i);
        page += link("/s" + n + ".css");
        site.page("/s" + n + ".css", "@import \"/i" + n + ".css\";\ns" + n + "{color:red}");
        site.page("/i" + n + ".css", "i" + n + "{color:blue}");
    }
    site.page("/many", page);
    Crawl crawl(site.url("/many"));
    const QString css = crawl.css();
    QList<QByteArray> expected{"/many"};
    for (int i = 0; i < 25; ++i)
        expected << "/s" + QByteArray::number(i) + ".css";
    for (int i = 0; i < 5; ++i)
        expected << "/i" + QByteArray::number(i) + ".css";
    EXPECT_EQ(crawl.requested, expected);
    EXPECT_EQ(sorted(site.paths()), sorted(expected));
    // The crawl's helper went with its end, while the crawl itself is still there.
    EXPECT_EQ(fetchHelpers(), 0);
    EXPECT_TRUE(css.contains(QLatin1String("i4{color:blue}")));
    EXPECT_FALSE(css.contains(QLatin1String("i5{")));
}

// Other schemes are never read; a page that is not local cannot steer the
// crawl onto this computer; the bridge's port is never asked.
TEST(StylesheetCrawlTest, WhereStylesheetsMayNotLead) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile secret(dir.filePath(QStringLiteral("secret.css")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret{color:#abcdef}");
    secret.close();
    const QByteArray fileURL = QUrl::fromLocalFile(secret.fileName()).toEncoded();

    Site bridge;
    bridge.page("/colors.css", "bridge{color:#010203}");
    Site site;
    site.page("/schemes", link(fileURL) + link("data:text/css,data%7Bcolor:red%7D") + link("/to-file.css") +
                              link("/ok.css") + link(bridge.url("/colors.css").toEncoded()));
    site.redirect("/to-file.css", fileURL);
    site.page("/ok.css", "ok{color:#123456}");
    site.page("/self.css", "self{color:#654321}");
    site.page("/public",
              link("/self.css") +
                  link("http://localhost:" + QByteArray::number(site.url(QString()).port()) + "/self.css"));

    WebsiteColors::Limits limits;
    limits.bridgePort = quint16(bridge.url(QString()).port());
    using Why = WebsiteColors::LeftOutSheet::Why;
    const Crawl schemes(site.url("/schemes"), limits);
    EXPECT_EQ(schemes.css(), QStringLiteral("ok{color:#123456}\n"));
    EXPECT_EQ(schemes.leftOut(), (QList<WebsiteColors::LeftOutSheet>{
                                     {QUrl::fromEncoded(fileURL), Why::notWeb},
                                     {QUrl(QStringLiteral("data:text/css,data%7Bcolor:red%7D")), Why::notWeb},
                                     {site.url("/to-file.css"), Why::notAllowed},
                                     {bridge.url("/colors.css"), Why::notAllowed}}));
    EXPECT_EQ(sorted(site.paths()), sorted({"/schemes", "/to-file.css", "/ok.css"}));
    EXPECT_TRUE(bridge.requests.isEmpty());

    // The page is taken for a public one: its sheets on loopback are skipped.
    site.requests.clear();
    const Crawl publicPage(site.url("/public"), {}, [](const HTTPClient::Answer&) { return false; });
    EXPECT_TRUE(publicPage.css().isEmpty());
    EXPECT_EQ(site.paths(), QList<QByteArray>{"/public"});
    ASSERT_EQ(publicPage.leftOut().size(), 2);
    for (const WebsiteColors::LeftOutSheet& sheet : publicPage.leftOut())
        EXPECT_EQ(sheet.why, Why::notAllowed);
}

// An address of this machine's own interface is this computer, whatever its
// range: a public page's sheets there are skipped, and the bridge's port
// there is never asked, while a page on this computer may take its sheets
// from there.
TEST(StylesheetCrawlTest, TheMachinesOwnAddressesAreThisComputer) {
    if (!tessik::testing::inOwnNetwork()) return;
    const QList<QHostAddress> own = tessik::testing::ownAddresses();
    ASSERT_FALSE(own.isEmpty());
    // Both listen on every address of the machine, as a careless local service does.
    Site service{QHostAddress(QHostAddress::Any)};
    service.page("/own.css", "own{color:#0a0b0c}");
    Site bridge{QHostAddress(QHostAddress::Any)};
    bridge.page("/colors.css", "bridge{color:#010203}");
    Site site;
    QByteArray links;
    for (const QHostAddress& address : own) {
        const QByteArray host = tessik::testing::hostText(address);
        links += link("http://" + host + ':' + QByteArray::number(service.port()) + "/own.css") +
                 link("http://" + host + ':' + QByteArray::number(bridge.port()) + "/colors.css");
    }
    site.page("/page", links);
    WebsiteColors::Limits limits;
    limits.bridgePort = bridge.port();

    // Taken for a site on the internet.
    EXPECT_TRUE(
        Crawl(site.url("/page"), limits, [](const HTTPClient::Answer&) { return false; }).css().isEmpty());
    EXPECT_TRUE(service.requests.isEmpty()) << service.requests.join("\n").toStdString();

    // On this computer: the service answers on each own address, the bridge never.
    QString expected;
    for (qsizetype i = 0; i < own.size(); ++i)
        expected += QStringLiteral("own{color:#0a0b0c}\n");
    EXPECT_EQ(Crawl(site.url("/page"), limits).css(), expected);
    EXPECT_EQ(service.requests.size(), own.size());
    EXPECT_TRUE(bridge.requests.isEmpty()) << bridge.requests.join("\n").toStdString();
}

// A server that drips keeps no crawl alive past its deadline, and the sizes are capped.
TEST(StylesheetCrawlTest, DeadlinesAndSizes) {
    DrippingServer drip;
    Site site;
    site.page("/dripping-sheet",
              "<style>p{color:#111}</style>" + link(drip.url("/drip.css").toEncoded()) + link("/after.css"));
    site.page("/after.css", "after{color:#222}");
    WebsiteColors::Limits limits;
    limits.deadlineMilliseconds = 1500;
    // At the deadline the sheet still coming is named; the one after it,
    // which has come, is taken.
    const Crawl dripping(site.url("/dripping-sheet"), limits);
    EXPECT_EQ(dripping.css(), QStringLiteral("p{color:#111}\nafter{color:#222}\n"));
    EXPECT_EQ(dripping.leftOut(), (QList<WebsiteColors::LeftOutSheet>{
                                      {drip.url("/drip.css"), WebsiteColors::LeftOutSheet::Why::timedOut}}));
    const QString error = Crawl(drip.url("/page"), limits).error();
    EXPECT_EQ(error, WebsiteColors::timedOutDescription());
    // Data that keeps coming is waited for past the idle time-out, within the deadline.
    WebsiteColors::Limits patient;
    patient.idleMilliseconds = 500;
    EXPECT_TRUE(Crawl(drip.url("/steady"), patient).css().isEmpty());

    site.page("/sized", "<style>p{color:#111}</style>" + link("/big.css") + link("/small.css") +
                            "<style>late{color:#999}</style>" + QByteArray(2000, ' '));
    site.page("/big.css", "big{color:#333}" + QByteArray(2000, ' '));
    site.page("/small.css", "small{color:#444}");
    WebsiteColors::Limits small;
    small.maximumPageBytes = 120;
    small.maximumSheetBytes = 1000;
    const Crawl sized(site.url("/sized"), small);
    EXPECT_EQ(sized.css(), QStringLiteral("p{color:#111}\nsmall{color:#444}\n"));
    EXPECT_EQ(sized.leftOut(), (QList<WebsiteColors::LeftOutSheet>{
                                   {site.url("/big.css"), WebsiteColors::LeftOutSheet::Why::tooLarge}}));

    // The room for all CSS is what the sheets before took, whichever answers
    // first: the second sheet no longer fits once the first is in, the third does.
    site.page("/budget", link("/first.css") + link("/second.css") + link("/third.css"));
    site.page("/first.css", "a{color:#111}" + QByteArray(987, ' '));
    site.page("/second.css", "b{color:#222}" + QByteArray(987, ' '));
    site.page("/third.css", "c{color:#333}");
    WebsiteColors::Limits budget;
    budget.maximumCSSBytes = 1500;
    const Crawl budgeted(site.url("/budget"), budget);
    EXPECT_EQ(budgeted.css(), QStringLiteral("a{color:#111}") + QString(987, QLatin1Char(' ')) +
                                  QStringLiteral("\nc{color:#333}\n"));
    EXPECT_EQ(budgeted.leftOut(),
              (QList<WebsiteColors::LeftOutSheet>{
                  {site.url("/second.css"), WebsiteColors::LeftOutSheet::Why::tooLarge}}));
}

// `body` as gzip writes it.
QByteArray gzipped(const QByteArray& body) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    EXPECT_TRUE(gzip.waitForStarted());
    gzip.write(body);
    gzip.closeWriteChannel();
    EXPECT_TRUE(gzip.waitForFinished(30000));
    return gzip.readAllStandardOutput();
}

// A compressed body inflates only as far as its limit, like a plain one: a
// page far past its cap (and past what Qt inflates in one go) is cut there
// and read, a sheet past its room is skipped, and only data that cannot be
// inflated is refused as such.
TEST(StylesheetCrawlTest, ACompressedAnswerIsHeldToTheLimitsOfAPlainOne) {
    Site site;
    const auto encoded = [&](const QByteArray& at, const QByteArray& encoding, const QByteArray& body) {
        site.answers[at] = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Encoding: " + encoding +
                           "\r\nContent-Length: " + QByteArray::number(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
    };
    const QByteArray page = "<style>p{color:#123}</style>" + QByteArray(12 * 1024 * 1024, ' ') +
                            "<style>late{color:#456}</style>";
    const QByteArray zlib = qCompress(page).mid(4);
    site.page("/plain", page);
    encoded("/gzip", "gzip", gzipped(page));
    encoded("/deflate", "deflate", zlib);
    // Deflate without its zlib framing, as some servers send it.
    encoded("/raw-deflate", "deflate", zlib.mid(2, zlib.size() - 6));
    for (const char* path : {"/plain", "/gzip", "/deflate", "/raw-deflate"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(Crawl(site.url(QLatin1String(path))).css(), QStringLiteral("p{color:#123}\n"));
    }

    site.page("/sheets", link("/big.css") + link("/small.css"));
    encoded("/big.css", "gzip", gzipped("big{color:#111}" + QByteArray(3 * 1024 * 1024, ' ')));
    encoded("/small.css", "gzip", gzipped("small{color:#222}"));
    EXPECT_EQ(Crawl(site.url("/sheets")).css(), QStringLiteral("small{color:#222}\n"));
}

// Sheets compressed as browsers read them: a list of codings undone in turn,
// every member of a gzip stream, and a sheet whose only fault is the check
// value at its end. Each brings its colour; the limits still hold for what
// the list inflates to, a bomb compressed twice included.
TEST(StylesheetCrawlTest, EveryCodingOfASheetIsUndoneAsABrowserDoes) {
    Site site;
    const auto encoded = [&](const QByteArray& at, const QList<QByteArray>& encodings,
                             const QByteArray& body) {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n";
        for (const QByteArray& encoding : encodings)
            head += "Content-Encoding: " + encoding + "\r\n";
        site.answers[at] = head + "Content-Length: " + QByteArray::number(body.size()) +
                           "\r\nConnection: close\r\n\r\n" + body;
    };
    // A sheet of 1 MiB, so its member is larger than any one read.
    const auto sheet = [](const char* rule) { return rule + QByteArray(1024 * 1024, ' '); };
    QByteArray wrongCheck = gzipped(sheet("crc{color:#333}"));
    wrongCheck[wrongCheck.size() - 8] = char(wrongCheck[wrongCheck.size() - 8] ^ 0xff);
    encoded("/twice.css", {"gzip, gzip"}, gzipped(gzipped(sheet("twice{color:#111}"))));
    encoded("/identity.css", {"identity, gzip"}, gzipped(sheet("identity{color:#222}")));
    encoded("/crc.css", {"gzip"}, wrongCheck);
    encoded("/members.css", {"gzip"}, gzipped("members{color:#444}") + gzipped(sheet("more{color:#555}")));
    // Repeated headers are one list.
    encoded("/repeated.css", {"gzip", "x-gzip"}, gzipped(gzipped("repeated{color:#666}")));
    encoded("/deflated.css", {"deflate, gzip"}, gzipped(qCompress("deflated{color:#777}").mid(4)));
    // Over the sheet limit only once both layers are undone.
    encoded("/bomb.css", {"gzip, gzip"},
            gzipped(gzipped("bomb{color:#888}" + QByteArray(3 * 1024 * 1024, ' '))));
    site.page("/page", link("/twice.css") + link("/identity.css") + link("/crc.css") + link("/members.css") +
                           link("/repeated.css") + link("/deflated.css") + link("/bomb.css"));
    const QString css = Crawl(site.url("/page")).css().simplified();
    for (const char* rule :
         {"twice{color:#111}", "identity{color:#222}", "crc{color:#333}",
          "members{color:#444}more{color:#555}", "repeated{color:#666}", "deflated{color:#777}"})
        EXPECT_TRUE(css.contains(QLatin1String(rule)))
            << rule << " is missing from: " << css.left(300).toStdString();
    EXPECT_FALSE(css.contains(QLatin1String("bomb")));
}

// Heads Qt reads leniently and a browser (or the snapshot's strict proxy)
// otherwise, each before a gzipped sheet: Qt hands some of them over as the
// compressed bytes, some as an empty or interim answer, some inflated or as
// plain text. None
// is taken, each is named in request order, and a plain sheet beside them
// still brings its colour. So is a sheet holding a NUL.
TEST(StylesheetCrawlTest, SheetsABrowserWouldReadOtherwiseAreNamed) {
    Site site;
    const QByteArray body = gzipped("odd{color:#d92e1e}");
    const QByteArray length = "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    const QByteArray status = "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\n";
    const QByteArray gzip = "Content-Encoding: gzip\r\n";
    const QByteArray chunk = QByteArray::number(body.size(), 16) + "\r\n" + body + "\r\n0\r\n\r\n";
    const struct {
        const char* name;
        QByteArray answer;
    } cases[] = {
        {"space-before-colon", status + "Content-Encoding : gzip\r\n" + length + "\r\n" + body},
        {"tab-before-colon", status + "Content-Encoding\t: gzip\r\n" + length + "\r\n" + body},
        // Read by Qt as plain text: still not taken.
        {"space-before-colon-plain",
         "HTTP/1.1 200 OK\r\nContent-Type : text/css\r\nContent-Length: 19\r\n\r\n"
         "text{color:#e76f51}"},
        {"length-space-before-colon",
         status + gzip + "Content-Length : " + QByteArray::number(body.size()) + "\r\n\r\n" + body},
        {"chunked-space-before-colon", status + gzip + "Transfer-Encoding : chunked\r\n\r\n" + chunk},
        {"empty-name", status + ": x\r\n" + gzip + length + "\r\n" + body},
        {"no-break-space-before", status + "Content-Encoding: \xa0gzip\r\n" + length + "\r\n" + body},
        {"no-break-space-after", status + "Content-Encoding: gzip\xa0\r\n" + length + "\r\n" + body},
        {"gzip-transfer-coding", status + "Transfer-Encoding: gzip, chunked\r\n\r\n" + chunk},
        {"two-lengths", status + gzip + length + "Content-Length: " + QByteArray::number(body.size() + 5) +
                            "\r\n\r\n" + body},
        {"chunk-of-2-to-the-63",
         status + gzip + "Transfer-Encoding: chunked\r\n\r\n8000000000000000\r\n" + body},
        {"interim-199", "HTTP/1.1 199 Early\r\n\r\n" + status + gzip + length + "\r\n" + body},
        {"unasked-101", "HTTP/1.1 101 Switching Protocols\r\n\r\n" + status + gzip + length + "\r\n" + body},
    };
    QByteArray page;
    QList<QUrl> odd;
    for (const auto& c : cases) {
        const QByteArray path = "/" + QByteArray(c.name) + ".css";
        site.answers[path] = c.answer;
        page += link(path);
        odd << site.url(QString::fromLatin1(path));
    }
    site.page("/nul.css", QByteArray("nul{color:#2a9d8f}\0", 19), "text/css");
    // Two cookies, which Qt joins with a line feed, are no odd head.
    site.answers["/plain.css"] = "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nSet-Cookie: a=1\r\n"
                                 "Set-Cookie: b=2\r\nContent-Length: 20\r\n\r\nplain{color:#1e6fd9}";
    site.page("/page", page + link("/nul.css") + link("/plain.css"));

    const auto addresses = [](const QList<QUrl>& urls) {
        QStringList texts;
        for (const QUrl& url : urls)
            texts << url.toString() + QStringLiteral(" unreadable");
        return texts.join(QLatin1Char('\n')).toStdString();
    };
    const Crawl crawl(site.url("/page"));
    EXPECT_EQ(crawl.css().toStdString(), "plain{color:#1e6fd9}\n");
    QStringList named;
    for (const WebsiteColors::LeftOutSheet& sheet : crawl.leftOut())
        named << sheet.url.toString() + (sheet.why == WebsiteColors::LeftOutSheet::Why::unreadable
                                             ? QStringLiteral(" unreadable")
                                             : QStringLiteral(" other"));
    EXPECT_EQ(named.join(QLatin1Char('\n')).toStdString(),
              addresses(odd + QList<QUrl>{site.url("/nul.css")}));
}

// A sheet is read in its own encoding, as a browser reads it: by its byte
// order mark, its Content-Type's charset, its @charset rule, else the
// encoding of what referred to it (the page for a link, the importing sheet
// for an import), else UTF-8 with each bad byte as U+FFFD. Every colour
// comes, and nothing is named.
TEST(StylesheetCrawlTest, EveryStylesheetIsReadInItsOwnEncoding) {
    Site site;
    const auto utf16 = [](const QString& text, bool bigEndian) {
        QByteArray bytes;
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8), low = char(c.unicode() & 0xff);
            bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                               : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return bytes;
    };
    site.page("/page",
              link("/plain.css") + link("/latin1.css") + link("/charset.css") + link("/header.css") +
                  link("/bom16.css") + link("/header16.css") + link("/bad-byte.css") + link("/koi8.css"),
              "text/html; charset=utf-8");
    site.page("/plain.css", "plain{color:#e63946}", "text/css");
    site.page("/latin1.css", "/* caf\xe9 \xa9 2009 */ latin1{color:#1d3557}", "text/css");
    site.page("/charset.css", "@charset \"ISO-8859-1\";\n/* caf\xe9 */ charset{color:#a8dadc}", "text/css");
    site.page("/header.css", "header{content:'\x93\x80\x94';color:#457b9d}",
              "text/css; charset=windows-1252");
    site.page("/bom16.css",
              "\xff\xfe" + utf16(QStringLiteral("bom16{content:'\u00e9';color:#2a9d8f}"), false), "text/css");
    site.page("/header16.css", utf16(QStringLiteral("header16{color:#f4a261}"), true),
              "text/css; charset=utf-16be");
    site.page("/bad-byte.css", "bad{color:#e76f51}\xff after{color:#264653}", "text/css");
    // Its import says nothing of its own encoding: it is the importing sheet's.
    site.page("/koi8.css",
              "@charset \"koi8-r\";\n@import \"koi8-import.css\";\nkoi8{content:'\xc1';color:#8ab17d}",
              "text/css");
    site.page("/koi8-import.css", "imported{content:'\xc1';color:#babb74}", "text/css");
    // A page in windows-1252 by its header: its sheets without a word of their own are too.
    site.page("/legacy", link("/legacy.css"), "text/html; charset=iso-8859-1");
    site.page("/legacy.css", "legacy{content:'\x80';color:#cb8427}", "text/css");

    const Crawl crawl(site.url("/page"));
    EXPECT_EQ(crawl.css().toStdString(),
              QStringLiteral(
                  "plain{color:#e63946}\n"
                  "/* caf\ufffd \ufffd 2009 */ latin1{color:#1d3557}\n"
                  "@charset \"ISO-8859-1\";\n/* caf\u00e9 */ charset{color:#a8dadc}\n"
                  "header{content:'\u201c\u20ac\u201d';color:#457b9d}\n"
                  "bom16{content:'\u00e9';color:#2a9d8f}\n"
                  "header16{color:#f4a261}\n"
                  "bad{color:#e76f51}\ufffd after{color:#264653}\n"
                  "@charset \"koi8-r\";\n@import \"koi8-import.css\";\nkoi8{content:'\u0430';color:#8ab17d}\n"
                  "imported{content:'\u0430';color:#babb74}\n")
                  .toStdString());
    EXPECT_TRUE(crawl.leftOut().isEmpty());
    EXPECT_EQ(Crawl(site.url("/legacy")).css(), QStringLiteral("legacy{content:'\u20ac';color:#cb8427}\n"));
}

// A sheet that stops is named with why: one whose head came and then
// nothing, one that stopped partway through its body (what came of it, its
// colours, is taken), one that never answers, one closed before a head, a
// port nothing listens on, and a redirect loop. The sheets beside them still
// come, and no sheet waits out the crawl's deadline.
TEST(StylesheetCrawlTest, SheetsThatStopAreNamedWithWhy) {
    using Why = WebsiteColors::LeftOutSheet::Why;
    StoppingServer stopping;
    const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: 1000\r\n\r\n";
    stopping.answers["/head-stalls.css"] = {head, StoppingServer::Then::stall};
    stopping.answers["/body-stalls.css"] = {head + "stalled{color:#e63946}", StoppingServer::Then::stall};
    stopping.answers["/body-closes.css"] = {head + "closed{color:#1d3557}", StoppingServer::Then::close};
    stopping.answers["/body-resets.css"] = {head + "reset{color:#a8dadc}", StoppingServer::Then::reset};
    stopping.answers["/silent.css"] = {"", StoppingServer::Then::stall};
    stopping.answers["/closes.css"] = {"", StoppingServer::Then::close};
    // Framings a browser reads and Qt's reader cannot: chunk-size lines that
    // end in a bare line feed (Qt waits for a carriage return), and chunks
    // under HTTP/1.0 (a browser reads to the close; Qt takes the first line
    // for a size, reads none and ends with nothing).
    const QByteArray chunked =
        "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nTransfer-Encoding: chunked\r\n\r\n";
    stopping.answers["/bare-line-feeds.css"] = {chunked + "15\nbarelf{color:#e63946}\n0\n\n",
                                                StoppingServer::Then::close};
    stopping.answers["/http10-chunked.css"] = {
        "HTTP/1.0 200 OK\r\nContent-Type: text/css\r\nTransfer-Encoding: "
        "chunked\r\n\r\nhttp10{color:#1d3557}\r\n\r\n",
        StoppingServer::Then::close};
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    const QByteArray nowhere = "http://127.0.0.1:" + QByteArray::number(closedPort) + "/nowhere.css";
    Site site;
    for (int i = 0; i < 12; ++i)
        site.redirect("/loop" + QByteArray::number(i) + ".css", "/loop" + QByteArray::number(i + 1) + ".css");
    site.page("/fine.css", "fine{color:#2a9d8f}", "text/css");
    const QList<std::pair<QByteArray, Why>> sheets = {
        {stopping.url("/head-stalls.css"), Why::timedOut},
        {stopping.url("/body-stalls.css"), Why::cutOff},
        {stopping.url("/body-closes.css"), Why::cutOff},
        {stopping.url("/body-resets.css"), Why::cutOff},
        {stopping.url("/silent.css"), Why::timedOut},
        {stopping.url("/closes.css"), Why::noAnswer},
        {nowhere, Why::noAnswer},
        {site.url("/loop0.css").toEncoded(), Why::tooManyRedirects},
    };
    // Qt's reader gives up on the odd framings its own way: which of the
    // close or the idle time ends them first depends on the machine's pace,
    // so they must be named, with whatever reason that was.
    const QList<QByteArray> oddFramings = {stopping.url("/bare-line-feeds.css"),
                                           stopping.url("/http10-chunked.css")};
    QByteArray page;
    QList<WebsiteColors::LeftOutSheet> expected;
    for (const auto& [address, why] : sheets) {
        page += link(address);
        expected << WebsiteColors::LeftOutSheet{QUrl::fromEncoded(address), why};
    }
    for (const QByteArray& address : oddFramings)
        page += link(address);
    site.page("/page", page + link("/fine.css"));
    WebsiteColors::Limits limits;
    // Long enough for an answer on a loaded machine, short for the stops.
    limits.idleMilliseconds = 2000;
    limits.deadlineMilliseconds = 50000;
    const Crawl crawl(site.url("/page"), limits);
    const QString css = crawl.css().simplified();
    for (const char* rule :
         {"stalled{color:#e63946}", "closed{color:#1d3557}", "reset{color:#a8dadc}", "fine{color:#2a9d8f}"})
        EXPECT_TRUE(css.contains(QLatin1String(rule))) << rule << " is missing from: " << css.toStdString();
    QStringList got, want;
    QList<QUrl> oddNamed;
    for (const WebsiteColors::LeftOutSheet& sheet : crawl.leftOut()) {
        if (oddFramings.contains(sheet.url.toEncoded())) {
            oddNamed << sheet.url;
            continue;
        }
        got << sheet.url.toString() + QLatin1Char(' ') + QString::number(int(sheet.why));
    }
    EXPECT_EQ(oddNamed.size(), oddFramings.size()) << "an odd framing left out with nothing said";
    for (const WebsiteColors::LeftOutSheet& sheet : expected)
        want << sheet.url.toString() + QLatin1Char(' ') + QString::number(int(sheet.why));
    // Each ended by its own idle time, none by the crawl's deadline (which names a sheet still coming as
    // timed out).
    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(), want.join(QLatin1Char('\n')).toStdString());
}

} // namespace
