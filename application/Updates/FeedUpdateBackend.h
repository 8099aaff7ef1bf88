#pragma once

#include "UpdateBackend.h"

#include "Platform/HTTPClient.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>
#include <memory>

namespace tessik {

// Updates from a signed feed on the product's web server.
//
// The feed is a small JSON document fetched from the configured address:
//     {"version": "1.4.0",
//      "url": "https://…/download",
//      "notes": "Short release notes"}        ("notes" may be left out)
// Beside it, at the same address with ".sig" appended, lies its detached
// signature: the 64-byte Ed25519 signature of the feed's exact bytes, base64
// encoded (surrounding white space is ignored). A feed is believed only when
// that signature verifies against the public key built into the
// application; the release's download page must be an https address.
//
// Both the feed address and the public key (32 bytes, base64) are build
// settings. The feed must be served over https; plain http is accepted only
// from the loopback interface, where tests serve it.
//
// Fetching and the signature check use the network module (Platform/Network.h),
// loaded at the first check; without it a check ends in an error.
class FeedUpdateBackend final : public QObject, public UpdateBackend {
    Q_OBJECT
public:
    FeedUpdateBackend(QUrl feedURL, QByteArray publicKey, QObject* parent = nullptr);
    ~FeedUpdateBackend() override;

    // The backend of this build's settings; nothing when the feed address or
    // the key is missing or unusable, which means this build has no updates.
    static std::unique_ptr<FeedUpdateBackend> createConfigured();
    // The same from given settings texts.
    static std::unique_ptr<FeedUpdateBackend> create(const QString& feedURL, const QString& publicKeyBase64);

    void check(const QString& currentVersion, Completion completion) override;

    // What a fetched feed and signature say, for a running version: the
    // signature is checked before the feed is read.
    static Outcome evaluate(const QByteArray& feed, const QByteArray& signatureBase64,
                            const QByteArray& publicKey, const QString& currentVersion);
    static bool verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey);
    static bool isAllowedURL(const QUrl& url);
    static QUrl signatureURL(const QUrl& feedURL);

    // Larger answers are refused rather than read into memory.
    static constexpr qint64 maximumFeedSize = 64 * 1024;
    static constexpr int timeoutMilliseconds = 30000;

private:
    void fetch(const QUrl& url, std::function<void(const HTTPClient::Answer&)> done);

    QUrl feed;
    QByteArray key;
};

} // namespace tessik
