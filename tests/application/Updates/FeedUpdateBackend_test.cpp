// The signed update feed: signature checking with a key pair made here, the
// build settings it accepts, and a check against a local web server.

#include "Updates/FeedUpdateBackend.h"

#include "Platform/Network.h"
#include "support/LocalHTTPServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <sodium.h>

namespace tessik {
namespace {

struct KeyPair {
    QByteArray publicKey{crypto_sign_PUBLICKEYBYTES, '\0'};
    QByteArray secretKey{crypto_sign_SECRETKEYBYTES, '\0'};
    KeyPair() {
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QByteArray sign(const QByteArray& message) const {
        QByteArray signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             static_cast<unsigned long long>(message.size()),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return signature.toBase64() + "\n";
    }
};

const QByteArray feed =
    R"({"version": "1.4.0", "url": "https://tessik.app/download", "notes": "Faster picks."})";

TEST(FeedUpdateBackend, SignedNewerReleaseIsFound) {
    const KeyPair keys;
    const auto outcome =
        FeedUpdateBackend::evaluate(feed, keys.sign(feed), keys.publicKey, QStringLiteral("1.3.9"));
    ASSERT_TRUE(outcome.update.has_value());
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_EQ(*outcome.update,
              (AvailableUpdate{"1.4.0", QUrl("https://tessik.app/download"), "Faster picks."}));
}

TEST(FeedUpdateBackend, SameOrOlderReleaseMeansUpToDate) {
    const KeyPair keys;
    for (const char* running : {"1.4.0", "1.4", "1.10.0", "2"}) {
        const auto outcome = FeedUpdateBackend::evaluate(feed, keys.sign(feed), keys.publicKey, running);
        EXPECT_FALSE(outcome.update.has_value()) << running;
        EXPECT_FALSE(outcome.error.has_value()) << running;
    }
}

TEST(FeedUpdateBackend, AnythingNotSignedByTheKeyIsAnError) {
    const KeyPair keys;
    const KeyPair stranger;
    QByteArray tampered = feed;
    tampered.replace("tessik.app/download", "evil.example/download");
    QByteArray flipped = QByteArray::fromBase64(keys.sign(feed));
    flipped[5] = char(flipped[5] ^ 1);

    const struct {
        const char* name;
        QByteArray feed, signature, key;
    } cases[] = {
        {"tampered feed", tampered, keys.sign(feed), keys.publicKey},
        {"other signer", feed, stranger.sign(feed), keys.publicKey},
        {"flipped bit", feed, flipped.toBase64(), keys.publicKey},
        {"empty signature", feed, "", keys.publicKey},
        {"not base64", feed, "!!!", keys.publicKey},
        {"short key", feed, keys.sign(feed), keys.publicKey.left(16)},
    };
    for (const auto& c : cases) {
        const auto outcome = FeedUpdateBackend::evaluate(c.feed, c.signature, c.key, QStringLiteral("1.0"));
        EXPECT_FALSE(outcome.update.has_value()) << c.name;
        EXPECT_TRUE(outcome.error.has_value()) << c.name;
    }
}

TEST(FeedUpdateBackend, SignedButMalformedFeedsAreErrors) {
    const KeyPair keys;
    for (const QByteArray& body : {
             QByteArray("not json"),
             QByteArray(R"(["1.4.0"])"),
             QByteArray(R"({"url": "https://tessik.app/download"})"),
             QByteArray(R"({"version": "", "url": "https://tessik.app/download"})"),
             QByteArray(R"({"version": "soon", "url": "https://tessik.app/download"})"),
             QByteArray(R"({"version": "2.0", "url": "http://tessik.app/download"})"),
             QByteArray(R"({"version": "2.0", "url": "file:///usr/bin/sh"})"),
             QByteArray(R"({"version": "2.0", "url": "https://tessik.app/", "notes": 3})"),
         }) {
        const auto outcome =
            FeedUpdateBackend::evaluate(body, keys.sign(body), keys.publicKey, QStringLiteral("1.0"));
        EXPECT_FALSE(outcome.update.has_value()) << body.toStdString();
        EXPECT_TRUE(outcome.error.has_value()) << body.toStdString();
    }
    // Notes may be left out.
    const QByteArray bare = R"({"version": "2.0", "url": "https://tessik.app/"})";
    const auto outcome =
        FeedUpdateBackend::evaluate(bare, keys.sign(bare), keys.publicKey, QStringLiteral("1.0"));
    ASSERT_TRUE(outcome.update.has_value());
    EXPECT_TRUE(outcome.update->notes.isEmpty());
}

TEST(FeedUpdateBackend, BuildSettingsDecideWhetherUpdatesExist) {
    const KeyPair keys;
    const QString key = QString::fromLatin1(keys.publicKey.toBase64());
    EXPECT_EQ(FeedUpdateBackend::create({}, key), nullptr);
    EXPECT_EQ(FeedUpdateBackend::create(QStringLiteral("https://tessik.app/feed.json"), {}), nullptr);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(FeedUpdateBackend::create(QStringLiteral("http://tessik.app/feed.json"), key), nullptr);
    EXPECT_EQ(
        FeedUpdateBackend::create(QStringLiteral("https://tessik.app/feed.json"), QStringLiteral("c2hvcnQ=")),
        nullptr);
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(FeedUpdateBackend::create(QStringLiteral("https://tessik.app/feed.json"), key), nullptr);
    EXPECT_NE(FeedUpdateBackend::create(QStringLiteral("http://127.0.0.1:8080/feed.json"), key), nullptr);
    // This build's own settings are empty by default: no updates.
    if (QByteArray(TESSIK_UPDATE_FEED_URL).isEmpty()) {
        EXPECT_EQ(FeedUpdateBackend::createConfigured(), nullptr);
    }

    EXPECT_EQ(FeedUpdateBackend::signatureURL(QUrl("https://tessik.app/updates/feed.json?x=1")),
              QUrl("https://tessik.app/updates/feed.json.sig?x=1"));
}

// Serves fixed bodies by path over plain HTTP on the loopback interface.
class LocalServer : public tessik::testing::LocalHTTPServer {
public:
    QHash<QByteArray, QByteArray> bodies;
    QList<QByteArray> requested;

    LocalServer()
        : LocalHTTPServer([this](const QByteArray& request) {
              const QByteArray path = LocalHTTPServer::path(request);
              requested << path;
              if (!bodies.contains(path)) return response(404, "Not Found", "missing");
              return response(200, "OK", bodies.value(path));
          }) {}
    QString url(const char* path) const { return LocalHTTPServer::url(QLatin1String(path)).toString(); }
};

UpdateBackend::Outcome checkOnce(FeedUpdateBackend& backend, const QString& version) {
    std::optional<UpdateBackend::Outcome> result;
    backend.check(version, [&](const UpdateBackend::Outcome& outcome) { result = outcome; });
    QElapsedTimer clock;
    clock.start();
    while (!result && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(result.has_value());
    return result.value_or(UpdateBackend::Outcome{});
}

TEST(FeedUpdateBackend, FetchesTheFeedAndItsSignature) {
    const KeyPair keys;
    LocalServer server;
    ASSERT_TRUE(server.isListening());
    server.bodies["/feed.json"] = feed;
    server.bodies["/feed.json.sig"] = keys.sign(feed);

    auto backend =
        FeedUpdateBackend::create(server.url("/feed.json"), QString::fromLatin1(keys.publicKey.toBase64()));
    ASSERT_NE(backend, nullptr);
    const auto outcome = checkOnce(*backend, QStringLiteral("1.0"));
    ASSERT_TRUE(outcome.update.has_value());
    EXPECT_EQ(outcome.update->version, "1.4.0");
    EXPECT_EQ(server.requested, (QList<QByteArray>{"/feed.json", "/feed.json.sig"}));

    // A missing signature is a failure, never a silent success.
    server.bodies.remove("/feed.json.sig");
    const auto unsigned_ = checkOnce(*backend, QStringLiteral("1.0"));
    EXPECT_FALSE(unsigned_.update.has_value());
    EXPECT_TRUE(unsigned_.error.has_value());
}

TEST(FeedUpdateBackend, WithoutTheNetworkModuleACheckReportsAnError) {
    const KeyPair keys;
    LocalServer server;
    server.bodies["/feed.json"] = feed;
    server.bodies["/feed.json.sig"] = keys.sign(feed);
    // Made as at launch, before anything loads the module.
    auto backend =
        FeedUpdateBackend::create(server.url("/feed.json"), QString::fromLatin1(keys.publicKey.toBase64()));
    ASSERT_NE(backend, nullptr);
    NetworkServices::setSharedForTesting(&NetworkServices::unavailable());
    const auto outcome = checkOnce(*backend, QStringLiteral("1.0"));
    NetworkServices::setSharedForTesting(nullptr);
    EXPECT_FALSE(outcome.update.has_value());
    EXPECT_EQ(outcome.error, NetworkServices::unavailableError());
    EXPECT_TRUE(server.requested.isEmpty());
}

} // namespace
} // namespace tessik
