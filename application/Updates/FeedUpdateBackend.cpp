/*
 * Looks for a newer release by fetching a feed and then its signature, and reports the result
 * through one completion. check() runs the two requests one after the other, and evaluate() then
 * judges both bodies without further network use. The signature must verify over the raw feed
 * bytes before any JSON is parsed. create() returns a backend only for an allowed address and a
 * key of the right length, which check() relies on later. Problems met during a check end as an
 * error text in the Outcome.
 */
#include "FeedUpdateBackend.h"

#include "Foundation/Log.h"
#include "Platform/Network.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QVersionNumber>
#include <arpa/inet.h>
#include <cstring>

namespace tessik {
namespace {

// localhost, 127.0.0.0/8 or ::1 (QUrl has already put an address host in
// its canonical form).
bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) == 1) {
        if (std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0) return true;
        // An IPv4 loopback address written as IPv6 (::ffff:127.0.0.1).
        return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
    }
    // Other host names are not resolved, so a name that merely points to a loopback address is
    // refused.
    return false;
}

UpdateBackend::Outcome failure(const QString& text) {
    UpdateBackend::Outcome outcome;
    outcome.error = text;
    return outcome;
}

const QString unreadableFeed = QStringLiteral("The update information could not be read.");

} // namespace

FeedUpdateBackend::FeedUpdateBackend(QUrl feedURL, QByteArray publicKey, QObject* parent)
    : QObject(parent), feed(std::move(feedURL)), key(std::move(publicKey)) {}

FeedUpdateBackend::~FeedUpdateBackend() = default;

std::unique_ptr<FeedUpdateBackend> FeedUpdateBackend::createConfigured() {
    return create(QStringLiteral(TESSIK_UPDATE_FEED_URL), QStringLiteral(TESSIK_UPDATE_PUBLIC_KEY));
}

std::unique_ptr<FeedUpdateBackend> FeedUpdateBackend::create(const QString& feedURL,
                                                             const QString& publicKeyBase64) {
    // A blank setting means updates are simply not configured, so it returns null without a log
    // entry; the malformed settings below are logged.
    if (feedURL.trimmed().isEmpty() || publicKeyBase64.trimmed().isEmpty()) return nullptr;
    const QUrl url(feedURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isAllowedURL(url)) {
        Log::error(QStringLiteral("update feed address is not an https address; updates are off"));
        return nullptr;
    }
    // Decoding aborts on a stray character instead of skipping it, so a damaged key text cannot
    // turn into different key bytes. The length check then requires exactly 32 bytes.
    const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != NetworkServices::ed25519PublicKeyBytes) {
        Log::error(QStringLiteral("update signing key is not a usable Ed25519 public key; updates are off"));
        return nullptr;
    }
    return std::make_unique<FeedUpdateBackend>(url, decoded.decoded);
}

bool FeedUpdateBackend::isAllowedURL(const QUrl& url) {
    if (url.scheme() == QLatin1String("https")) return !url.host().isEmpty();
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

QUrl FeedUpdateBackend::signatureURL(const QUrl& feedURL) {
    QUrl url = feedURL;
    // Only the path grows, so a query stays behind it: "/feed.json?a=1" becomes
    // "/feed.json.sig?a=1".
    url.setPath(feedURL.path() + QLatin1String(".sig"));
    return url;
}

bool FeedUpdateBackend::verify(const QByteArray& message, const QByteArray& signature,
                               const QByteArray& publicKey) {
    // Wrong lengths are turned away here, before the network module is asked to verify anything.
    if (signature.size() != NetworkServices::ed25519SignatureBytes ||
        publicKey.size() != NetworkServices::ed25519PublicKeyBytes)
        return false;
    return NetworkServices::shared().verifyEd25519(message, signature, publicKey);
}

UpdateBackend::Outcome FeedUpdateBackend::evaluate(const QByteArray& feedBytes,
                                                   const QByteArray& signatureBase64,
                                                   const QByteArray& publicKey,
                                                   const QString& currentVersion) {
    // The signature text is trimmed because strict decoding would reject even a trailing newline.
    // The feed bytes are left untouched, since changing one of them would break the signature.
    const auto signature =
        QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !verify(feedBytes, signature.decoded, publicKey))
        return failure(QStringLiteral("The update information is not signed by the maker of Tessik."));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feedBytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) return failure(unreadableFeed);
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    const QJsonValue notes = object.value(QLatin1String("notes"));
    // Notes may be absent, but an explicit null is neither undefined nor a string and makes the
    // whole feed unreadable.
    if (!version.isString() || version.toString().trimmed().isEmpty() || !url.isString() ||
        !(notes.isUndefined() || notes.isString()))
        return failure(unreadableFeed);
    const QUrl download(url.toString(), QUrl::StrictMode);
    // Even a signed feed only ever leads to a web page.
    if (!download.isValid() || download.scheme() != QLatin1String("https") || download.host().isEmpty())
        return failure(unreadableFeed);

    // Left with neither field set, this means up to date, which is also the result when the feed
    // offers an older release.
    Outcome outcome;
    // Trailing zeros say nothing: "1.4" and "1.4.0" are one release.
    const QVersionNumber offered = QVersionNumber::fromString(version.toString().trimmed()).normalized();
    // Null when the text does not begin with a number, and also for "0.0", because normalizing
    // strips all its zeros.
    if (offered.isNull()) return failure(unreadableFeed);
    // Segments compare as numbers, so 1.10 is newer than 1.9. A suffix is not compared:
    // "1.4.0-beta" counts as 1.4 and is not offered to a running 1.4.0. The user still sees the
    // version text as the feed wrote it.
    if (QVersionNumber::compare(offered, QVersionNumber::fromString(currentVersion).normalized()) > 0)
        outcome.update = AvailableUpdate{version.toString().trimmed(), download, notes.toString()};
    return outcome;
}

void FeedUpdateBackend::fetch(const QUrl& url, std::function<void(const HTTPClient::Answer&)> done) {
    HTTPClient::Request request;
    request.url = url;
    request.timeoutMilliseconds = timeoutMilliseconds;
    // The same limit of 65536 bytes applies to the feed and to the signature, as both are fetched
    // here.
    request.maximumAnswerSize = maximumFeedSize;
    // A check still under way when the backend goes ends unheard.
    QPointer<FeedUpdateBackend> self(this);
    NetworkServices::shared().http().send(request,
                                          [self, done = std::move(done)](const HTTPClient::Answer& answer) {
                                              // The callbacks from check() capture a bare this, so
                                              // they must not run once the backend is destroyed;
                                              // in that case the completion is never called.
                                              if (self) done(answer);
                                          });
}

void FeedUpdateBackend::check(const QString& currentVersion, Completion completion) {
    auto finish = [completion](const Outcome& outcome) {
        if (completion) completion(outcome);
    };
    auto networkFailure = [](const HTTPClient::Answer& answer) -> std::optional<QString> {
        switch (answer.failure) {
        case HTTPClient::Failure::none:
            return std::nullopt;
        case HTTPClient::Failure::tooLarge:
            return QStringLiteral("The update information is larger than expected.");
        case HTTPClient::Failure::timedOut:
            return QStringLiteral("The update server did not answer in time.");
        case HTTPClient::Failure::error:
            return answer.error;
        }
        // Reached only if failure holds a value outside the listed cases.
        return answer.error;
    };
    fetch(feed, [this, currentVersion, finish, networkFailure](const HTTPClient::Answer& feedAnswer) {
        if (const auto error = networkFailure(feedAnswer)) {
            finish(failure(*error));
            return;
        }
        // The body is copied because the second request finishes after this callback has returned,
        // when the answer it refers to may be gone.
        const QByteArray feedBytes = feedAnswer.body;
        // Requested only once the feed has arrived. Each request has its own 30-second limit, so a
        // slow check can last about twice that.
        fetch(signatureURL(feed),
              [this, currentVersion, finish, networkFailure, feedBytes](const HTTPClient::Answer& sigAnswer) {
                  if (const auto error = networkFailure(sigAnswer)) {
                      finish(failure(*error));
                      return;
                  }
                  finish(evaluate(feedBytes, sigAnswer.body, key, currentVersion));
              });
    });
}

} // namespace tessik
