// The desktop portal's colour picker against a stub portal on the session bus
// (dbus-run-session in the test script). The stub lives on a second
// connection of this process under a test service name and answers the way
// the portal does: a request object path, then a Response signal on it.
#include "Platform/SystemColorSampler.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace tessik {

// Travels over the bus as one structure of three doubles. Qt needs both stream operators below and
// the metatype declaration before it can carry this type in a QVariant.
struct PortalRGB {
    double r = 0, g = 0, b = 0;
};

// The order of the fields is the wire format: red, green and blue inside one structure, signature
// (ddd). Reading must take them in the same order.
QDBusArgument& operator<<(QDBusArgument& arg, const PortalRGB& c) {
    arg.beginStructure();
    arg << c.r << c.g << c.b;
    arg.endStructure();
    return arg;
}

const QDBusArgument& operator>>(const QDBusArgument& arg, PortalRGB& c) {
    arg.beginStructure();
    arg >> c.r >> c.g >> c.b;
    arg.endStructure();
    return arg;
}

} // namespace tessik

// Has to stand at global scope, outside the namespace, because the macro specialises a Qt
// template.
Q_DECLARE_METATYPE(tessik::PortalRGB)

namespace tessik {
namespace {

const QString stubService = QStringLiteral("app.tessik.test.Portal");
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// The class info gives the interface name callers use, the exported slot is its method, and
// QDBusContext lets that slot see who called.
class StubScreenshotPortal : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")
public:
    // When and where the Response comes. A client that starts listening only once the method has
    // returned would miss the first kind, and one that trusts only the path it predicted would
    // miss the last.
    enum class Answer {
        beforeReply, // the Response goes out before the method returns
        afterReply,  // a moment after the method returned
        ownHandle,   // an older portal: a handle of its own, not from handle_token
    };

    explicit StubScreenshotPortal(QDBusConnection bus) : bus(std::move(bus)) {}

    Answer answer = Answer::beforeReply;
    uint code = 0;
    QVariantMap results;
    int calls = 0;
    QString lastParentWindow;

public slots:
    // Builds the request path a client can predict from its own bus name and token: caller ":1.42"
    // with token "t" gives "/org/freedesktop/portal/desktop/request/1_42/t". The leading colon is
    // dropped and dots become underscores, since an object path allows neither.
    QDBusObjectPath PickColor(const QString& parentWindow, const QVariantMap& options) {
        ++calls;
        lastParentWindow = parentWindow;
        QString sender = message().service().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        QString path = desktopPath + QStringLiteral("/request/") + sender + QLatin1Char('/') +
                       options.value(QStringLiteral("handle_token")).toString();
        // The token is ignored here, so the client learns this path only from the method's reply,
        // which leaves well before the delayed Response.
        if (answer == Answer::ownHandle) path = desktopPath + QStringLiteral("/request/") + sender + "/stub7";
        if (answer == Answer::beforeReply)
            respond(path);
        else
            QTimer::singleShot(50, this, [this, path] { respond(path); });
        return QDBusObjectPath(path);
    }

private:
    // Reads code and results at the moment of sending, so a test sets both before it picks and
    // leaves them alone until the pick ends.
    void respond(const QString& path) {
        QDBusMessage signal = QDBusMessage::createSignal(
            path, QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        signal << code << results;
        bus.send(signal);
    }

    QDBusConnection bus;
};

class PortalColorSamplerTest : public ::testing::Test {
protected:
    // Must run before a colour is first sent; an unregistered type cannot be marshalled.
    static void SetUpTestSuite() { qDBusRegisterMetaType<PortalRGB>(); }

    void SetUp() override {
        // Skipping here leaves out the test body, but TearDown still runs, hence its check for a
        // null stubBus.
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "needs a D-Bus session bus";
        stubBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("stub")));
        ASSERT_TRUE(stubBus->isConnected());
        portal = std::make_unique<StubScreenshotPortal>(*stubBus);
        ASSERT_TRUE(stubBus->registerObject(desktopPath, portal.get(), QDBusConnection::ExportAllSlots));
        // The name is claimed after the object is in place, so whoever finds the service also
        // finds the portal.
        ASSERT_TRUE(stubBus->registerService(stubService));
    }

    void TearDown() override {
        if (!stubBus) return;
        stubBus->unregisterService(stubService);
        stubBus->unregisterObject(desktopPath);
        // The stub and stubBus both hold the connection, and Qt closes it only when the last
        // holder lets go. Dropping them first lets the next test connect afresh under the same
        // name.
        portal.reset();
        stubBus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("stub"));
    }

    // Counts completions as well as keeping the colour, so that a callback run twice is told apart
    // from one run once.
    struct Outcome {
        int calls = 0;
        std::optional<ColorValue> color;
    };
    // Runs one pick to its end.
    static Outcome pick(const QString& service) {
        PortalColorSampler sampler(QDBusConnection::sessionBus(), service);
        Outcome outcome;
        sampler.pick([&](std::optional<ColorValue> color) {
            ++outcome.calls;
            outcome.color = color;
        });
        // Spins the event loop instead of blocking: the stub answers on this same thread and could
        // not run otherwise.
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.calls > 0; }, 5000));
        QTest::qWait(100); // a second completion would show here
        return outcome;
    }

    std::unique_ptr<QDBusConnection> stubBus;
    std::unique_ptr<StubScreenshotPortal> portal;
};

// The channels are exact 8-bit steps, so the hex is certain: 13 is 0d, 117 is 75 and 238 is ee.
// One stub serves all three ways of answering, which makes three calls in the end.
TEST_F(PortalColorSamplerTest, ChosenColourArrivesAsADisplayColour) {
    for (auto answer : {StubScreenshotPortal::Answer::beforeReply, StubScreenshotPortal::Answer::afterReply,
                        StubScreenshotPortal::Answer::ownHandle}) {
        SCOPED_TRACE(int(answer));
        portal->answer = answer;
        portal->results = {
            {QStringLiteral("color"), QVariant::fromValue(PortalRGB{13 / 255.0, 117 / 255.0, 238 / 255.0})}};
        const Outcome outcome = pick(stubService);
        EXPECT_EQ(outcome.calls, 1);
        ASSERT_TRUE(outcome.color);
        EXPECT_EQ(outcome.color->hex(), QStringLiteral("0d75ee"));
        EXPECT_EQ(outcome.color->alpha, 1);
        EXPECT_EQ(outcome.color->source, ColorProfile::displayICC);
    }
    EXPECT_EQ(portal->calls, 3);
    EXPECT_TRUE(portal->lastParentWindow.isEmpty());
}

// A code other than 0 outweighs a colour sent with it, and code 0 still needs a colour of the
// structure type. Each case must complete the callback once, not leave the caller waiting.
TEST_F(PortalColorSamplerTest, CancelledOrEmptyAnswersGiveNoColour) {
    struct Case {
        const char* name;
        uint code;
        QVariantMap results;
    };
    const QVariant blue = QVariant::fromValue(PortalRGB{0, 0, 1});
    const Case cases[] = {
        {"cancelled", 1, {}},
        {"cancelled with a colour", 1, {{QStringLiteral("color"), blue}}},
        {"ended otherwise", 2, {}},
        {"success without a colour", 0, {}},
        {"colour of the wrong kind", 0, {{QStringLiteral("color"), QStringLiteral("#0000ff")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        portal->code = c.code;
        portal->results = c.results;
        const Outcome outcome = pick(stubService);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.color);
    }
}

// Whether the sampler exists, asked without showing it: the portal object's
// interfaces name Screenshot.PickColor, or the service is not there at all.
TEST_F(PortalColorSamplerTest, AvailabilityFollowsThePortalOnTheBus) {
    for (const auto& [service, available] :
         {std::pair{stubService, true}, std::pair{QStringLiteral("app.tessik.test.NoSuchPortal"), false}}) {
        SCOPED_TRACE(service.toStdString());
        PortalColorSampler sampler(QDBusConnection::sessionBus(), service);
        // Tells "not answered yet" from an empty reason, which means the sampler is available.
        std::optional<QString> reason;
        sampler.checkAvailability([&](const QString& why) { reason = why; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return reason.has_value(); }, 5000));
        EXPECT_EQ(reason->isEmpty(), available) << reason->toStdString();
        EXPECT_EQ(portal->calls, 0) << "asking must not show the sampler";
    }
}

// Nobody owns this name, so the call fails without a Response; the callback must still come, once.
TEST_F(PortalColorSamplerTest, NoPortalGivesNoColour) {
    const Outcome outcome = pick(QStringLiteral("app.tessik.test.NoSuchPortal"));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_FALSE(outcome.color);
}

// Outside the fixture, so it runs without a session bus too. A connection looked up under a name
// never opened is simply disconnected.
TEST(PortalColorSamplerWithoutBus, DisconnectedBusGivesNoColour) {
    PortalColorSampler sampler(QDBusConnection(QStringLiteral("never-connected")));
    int calls = 0;
    // Starts as a real colour, so finding it empty proves the callback passed no colour.
    std::optional<ColorValue> color = ColorValue::black();
    sampler.pick([&](std::optional<ColorValue> c) {
        ++calls;
        color = c;
    });
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(color);
}

} // namespace
} // namespace tessik

#include "SystemColorSampler_test.moc"
