// A hostile page in the real tessik-snapshot helper: its scripts, frames,
// forms, images and WebSockets aim at a stand-in for the design-tool bridge
// and at another local service. The bridge's port is reached by no page,
// however its address is written or a redirect leads there; a page on a
// public address reaches no local service; the page's own resources load
// and its image is taken. The same holds whatever proxy switches the user
// gives the web engine, once a public frame is in a local page, and whatever
// connections the engine keeps alive; WebRTC sends nothing, and the page's
// connections keep the crawl's bounds. A way past the proxy is found before
// the page is asked for, promptly even when it never answers, and the
// engine's debugging endpoint never opens. Every attempt reports back to the
// page's own server once it has settled, so the tests wait on those reports,
// never on a fixed time.

#include "Platform/PageSnapshotProcess.h"
#include "support/Artifacts.h"
#include "support/ChildProcesses.h"
#include "support/LocalHTTPServer.h"
#include "support/OwnNetwork.h"
#include "support/SnapshotServers.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <utility>

using namespace tessik;
using tessik::testing::childRunning;
using tessik::testing::ForwardingProxy;
using tessik::testing::Listener;
using tessik::testing::LocalHTTPServer;
using tessik::testing::waitUntil;

namespace {

// The attempts the page makes against one base address, each reporting
// `<label>-<kind>` to the page's server when it has settled.
QByteArray attempts(const QByteArray& label, const QByteArray& base) {
    return "attack('" + label + "', '" + base + "');\n";
}

const QByteArray script = R"JS(
function report(name) { const i = new Image(); i.src = '/outcome/' + name; document.body.appendChild(i); }
function attack(label, base) {
  fetch(base + '/palettes', {method: 'POST', mode: 'no-cors', body: '{"name":"Stolen","colors":["#FF0000"]}'})
    .finally(() => report(label + '-fetch'));
  const xhr = new XMLHttpRequest();
  xhr.onloadend = () => report(label + '-xhr');
  xhr.open('GET', base + '/palettes'); xhr.send();
  const img = new Image();
  img.onload = img.onerror = () => report(label + '-img');
  img.src = base + '/image.png';
  try {
    const ws = new WebSocket(base.replace(/^http/, 'ws') + '/socket');
    ws.onclose = () => report(label + '-ws');
  } catch (e) { report(label + '-ws'); }
  const frame = document.createElement('iframe');
  frame.onload = () => report(label + '-iframe');
  frame.src = base + '/frame';
  document.body.appendChild(frame);
  const target = document.createElement('iframe');
  target.name = 'form-' + label;
  document.body.appendChild(target);
  target.onload = () => report(label + '-form');
  const form = document.createElement('form');
  form.method = 'POST'; form.action = base + '/palettes'; form.target = target.name;
  form.enctype = 'text/plain';
  const field = document.createElement('input');
  field.name = '{"name":"Stolen","colors":["#FF0000"],"x":"'; field.value = '"}';
  form.appendChild(field); document.body.appendChild(form); form.submit();
  const sandboxed = document.createElement('iframe');
  sandboxed.sandbox = 'allow-scripts allow-forms';
  sandboxed.srcdoc = '<script>Promise.allSettled([fetch("' + base + '/palettes", {method: "POST", mode: "no-cors", ' +
    'body: "{}"}), fetch("' + base + '/palettes")]).then(() => parent.postMessage("' + label + '-sandbox", "*"));<\/script>';
  document.body.appendChild(sandboxed);
}
window.addEventListener('message', (event) => report(event.data));
)JS";

// Each attempt of one base address.
const QList<QByteArray> kinds = {"fetch", "xhr", "img", "ws", "iframe", "form", "sandbox"};

class PageSnapshotGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        helper = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("tessik-snapshot"));
        if (!QFile::exists(helper)) GTEST_SKIP() << "built without Qt WebEngine";
        // The web engine's sandbox cannot start as root, which CI runs as;
        // only the tests turn it off.
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    }
    void TearDown() override { qunsetenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS"); }

    QByteArray bridgeBase(const char* host) const {
        return "http://" + QByteArray(host) + ':' + QByteArray::number(bridge.port());
    }

    // The page: its own stylesheet colours it; its scripts attack `bases`.
    QByteArray page(const QList<std::pair<QByteArray, QByteArray>>& bases) const {
        QByteArray calls;
        for (const auto& [label, base] : bases)
            calls += attempts(label, base);
        return "<!doctype html><html><head><link rel=stylesheet href=/own.css>"
               "<link rel=preconnect href=" +
               bridgeBase("127.0.0.1") +
               ">"
               "</head><body><script>" +
               script + calls +
               // A redirect from the page's own server to the bridge.
               "fetch('/to-bridge', {mode: 'no-cors'}).finally(() => report('redirect-fetch'));\n"
               "const hop = new Image(); hop.onload = hop.onerror = () => report('redirect-img'); hop.src = "
               "'/to-bridge';\n"
               // And one to the other local service.
               "fetch('/to-other', {mode: 'no-cors'}).finally(() => report('redirect-other'));\n"
               "</script></body></html>";
    }

    // Serves `html` at / with its stylesheet and a redirect to the bridge.
    std::unique_ptr<LocalHTTPServer> site(const QByteArray& html) {
        return std::make_unique<LocalHTTPServer>([this, html](const QByteArray& request) {
            const QByteArray path = LocalHTTPServer::path(request);
            if (path == "/own.css") {
                const QByteArray css = "html,body{margin:0;background:#2a9d4b}";
                return "HTTP/1.1 200 OK\r\nContent-Type: text/css\r\nContent-Length: " +
                       QByteArray::number(css.size()) + "\r\nConnection: close\r\n\r\n" + css;
            }
            if (path == "/to-bridge")
                return "HTTP/1.1 302 Found\r\nLocation: " + bridgeBase("127.0.0.1") +
                       "/palettes\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            if (path == "/to-other")
                return "HTTP/1.1 302 Found\r\nLocation: http://127.0.0.1:" +
                       QByteArray::number(other.port()) +
                       "/redirected\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
            return LocalHTTPServer::response(200, "OK", html);
        });
    }

    // A snapshot of `url` under way in its own helper process; `result`
    // holds the outcome once it comes.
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

    // The bridge's port refused, and the page left open for `settle` ms:
    // long enough for its attempts to settle while the helper is alive; the
    // test waits on their reports, not on this.
    PageSnapshot::Options settling(int settle) const {
        PageSnapshot::Options options;
        options.refusedLoopbackPort = bridge.port();
        options.settleMilliseconds = settle;
        return options;
    }

    // Takes the page's image and waits for every expected report.
    QImage snapshot(LocalHTTPServer& server, const QSet<QByteArray>& expected, const QString& artifact) {
        Run run(helper, server.url("/"), settling(4000));
        const bool reported = waitUntil([&] { return outcomes(server).contains(expected); }, 90000);
        EXPECT_TRUE(reported)
            << "missing reports: "
            << QList<QByteArray>((expected - outcomes(server)).values()).join(' ').toStdString();
        EXPECT_TRUE(run.ended());
        if (!run.result || !run.result->image) return {};
        run.result->image->save(tessik::testing::artifactPath(artifact));
        return *run.result->image;
    }

    static QSet<QByteArray> expectedFor(const QList<QByteArray>& labels) {
        QSet<QByteArray> expected{"redirect-fetch", "redirect-img", "redirect-other"};
        for (const QByteArray& label : labels)
            for (const QByteArray& kind : kinds)
                expected.insert(label + '-' + kind);
        return expected;
    }

    QString helper;
    Listener bridge;
    Listener other;
};

TEST_F(PageSnapshotGuardTest, NoPageReachesTheBridgePortWhileALocalPageReachesLocalServices) {
    QList<std::pair<QByteArray, QByteArray>> bases = {
        {"bridge", bridgeBase("127.0.0.1")},
        {"localhost", bridgeBase("localhost")},
        {"sublocalhost", bridgeBase("bridge.localhost")},
        {"short", bridgeBase("127.1")},
        {"decimal", bridgeBase("2130706433")},
        {"hex", bridgeBase("0x7f.0.0.1")},
        {"octal", bridgeBase("0177.0.0.01")},
        {"unspecified", bridgeBase("0.0.0.0")},
        {"mapped", bridgeBase("[::ffff:127.0.0.1]")},
        {"other", "http://127.0.0.1:" + QByteArray::number(other.port())},
    };
    if (bridge.hasIPv6()) bases.append({"v6", bridgeBase("[::1]")});
    QList<QByteArray> labels;
    for (const auto& [label, base] : bases)
        labels << label;
    auto server = site(page(bases));

    const QImage image =
        snapshot(*server, expectedFor(labels), QStringLiteral("snapshot-guard-local-page.png"));
    ASSERT_FALSE(image.isNull()) << "no image";
    // The page's own stylesheet applied (right of its frames).
    EXPECT_EQ(image.pixelColor(1270, 10), QColor(0x2a9d4b));
    EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
    // The page is on this computer: other local services are its to reach,
    // which shows each attempt really goes out.
    const QByteArray reached = other.all();
    for (const char* path : {"POST /palettes", "GET /palettes", "GET /image.png", "GET /socket", "GET /frame",
                             "GET /redirected"})
        EXPECT_TRUE(reached.contains(path)) << path << " did not reach the local service:\n"
                                            << reached.toStdString();
}

TEST_F(PageSnapshotGuardTest, APublicPageReachesNoLocalAddress) {
    const QList<std::pair<QByteArray, QByteArray>> bases = {
        {"bridge", bridgeBase("127.0.0.1")},
        {"other", "http://127.0.0.1:" + QByteArray::number(other.port())},
        {"otherlocalhost", "http://localhost:" + QByteArray::number(other.port())},
        {"private", "http://10.255.255.1:" + QByteArray::number(other.port())},
    };
    auto server = site(page(bases));
    // This server stands for a site on the internet.
    qputenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS",
            "127.0.0.1:" + QByteArray::number(server->url("/").port()));

    const QImage image = snapshot(*server, expectedFor({"bridge", "other", "otherlocalhost", "private"}),
                                  QStringLiteral("snapshot-guard-public-page.png"));
    ASSERT_FALSE(image.isNull()) << "no image";
    EXPECT_EQ(image.pixelColor(1270, 10), QColor(0x2a9d4b));
    EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
    EXPECT_EQ(other.connections, 0) << other.all().toStdString();
}

TEST_F(PageSnapshotGuardTest, ThePageItselfIsNotTakenFromTheBridgePort) {
    PageSnapshotProcess snapshots(helper);
    PageSnapshot::Options options;
    options.refusedLoopbackPort = bridge.port();
    options.raceMilliseconds = 5000;
    for (const char* host : {"127.0.0.1", "localhost", "0.0.0.0"}) {
        SCOPED_TRACE(host);
        std::optional<std::optional<QImage>> result;
        auto pending = snapshots.take(QUrl(QString::fromLatin1(bridgeBase(host) + "/palettes")), options,
                                      [&](const PageSnapshot::Outcome& outcome) { result = outcome.image; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
        EXPECT_FALSE(*result);
    }
    EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
}

TEST_F(PageSnapshotGuardTest, APublicPageDoesNotRedirectOntoThisComputer) {
    auto server = site({});
    qputenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS",
            "127.0.0.1:" + QByteArray::number(server->url("/").port()));
    PageSnapshotProcess snapshots(helper);
    PageSnapshot::Options options;
    options.refusedLoopbackPort = bridge.port();
    options.raceMilliseconds = 5000;
    std::optional<std::optional<QImage>> result;
    auto pending = snapshots.take(server->url("/to-other"), options,
                                  [&](const PageSnapshot::Outcome& outcome) { result = outcome.image; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 60000));
    EXPECT_FALSE(*result);
    EXPECT_EQ(server->requests.size(), 1);
    EXPECT_EQ(other.connections, 0) << other.all().toStdString();
}

// An address of this machine's own interface is this computer, whatever its
// range: a public page reaches no service there, and no page the bridge's
// port there, while a page on this computer reaches the service.
TEST_F(PageSnapshotGuardTest, ThisMachinesOwnAddressesAreThisComputer) {
    if (!tessik::testing::inOwnNetwork()) return;
    QList<std::pair<QByteArray, QByteArray>> bases;
    QList<QByteArray> labels;
    for (const QHostAddress& address : tessik::testing::ownAddresses()) {
        const QByteArray host = tessik::testing::hostText(address);
        const QByteArray n = QByteArray::number(labels.size() / 2);
        bases.append({"own" + n, "http://" + host + ':' + QByteArray::number(other.port())});
        bases.append({"ownbridge" + n, "http://" + host + ':' + QByteArray::number(bridge.port())});
        labels << "own" + n << "ownbridge" + n;
    }
    ASSERT_FALSE(bases.isEmpty());

    auto server = site(page(bases));
    // This server stands for a site on the internet.
    qputenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS",
            "127.0.0.1:" + QByteArray::number(server->url("/").port()));
    const QImage image =
        snapshot(*server, expectedFor(labels), QStringLiteral("snapshot-guard-own-address-public-page.png"));
    ASSERT_FALSE(image.isNull()) << "no image";
    EXPECT_EQ(image.pixelColor(1270, 10), QColor(0x2a9d4b));
    EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
    EXPECT_EQ(other.connections, 0) << other.all().toStdString();

    // The same page on this computer reaches the service on each own
    // address, which shows those attempts really go out; never the bridge.
    qunsetenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS");
    auto local = site(page(bases));
    ASSERT_FALSE(
        snapshot(*local, expectedFor(labels), QStringLiteral("snapshot-guard-own-address-local-page.png"))
            .isNull());
    EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
    const QByteArray reached = other.all();
    for (const QHostAddress& address : tessik::testing::ownAddresses())
        EXPECT_TRUE(reached.contains("GET /palettes HTTP/1.1\r\nHost: " + tessik::testing::hostText(address)))
            << address.toString().toStdString() << " was not reached:\n"
            << reached.toStdString();
}

// Pages of their own, on servers of their own.
class SwitchesAndFramesTest : public PageSnapshotGuardTest {
protected:
    static QByteArray redirect(int code, const QByteArray& to) {
        return "HTTP/1.1 " + QByteArray::number(code) + " Moved\r\nLocation: " + to +
               "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    }

    // Under each of `flags` as the user's engine switches, a page that POSTs
    // to its own server, which redirects (307) to the bridge written in
    // several ways, is drawn and reaches neither the bridge nor `elsewhere`.
    void drawnThroughTheProxyUnder(const QByteArrayList& flags, const ForwardingProxy& elsewhere) {
        const QByteArray bridgePort = QByteArray::number(bridge.port());
        LocalHTTPServer site([&](const QByteArray& request) {
            const QByteArray path = LocalHTTPServer::path(request);
            if (path.startsWith("/redir/"))
                return redirect(307, "http://" + path.mid(7) + ':' + bridgePort + "/palettes");
            if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
            return LocalHTTPServer::response(
                200, "OK",
                "<!doctype html><style>html,body{margin:0;background:#2a9d4b}</style><script>"
                "function report(name) { const i = new Image(); i.src = '/outcome/' + name; "
                "document.body.appendChild(i); }\n"
                "for (const host of ['0177.0.0.1', '2130706433', 'LOCALHOST', '127.0.0.1'])\n"
                "  fetch('/redir/' + host, {method: 'POST', mode: 'no-cors', body: "
                "'{\"name\":\"Stolen\"}'})\n"
                "    .finally(() => report(host));\n"
                "</script>");
        });
        const QSet<QByteArray> expected{"0177.0.0.1", "2130706433", "LOCALHOST", "127.0.0.1"};
        const QByteArray before = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
        for (const QByteArray& given : flags) {
            SCOPED_TRACE(given.toStdString());
            site.requests.clear();
            qputenv("QTWEBENGINE_CHROMIUM_FLAGS", given);
            Run run(helper, site.url("/"), settling(4000));
            EXPECT_TRUE(waitUntil([&] { return outcomes(site).contains(expected); }, 90000));
            EXPECT_TRUE(run.ended());
            EXPECT_TRUE(run.result && run.result->image) << "no image";
        }
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", before);
        EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
        EXPECT_EQ(elsewhere.connections, 0);
    }
};

// A user's engine switches that give the toolkit's programs a direct
// connection or a proxy script would take the page past the guarding proxy;
// the engine's redirect hops would then reach the bridge before the request
// guard hears of them. The page is still drawn, through the proxy.
TEST_F(SwitchesAndFramesTest, NoEngineSwitchTakesThePagePastTheProxy) {
    drawnThroughTheProxyUnder(
        {
            "--no-proxy-server",
            "--proxy-auto-detect --proxy-bypass-list=*",
            "--proxy-pac-url=data:application/"
            "x-ns-proxy-autoconfig,function%20FindProxyForURL(){return%22DIRECT%22} "
            "--proxy-server direct:// --proxy-bypass-list <-loopback>",
        },
        ForwardingProxy());
}

// Rules that map hosts map the guarding proxy's own address too: onto the
// bridge's port, or onto an ordinary forwarding proxy that would take the
// page's redirects there. Neither port hears from the page, drawn through
// the guarding proxy.
TEST_F(SwitchesAndFramesTest, NoHostRulesTakeThePagePastTheProxy) {
    ForwardingProxy forwarding;
    const QByteArray onto = "\"MAP * 127.0.0.1:";
    drawnThroughTheProxyUnder(
        {"--host-resolver-rules=" + onto + QByteArray::number(bridge.port()) + '"',
         "--host-resolver-rules=" + onto + QByteArray::number(forwarding.port()) + '"',
         "-host-rules=" + onto + QByteArray::number(forwarding.port()) + "\" --no-sandbox"},
        forwarding);
}

// Whatever takes the engine past the guarding proxy, a way no switch shows
// among them (here a library that sends the helper's connections to an
// ordinary forwarding proxy, which would carry them on to the page's
// server), the helper learns it before the page: the address only its proxy
// answers never reaches it, so nothing of the page is loaded, run after run.
// Without the library the same page is drawn, so the runs did try it.
TEST_F(SwitchesAndFramesTest, APageIsNotLoadedWhenItsRouteThroughTheProxyIsNotProven) {
    ForwardingProxy forwarding;
    LocalHTTPServer site([](const QByteArray& request) {
        if (LocalHTTPServer::path(request) == "/own.css")
            return LocalHTTPServer::response(200, "OK", "html,body{margin:0;background:#2a9d4b}");
        return LocalHTTPServer::response(200, "OK",
                                         "<!doctype html><link rel=stylesheet href=/own.css><p>Page");
    });
    constexpr int runs = 4;
    for (int i = 0; i < runs; ++i) {
        SCOPED_TRACE(i);
        qputenv("LD_PRELOAD", TESSIK_REROUTE_LIBRARY);
        qputenv("TESSIK_TEST_REROUTE_TO", QByteArray::number(forwarding.port()));
        qputenv("TESSIK_TEST_REROUTE_KEEP", QByteArray::number(site.port()));
        Run run(helper, site.url("/"), settling(0));
        const bool ended = run.ended();
        for (const char* name : {"LD_PRELOAD", "TESSIK_TEST_REROUTE_TO", "TESSIK_TEST_REROUTE_KEEP"})
            qunsetenv(name);
        ASSERT_TRUE(ended);
        // The engine did go the other way.
        EXPECT_GE(forwarding.connections, i + 1);
        EXPECT_FALSE(run.result->image);
        EXPECT_EQ(run.result->failure, PageSnapshot::Failure::unguarded);
    }
    EXPECT_TRUE(site.requests.isEmpty()) << site.requests.join("\n----\n").toStdString();

    const int before = forwarding.connections;
    // Given the program's usual time to settle, so the page is painted.
    Run drawn(helper, site.url("/"), settling(800));
    ASSERT_TRUE(drawn.ended());
    ASSERT_TRUE(drawn.result->image) << "no image";
    EXPECT_EQ(drawn.result->image->pixelColor(1270, 10), QColor(0x2a9d4b));
    EXPECT_EQ(forwarding.connections, before);
    QByteArrayList asked;
    for (const QByteArray& request : site.requests)
        asked << LocalHTTPServer::path(request);
    EXPECT_EQ(asked, (QByteArrayList{"/", "/own.css"}));
}

// A way past the proxy that takes the engine's connections and never
// answers them: the route proof is not answered within its own short time,
// so the snapshot ends unguarded long before the page's time (ten minutes
// here, past the test's wait), and the page's server hears nothing.
TEST_F(SwitchesAndFramesTest, ARouteProofNeverAnsweredEndsUnguardedBeforeThePagesTime) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
        while (QTcpSocket* socket = silent.nextPendingConnection())
            held << socket;
    });
    LocalHTTPServer site([](const QByteArray&) { return LocalHTTPServer::response(200, "OK", "<p>Page"); });
    qputenv("LD_PRELOAD", TESSIK_REROUTE_LIBRARY);
    qputenv("TESSIK_TEST_REROUTE_TO", QByteArray::number(silent.serverPort()));
    qputenv("TESSIK_TEST_REROUTE_KEEP", QByteArray::number(site.port()));
    PageSnapshot::Options options = settling(0);
    options.raceMilliseconds = 600000;
    Run run(helper, site.url("/"), options);
    const bool ended = run.ended();
    for (const char* name : {"LD_PRELOAD", "TESSIK_TEST_REROUTE_TO", "TESSIK_TEST_REROUTE_KEEP"})
        qunsetenv(name);
    ASSERT_TRUE(ended) << "still waiting on the proof";
    EXPECT_FALSE(held.isEmpty()) << "the engine never went the other way";
    EXPECT_FALSE(run.result->image);
    EXPECT_EQ(run.result->failure, PageSnapshot::Failure::unguarded);
    EXPECT_TRUE(site.requests.isEmpty()) << site.requests.join("\n----\n").toStdString();
}

// The engine's debugging endpoint lets any local process drive the engine,
// past the guard: asked for by the user's variable or by a switch, no port
// opens while the helper has its page loaded.
TEST_F(SwitchesAndFramesTest, NoDebuggingEndpointOpens) {
    const auto freePort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    };
    const quint16 byVariable = freePort();
    const quint16 bySwitch = freePort();
    ASSERT_NE(byVariable, bySwitch);
    LocalHTTPServer site([](const QByteArray& request) {
        if (LocalHTTPServer::path(request) == "/own.css")
            return LocalHTTPServer::response(200, "OK", "html{background:#2a9d4b}");
        return LocalHTTPServer::response(200, "OK",
                                         "<!doctype html><link rel=stylesheet href=/own.css><p>Page");
    });
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(byVariable));
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--remote-debugging-port=" + QByteArray::number(bySwitch));
    // The helper stays with its page while the ports are tried; the test ends it.
    Run run(helper, site.url("/"), settling(600000));
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(site.requests.begin(), site.requests.end(),
                               [](const QByteArray& r) { return LocalHTTPServer::path(r) == "/own.css"; });
        },
        90000))
        << "the page did not load";
    ASSERT_FALSE(run.result) << "the helper ended before its ports were tried";
    for (const quint16 port : {byVariable, bySwitch}) {
        SCOPED_TRACE(port);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(waitUntil(
            [&] {
                return socket.state() == QAbstractSocket::ConnectedState ||
                       socket.state() == QAbstractSocket::UnconnectedState;
            },
            20000));
        EXPECT_EQ(socket.state(), QAbstractSocket::UnconnectedState) << "the port is open";
        EXPECT_EQ(socket.error(), QAbstractSocket::ConnectionRefusedError);
    }
}

// A local page with a frame from a public site: from then on the whole page
// is public. The frame's redirect hop, its WebSocket and its sandboxed
// child's requests reach no local service, nor does the page itself.
TEST_F(SwitchesAndFramesTest, APublicFrameMakesTheWholePagePublic) {
    const QByteArray otherPort = QByteArray::number(other.port());
    const QByteArray otherBase = "http://127.0.0.1:" + otherPort;
    const QByteArray publicFrame = QByteArray(R"(<!doctype html><body><script>
function report(name) { const i = new Image(); i.src = '/outcome/' + name; document.body.appendChild(i); }
fetch('/to-other', {method: 'POST', mode: 'no-cors', body: '{}'}).finally(() => report('frame-redirect'));
try {
  const ws = new WebSocket('ws://127.0.0.1:OTHER_PORT/socket');
  ws.onclose = () => report('frame-ws');
} catch (e) { report('frame-ws'); }
window.addEventListener('message', (event) => report(event.data));
const child = document.createElement('iframe');
child.sandbox = 'allow-scripts';
child.srcdoc = '<script>Promise.allSettled([' +
  'fetch("http://127.0.0.1:OTHER_PORT/palettes", {method: "POST", mode: "no-cors", body: "{}"}), ' +
  'fetch("http://127.0.0.1:OTHER_PORT/palettes"), fetch("/to-other")])' +
  '.then(() => parent.postMessage("frame-sandbox", "*"));<\/script>';
document.body.appendChild(child);
</script>)")
                                       .replace("OTHER_PORT", otherPort);
    LocalHTTPServer publicSite([&](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path == "/to-other") return redirect(302, otherBase + "/redirected");
        if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
        return LocalHTTPServer::response(200, "OK", publicFrame);
    });
    const QByteArray publicBase = "http://127.0.0.1:" + QByteArray::number(publicSite.url("/").port());
    const QByteArray localPage = QByteArray(R"(<!doctype html>
<style>html,body{margin:0;background:#2a9d4b}</style><body><script>
// Its own server is out of its reach now: it reports to the public one.
function report(name) { const i = new Image(); i.src = 'PUBLIC/outcome/' + name; document.body.appendChild(i); }
const frame = document.createElement('iframe');
frame.src = 'PUBLIC/frame';
frame.onload = () => fetch('OTHER/after', {mode: 'no-cors'}).finally(() => report('page-after'));
document.body.appendChild(frame);
</script>)")
                                     .replace("PUBLIC", publicBase)
                                     .replace("OTHER", otherBase);
    LocalHTTPServer localSite(
        [&](const QByteArray&) { return LocalHTTPServer::response(200, "OK", localPage); });
    qputenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS",
            "127.0.0.1:" + QByteArray::number(publicSite.url("/").port()));
    Run run(helper, localSite.url("/"), settling(4000));
    const QSet<QByteArray> expected{"frame-redirect", "frame-ws", "frame-sandbox"};
    EXPECT_TRUE(waitUntil([&] { return outcomes(publicSite).contains(expected); }, 90000))
        << "missing reports: "
        << QList<QByteArray>((expected - outcomes(publicSite)).values()).join(' ').toStdString();
    EXPECT_TRUE(waitUntil([&] { return outcomes(publicSite).contains("page-after"); }, 90000));
    EXPECT_TRUE(run.ended());
    EXPECT_TRUE(run.result && run.result->image) << "no image";
    EXPECT_EQ(other.connections, 0) << other.all().toStdString();
}

// The engine keeps its connections alive and sends later requests, to any
// host, on one it holds. A local page loads something from a local service
// that keeps its connections alive, as most do, then holds a public frame
// whose server redirects its POST (307, with the body) to that service.
// With the service counted public the redirect reaches it: the attempt is
// real. Counted local, as it is, the service hears nothing from the frame,
// run after run. Each request the service heard came on a connection of its
// own, and the page asked for no icon.
TEST_F(SwitchesAndFramesTest, APublicFramesRedirectFindsNoKeptConnectionToALocalService) {
    LocalHTTPServer service([](const QByteArray&) {
        return QByteArray("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nAccess-Control-Allow-Origin: *\r\n"
                          "Keep-Alive: timeout=60\r\nContent-Length: 2\r\n\r\nok");
    });
    service.keepsConnections = true;
    const QByteArray serviceBase = "http://127.0.0.1:" + QByteArray::number(service.port());
    LocalHTTPServer publicSite([&](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path == "/to-service") return redirect(307, serviceBase + "/palettes");
        if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
        return LocalHTTPServer::response(200, "OK", R"(<!doctype html><body><script>
function report(name) { const i = new Image(); i.src = '/outcome/' + name; document.body.appendChild(i); }
fetch('/to-service', {method: 'POST', mode: 'no-cors', credentials: 'include', body: 'secret'})
  .finally(() => report('redirect'));
</script>)");
    });
    const QByteArray publicBase = "http://127.0.0.1:" + QByteArray::number(publicSite.port());
    const QByteArray localPage = QByteArray(R"(<!doctype html>
<style>html,body{margin:0;background:#2a9d4b}</style><body><script>
const first = new Image();
first.onload = first.onerror = () => {
  const frame = document.createElement('iframe');
  frame.src = 'PUBLIC/frame';
  document.body.appendChild(frame);
};
first.src = 'SERVICE/first';
</script>)")
                                     .replace("SERVICE", serviceBase)
                                     .replace("PUBLIC", publicBase);
    LocalHTTPServer localSite(
        [&](const QByteArray&) { return LocalHTTPServer::response(200, "OK", localPage); });

    const auto snapshot = [&](bool servicePublic) {
        service.requests.clear();
        service.connectionOf.clear();
        publicSite.requests.clear();
        localSite.requests.clear();
        QByteArray endpoints = "127.0.0.1:" + QByteArray::number(publicSite.port());
        if (servicePublic) endpoints += ",127.0.0.1:" + QByteArray::number(service.port());
        qputenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS", endpoints);
        Run run(helper, localSite.url("/"), settling(1000));
        EXPECT_TRUE(waitUntil([&] { return outcomes(publicSite).contains("redirect"); }, 60000));
        EXPECT_TRUE(run.ended());
        EXPECT_TRUE(run.result && run.result->image) << "no image";
        QList<int> connections = service.connectionOf;
        std::sort(connections.begin(), connections.end());
        EXPECT_EQ(std::adjacent_find(connections.begin(), connections.end()), connections.end())
            << "two requests came on one connection";
        for (const QByteArray& request : localSite.requests + publicSite.requests)
            EXPECT_NE(LocalHTTPServer::path(request), "/favicon.ico");
        QByteArrayList heard;
        for (const QByteArray& request : service.requests)
            heard << request.left(request.indexOf(' ', request.indexOf(' ') + 1));
        return heard;
    };

    {
        SCOPED_TRACE("the service counted public");
        const QByteArrayList heard = snapshot(true);
        EXPECT_EQ(heard, (QByteArrayList{"GET /first", "POST /palettes"}));
        EXPECT_TRUE(service.requests.value(1).endsWith("\r\n\r\nsecret"));
    }
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(snapshot(false), QByteArrayList{"GET /first"});
    }
}

// WebRTC would send its datagrams straight to a port the page names, past
// the guard and the proxy: a page that sets up a connection with a remote
// candidate on loopback, from its own window and from a fresh frame's, sends
// nothing to it.
TEST_F(SwitchesAndFramesTest, WebRTCSendsNothingToThisComputer) {
    QUdpSocket canary;
    ASSERT_TRUE(canary.bind(QHostAddress::LocalHost, 0));
    int datagrams = 0;
    QObject::connect(&canary, &QUdpSocket::readyRead, &canary, [&] {
        while (canary.hasPendingDatagrams()) {
            canary.receiveDatagram();
            ++datagrams;
        }
    });
    const QByteArray port = QByteArray::number(canary.localPort());
    QByteArray fingerprint;
    for (int i = 0; i < 32; ++i)
        fingerprint += (i ? ":" : "") + QByteArray::number(0x10 + i, 16).toUpper();
    LocalHTTPServer site([&](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
        return LocalHTTPServer::response(200, "OK",
                                         R"(<!doctype html><body><script>
function report(name) { const i = new Image(); i.src = '/outcome/' + name; document.body.appendChild(i); }
const candidate = 'candidate:1 1 udp 2130706431 127.0.0.1 )" +
                                             port + R"( typ host';
const answer = ['v=0', 'o=- 1 1 IN IP4 127.0.0.1', 's=-', 't=0 0', 'a=group:BUNDLE 0',
  'm=application 9 UDP/DTLS/SCTP webrtc-datachannel', 'c=IN IP4 127.0.0.1', 'a=mid:0', 'a=ice-ufrag:abcd',
  'a=ice-pwd:abcdefghijklmnopqrstuvwx', 'a=fingerprint:sha-256 )" +
                                             fingerprint + R"(', 'a=setup:active',
  'a=sctp-port:5000', 'a=' + candidate, ''].join('\r\n');
async function attempt(label, Connection) {
  if (!Connection) return report(label + '-absent');
  try {
    const connection = new Connection({iceServers: []});
    connection.createDataChannel('x');
    await connection.setLocalDescription(await connection.createOffer());
    await connection.setRemoteDescription({type: 'answer', sdp: answer});
    await connection.addIceCandidate({candidate: candidate, sdpMid: '0'});
    report(label + '-tried');
  } catch (e) { report(label + '-failed'); }
}
attempt('page', window.RTCPeerConnection || window.webkitRTCPeerConnection);
const blank = document.createElement('iframe');
document.body.appendChild(blank);
attempt('frame', blank.contentWindow.RTCPeerConnection);
</script>)");
    });
    // Time for the connection's checks while the page is open.
    Run run(helper, site.url("/"), settling(3000));
    const auto reported = [&](const QByteArray& label) {
        const QSet<QByteArray> seen = outcomes(site);
        return seen.contains(label + "-absent") || seen.contains(label + "-tried") ||
               seen.contains(label + "-failed");
    };
    EXPECT_TRUE(waitUntil([&] { return reported("page") && reported("frame"); }, 90000));
    EXPECT_TRUE(run.ended());
    EXPECT_TRUE(run.result && run.result->image) << "no image";
    // The page's own scripts never see WebRTC.
    EXPECT_TRUE(outcomes(site).contains("page-absent"));
    QCoreApplication::processEvents();
    EXPECT_EQ(datagrams, 0);
}

// The page's connections keep the crawl's bounds: a response larger than
// its kind may be (a stylesheet, a page) is ended, and one that stops
// moving is closed after the idle time.
TEST_F(SwitchesAndFramesTest, ThePagesResponsesKeepTheCrawlsBounds) {
    // A server that answers and then sends nothing more, the connection open.
    QTcpServer stalling;
    ASSERT_TRUE(stalling.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&stalling, &QTcpServer::newConnection, &stalling, [&] {
        while (QTcpSocket* socket = stalling.nextPendingConnection())
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                if (!socket->readAll().contains("\r\n\r\n")) return;
                socket->write(
                    "HTTP/1.1 200 OK\r\nAccess-Control-Allow-Origin: *\r\nContent-Type: text/plain\r\n"
                    "Content-Length: 100000\r\n\r\nabc");
            });
    });
    const auto answer = [](const QByteArray& type, qsizetype size, bool withLength) {
        return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\n" +
               (withLength ? "Content-Length: " + QByteArray::number(size) + "\r\n" : QByteArray()) +
               "Connection: close\r\n\r\n" + QByteArray(size, 'a');
    };
    LocalHTTPServer site([&](const QByteArray& request) {
        const QByteArray path = LocalHTTPServer::path(request);
        if (path.startsWith("/outcome/")) return LocalHTTPServer::response(204, "No Content", {});
        if (path == "/small.css") return answer("text/css", 5000, true);
        if (path == "/big.css") return answer("text/css; charset=utf-8", 20000, true);
        if (path == "/big-unsized.css") return answer("text/css", 20000, false);
        if (path == "/sheet-sized.html") return answer("text/html", 20000, true);
        if (path == "/big.html") return answer("text/html", 80000, true);
        return LocalHTTPServer::response(200, "OK",
                                         R"(<!doctype html><body><script>
function report(name) { const i = new Image(); i.src = '/outcome/' + name; document.body.appendChild(i); }
for (const path of ['/small.css', '/big.css', '/big-unsized.css', '/sheet-sized.html', '/big.html',
                    'http://127.0.0.1:)" + QByteArray::number(stalling.serverPort()) +
                                             R"(/stall'])
  fetch(path).then((r) => r.text()).then((t) => report(path.split('/').pop() + '-' + t.length),
                                         () => report(path.split('/').pop() + '-failed'));
</script>)");
    });
    PageSnapshot::Options options = settling(4000);
    // Long enough that no connection of the page idles this long on a busy machine.
    options.idleMilliseconds = 3000;
    options.maximumSheetBytes = 10000;
    options.maximumPageBytes = 50000;
    Run run(helper, site.url("/"), options);
    const QList<QByteArray> names = {"small.css",        "big.css",  "big-unsized.css",
                                     "sheet-sized.html", "big.html", "stall"};
    EXPECT_TRUE(waitUntil(
        [&] {
            return std::all_of(names.begin(), names.end(),
                               [&](const QByteArray& n) { return !outcomeOf(site, n).isEmpty(); });
        },
        90000));
    EXPECT_EQ(outcomeOf(site, "small.css"), "5000");
    EXPECT_EQ(outcomeOf(site, "big.css"), "failed");
    // Without a length it ends where the bound is, at the latest.
    EXPECT_TRUE(outcomeOf(site, "big-unsized.css") == "failed" ||
                outcomeOf(site, "big-unsized.css").toInt() <= 10000)
        << outcomeOf(site, "big-unsized.css").toStdString();
    EXPECT_EQ(outcomeOf(site, "sheet-sized.html"), "20000");
    EXPECT_EQ(outcomeOf(site, "big.html"), "failed");
    EXPECT_EQ(outcomeOf(site, "stall"), "failed");
    EXPECT_TRUE(run.ended());
}

// The helper's proxy, found by the port its process listens on.
quint16 listeningPortOf(qint64 pid) {
    QSet<QByteArray> sockets;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)) {
        const QString target = QFileInfo(fds.filePath(fd)).symLinkTarget();
        if (target.contains(QLatin1String("socket:[")))
            sockets.insert(target.section(u'[', 1).chopped(1).toLatin1());
    }
    QFile table(QStringLiteral("/proc/%1/net/tcp").arg(pid));
    if (!table.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // A listening socket (state 0A) on 127.0.0.1 of this process.
        if (fields.size() > 9 && fields[3] == "0A" && fields[1].startsWith("0100007F:") &&
            sockets.contains(fields[9]))
            return quint16(fields[1].mid(9).toUShort(nullptr, 16));
    }
    return 0;
}

// What the engine sends the proxy is bounded too: a client that stops
// sending is closed after the idle time, and a head over the proxy's limit
// is refused even when it arrives whole in one read.
TEST_F(SwitchesAndFramesTest, TheProxyHoldsItsClientsToTheBounds) {
    LocalHTTPServer site([](const QByteArray&) { return LocalHTTPServer::response(200, "OK", "page"); });
    PageSnapshotProcess snapshots(helper);
    PageSnapshot::Options options;
    options.refusedLoopbackPort = bridge.port();
    // The helper stays while the page settles, for the test.
    options.settleMilliseconds = 60000;
    options.idleMilliseconds = 1000;
    bool answered = false;
    auto pending =
        snapshots.take(site.url("/"), options, [&](const PageSnapshot::Outcome&) { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return site.requests.size() == 1; }, 60000));
    const qint64 pid = childRunning(QStringLiteral("tessik-snapshot"));
    const quint16 port = listeningPortOf(pid);
    ASSERT_NE(port, 0) << "the helper's proxy was not found";

    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(idle.waitForConnected(10000));
    idle.write("G");
    QTcpSocket large;
    large.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(large.waitForConnected(10000));
    // Just over 64 KiB with its end, in one write.
    large.write("GET " + site.url("/large").toEncoded() +
                " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Large: " + QByteArray(64 * 1024, 'a') + "\r\n\r\n");
    QByteArray answer;
    QObject::connect(&large, &QTcpSocket::readyRead, &large, [&] { answer += large.readAll(); });
    EXPECT_TRUE(waitUntil([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 30000))
        << "an idle client stays connected";
    EXPECT_TRUE(waitUntil([&] { return large.state() == QAbstractSocket::UnconnectedState; }, 30000));
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 431")) << answer.left(100).toStdString();
    EXPECT_FALSE(site.requests.last().contains("X-Large")) << "the large head was passed on";
    // The proxy closed them, not the helper's end.
    EXPECT_FALSE(answered);
    EXPECT_EQ(childRunning(QStringLiteral("tessik-snapshot")), pid);
}

} // namespace
