// A hostile page in the real tessik-snapshot helper: its scripts, frames,
// forms, images and WebSockets aim at a stand-in for the design-tool bridge
// and at another local service. The bridge's port is reached by no page,
// however its address is written or a redirect leads there; a page on a
// public address reaches no local service; the page's own resources load
// and its image is taken. Every attempt reports back to the page's own
// server once it has settled, so the tests wait on those reports, never on
// a fixed time.

#include "Platform/PageSnapshotProcess.h"
#include "support/Artifacts.h"
#include "support/LocalHTTPServer.h"
#include "support/OwnNetwork.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <memory>

using namespace tessik;
using tessik::testing::LocalHTTPServer;
using tessik::testing::waitUntil;

namespace {

// A TCP listener on 127.0.0.1 and, where the machine has it, ::1 with the
// same port (in a network of the test's own, on every address, as a
// careless local service listens): it keeps what every connection sent and
// answers each request with 404, so nothing on the page waits for it.
class Listener : public QObject {
public:
    Listener() {
        if (tessik::testing::ownAddresses().isEmpty()) {
            v4.listen(QHostAddress::LocalHost, 0);
            v6.listen(QHostAddress::LocalHostIPv6, v4.serverPort());
        } else {
            v4.listen(QHostAddress::Any, 0);
        }
        for (QTcpServer* server : {&v4, &v6})
            connect(server, &QTcpServer::newConnection, this, [this, server] {
                while (QTcpSocket* socket = server->nextPendingConnection()) {
                    ++connections;
                    received << QByteArray();
                    const qsizetype index = received.size() - 1;
                    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, index] {
                        received[index] += socket->readAll();
                        if (received[index].contains("\r\n\r\n")) {
                            socket->write(
                                "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
                            socket->disconnectFromHost();
                        }
                    });
                    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                }
            });
    }
    quint16 port() const { return v4.serverPort(); }
    bool hasIPv6() const { return v6.isListening(); }
    QByteArray all() const { return received.join("\n----\n"); }

    int connections = 0;
    QList<QByteArray> received;

private:
    QTcpServer v4;
    QTcpServer v6;
};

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

    static QSet<QByteArray> outcomes(const LocalHTTPServer& server) {
        QSet<QByteArray> seen;
        for (const QByteArray& request : server.requests) {
            const QByteArray path = LocalHTTPServer::path(request);
            if (path.startsWith("/outcome/")) seen.insert(path.mid(9));
        }
        return seen;
    }

    // Takes the page's image and waits for every expected report.
    QImage snapshot(LocalHTTPServer& server, const QSet<QByteArray>& expected, const QString& artifact) {
        PageSnapshotProcess snapshots(helper);
        PageSnapshot::Options options;
        options.refusedLoopbackPort = bridge.port();
        // Long enough for the attempts to settle while the helper is alive;
        // the test waits on their reports, not on this.
        options.settleMilliseconds = 4000;
        std::optional<std::optional<QImage>> result;
        auto pending = snapshots.take(server.url("/"), options,
                                      [&](const PageSnapshot::Outcome& outcome) { result = outcome.image; });
        const bool reported = waitUntil([&] { return outcomes(server).contains(expected); }, 90000);
        EXPECT_TRUE(reported)
            << "missing reports: "
            << QList<QByteArray>((expected - outcomes(server)).values()).join(' ').toStdString();
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }, 90000));
        if (!result || !*result) return {};
        (*result)->save(tessik::testing::artifactPath(artifact));
        return **result;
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
    qputenv("TESSIK_SNAPSHOT_TEST_PUBLIC_ENDPOINTS", "127.0.0.1:" + QByteArray::number(server->url("/").port()));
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
        snapshot(*local, expectedFor(labels), QStringLiteral("snapshot-guard-own-address-local-page.png")).isNull());
    EXPECT_EQ(bridge.connections, 0) << bridge.all().toStdString();
    const QByteArray reached = other.all();
    for (const QHostAddress& address : tessik::testing::ownAddresses())
        EXPECT_TRUE(reached.contains("GET /palettes HTTP/1.1\r\nHost: " + tessik::testing::hostText(address)))
            << address.toString().toStdString() << " was not reached:\n"
            << reached.toStdString();
}

} // namespace
