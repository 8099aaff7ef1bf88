/*
 * Checks the one-time install notification: when it is sent, what it contains and when it counts
 * as done. A flag in the user defaults marks it as owed. A first launch or a flag still set sends
 * one request, a successful answer removes the flag, and anything else keeps it for the next
 * launch. The tests run the notification against a local server and in-memory defaults, waiting in
 * an event loop for the exchange to end.
 */
#include "App/InstallPing.h"

#include "Platform/Network.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "support/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tessik;

namespace {

// Settled means that the key is gone, not that it is false, so the tests ask whether it is present
// as well as what it holds.
const QString pendingKey = QStringLiteral("installPingPending");

// Records each request and answers with the scripted status.
class LocalServer : public tessik::testing::LocalHTTPServer {
public:
    // Read when a request is answered, so a test can set it after the server has been built.
    int status = 200;

    LocalServer()
        : LocalHTTPServer([this](const QByteArray&) {
              const QByteArray reason = status < 300 ? "OK" : "Error";
              return "HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                     "\r\nContent-Length: 5\r\nConnection: close\r\n\r\nsecret";
          }) {}
    QUrl url() const { return LocalHTTPServer::url(QStringLiteral("/installed")); }
    // Needs at least one recorded request, so check the count first.
    QByteArray lastBody() const { return body(requests.last()); }
};

class InstallPingTest : public ::testing::Test {
protected:
    // Declared before defaults, whose initialiser uses it; members are built in the order of
    // declaration.
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};

    // Runs the notification and waits for its exchange to end; false on time-out.
    bool runAndWait(bool firstLaunch, const QUrl& endpoint) {
        QEventLoop loop;
        bool done = false;
        // The end may be reported before run() returns, as can happen when there is nothing to
        // send. Quitting a loop that has not started has no effect, so done is checked before
        // exec(), which would otherwise wait out the full ten seconds.
        InstallPing::run(defaults, firstLaunch, endpoint, nullptr, [&] {
            done = true;
            loop.quit();
        });
        if (!done) {
            QTimer::singleShot(10000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        return done;
    }
};

TEST_F(InstallPingTest, SuccessfulAnswersSettleTheFlagOthersKeepItOwed) {
    const struct {
        // 299 is the last status that counts as success. 404 and 500 are answers too, but they
        // leave the notification owed.
        int status;
        bool settled;
    } cases[] = {{200, true}, {204, true}, {299, true}, {404, false}, {500, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        LocalServer server;
        server.status = c.status;
        // Set anew for each case, because the defaults are shared by the loop and a settled case
        // has removed the key. With firstLaunch false, the flag alone causes the request.
        defaults.setBool(pendingKey, true);
        ASSERT_TRUE(runAndWait(false, server.url()));
        EXPECT_EQ(server.requests.size(), 1);
        EXPECT_EQ(defaults.containsForTesting(pendingKey), !c.settled);
        if (!c.settled) {
            EXPECT_TRUE(defaults.boolValue(pendingKey));
        }
    }
}

TEST_F(InstallPingTest, FirstLaunchWithoutNetworkStaysOwedAndTheNextLaunchSettles) {
    // A port nothing listens on: the connection is refused.
    quint16 port = 0;
    {
        // Port 0 asks the system for a free port. The probe closes at the end of the block, so the
        // number is known and nobody listens there.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    // A refused connection still ends the exchange, so the wait succeeds. The flag was not set
    // before, so it comes from the first launch itself.
    ASSERT_TRUE(runAndWait(true, QUrl(QStringLiteral("http://127.0.0.1:%1/installed").arg(port))));
    EXPECT_TRUE(defaults.boolValue(pendingKey));

    LocalServer server;
    // Not a first launch any more: the flag kept in the defaults is what sends the request this
    // time.
    ASSERT_TRUE(runAndWait(false, server.url()));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(defaults.containsForTesting(pendingKey));
}

TEST_F(InstallPingTest, SettledFlagSendsNothing) {
    LocalServer server;
    // Neither a first launch nor a flag, so the run must report its end without sending anything.
    ASSERT_TRUE(runAndWait(false, server.url()));
    // Give a stray request time to arrive.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_FALSE(defaults.containsForTesting(pendingKey));
}

TEST_F(InstallPingTest, RequestIsACompactJSONPostOfVersionAndOS) {
    LocalServer server;
    ASSERT_TRUE(runAndWait(true, server.url()));
    ASSERT_EQ(server.requests.size(), 1);
    const QByteArray request = server.requests.first();
    EXPECT_TRUE(request.startsWith("POST /installed HTTP/1.1\r\n")) << request.toStdString();
    // Header names may come in any case, so the request is lowered before the search.
    EXPECT_TRUE(request.toLower().contains("\r\ncontent-type: application/json\r\n"))
        << request.toStdString();

    const QByteArray body = server.lastBody();
    // Blanks or line feeds would mean indented JSON.
    EXPECT_FALSE(body.contains(' '));
    EXPECT_FALSE(body.contains('\n'));
    const QJsonObject json = QJsonDocument::fromJson(body).object();
    EXPECT_EQ(json.size(), 2);
    EXPECT_EQ(json.value(QStringLiteral("version")).toString(), QStringLiteral(TESSIK_VERSION));
    // The expected value is shortened by the same function as the one sent; its own rules are
    // tested further down with fixed numbers.
    EXPECT_EQ(json.value(QStringLiteral("os")).toString(),
              InstallPing::majorMinor(QSysInfo::productVersion()));
}

TEST_F(InstallPingTest, WithoutTheNetworkModuleItStaysOwedSilently) {
    LocalServer server;
    // The shared services and the captured standard error are both put back before the first
    // ASSERT, which could leave the test early and affect later ones.
    NetworkServices::setSharedForTesting(&NetworkServices::unavailable());
    ::testing::internal::CaptureStderr();
    const bool ended = runAndWait(true, server.url());
    const std::string log = ::testing::internal::GetCapturedStderr();
    NetworkServices::setSharedForTesting(nullptr);
    ASSERT_TRUE(ended);
    EXPECT_TRUE(server.requests.isEmpty());
    // The first launch marks the notification as owed even though no request can be made, and
    // nothing is logged about it.
    EXPECT_TRUE(defaults.boolValue(pendingKey));
    EXPECT_EQ(log, "");
}

TEST(InstallPingBody, MembersAndOSVersion) {
    // QJsonObject keeps its keys sorted, so os comes before version. An empty version is sent as
    // an empty string and not left out.
    EXPECT_EQ(InstallPing::body(QString(), QStringLiteral("15.0")),
              QByteArray(R"({"os":"15.0","version":""})"));
    // Parts after the second are cut, so 15.0.1 becomes 15.0, and a missing minor part is filled
    // with zero, so 12 becomes 12.0.
    EXPECT_EQ(InstallPing::majorMinor(QStringLiteral("15.0.1")), QStringLiteral("15.0"));
    EXPECT_EQ(InstallPing::majorMinor(QStringLiteral("14.7")), QStringLiteral("14.7"));
    EXPECT_EQ(InstallPing::majorMinor(QStringLiteral("12")), QStringLiteral("12.0"));
}

TEST(InstallPingEndpoint, IsTheBuildSettingUnlessTheEnvironmentNamesAnother) {
    // The variable may already be set, so it is removed to reach the built-in address first. The
    // old value is put back at the end, or the variable unset if there was none, because the
    // environment belongs to the whole process. The checks are EXPECT, so a failure still gets
    // there.
    const QByteArray saved = qgetenv("TESSIK_INSTALL_PING_URL");
    qunsetenv("TESSIK_INSTALL_PING_URL");
    EXPECT_EQ(InstallPing::url(), QUrl(QStringLiteral(TESSIK_INSTALL_PING_URL)));
    EXPECT_EQ(InstallPing::url().path(), QStringLiteral("/installed"));
    qputenv("TESSIK_INSTALL_PING_URL", "http://127.0.0.1:9/installed");
    EXPECT_EQ(InstallPing::url(), QUrl(QStringLiteral("http://127.0.0.1:9/installed")));
    if (saved.isNull())
        qunsetenv("TESSIK_INSTALL_PING_URL");
    else
        qputenv("TESSIK_INSTALL_PING_URL", saved);
}

} // namespace
