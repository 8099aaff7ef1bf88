#include "FeedUpdateBackend.h"

#include "Foundation/Log.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QVersionNumber>
#include <sodium.h>

namespace tessik {
namespace {

bool sodiumReady() {
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isLoopback(const QUrl& url) {
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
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

std::unique_ptr<FeedUpdateBackend> FeedUpdateBackend::create(const QString& feedURL, const QString& publicKeyBase64) {
    if (feedURL.trimmed().isEmpty() || publicKeyBase64.trimmed().isEmpty())
        return nullptr;
    const QUrl url(feedURL.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || !isAllowedURL(url)) {
        Log::error(QStringLiteral("update feed address is not an https address; updates are off"));
        return nullptr;
    }
    const auto decoded = QByteArray::fromBase64Encoding(publicKeyBase64.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != crypto_sign_PUBLICKEYBYTES || !sodiumReady()) {
        Log::error(QStringLiteral("update signing key is not a usable Ed25519 public key; updates are off"));
        return nullptr;
    }
    return std::make_unique<FeedUpdateBackend>(url, decoded.decoded);
}

bool FeedUpdateBackend::isAllowedURL(const QUrl& url) {
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    return url.scheme() == QLatin1String("http") && isLoopback(url);
}

QUrl FeedUpdateBackend::signatureURL(const QUrl& feedURL) {
    QUrl url = feedURL;
    url.setPath(feedURL.path() + QLatin1String(".sig"));
    return url;
}

bool FeedUpdateBackend::verify(const QByteArray& message, const QByteArray& signature, const QByteArray& publicKey) {
    if (!sodiumReady() || signature.size() != crypto_sign_BYTES || publicKey.size() != crypto_sign_PUBLICKEYBYTES)
        return false;
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(signature.constData()),
                                       reinterpret_cast<const unsigned char*>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char*>(publicKey.constData())) == 0;
}

UpdateBackend::Outcome FeedUpdateBackend::evaluate(const QByteArray& feedBytes, const QByteArray& signatureBase64,
                                                   const QByteArray& publicKey, const QString& currentVersion) {
    const auto signature =
        QByteArray::fromBase64Encoding(signatureBase64.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    if (!signature || !verify(feedBytes, signature.decoded, publicKey))
        return failure(QStringLiteral("The update information is not signed by the maker of Tessik."));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(feedBytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return failure(unreadableFeed);
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    const QJsonValue url = object.value(QLatin1String("url"));
    const QJsonValue notes = object.value(QLatin1String("notes"));
    if (!version.isString() || version.toString().trimmed().isEmpty() || !url.isString() ||
        !(notes.isUndefined() || notes.isString()))
        return failure(unreadableFeed);
    const QUrl download(url.toString(), QUrl::StrictMode);
    // Even a signed feed only ever leads to a web page.
    if (!download.isValid() || download.scheme() != QLatin1String("https") || download.host().isEmpty())
        return failure(unreadableFeed);

    Outcome outcome;
    // Trailing zeros say nothing: "1.4" and "1.4.0" are one release.
    const QVersionNumber offered = QVersionNumber::fromString(version.toString().trimmed()).normalized();
    if (offered.isNull())
        return failure(unreadableFeed);
    if (QVersionNumber::compare(offered, QVersionNumber::fromString(currentVersion).normalized()) > 0)
        outcome.update = AvailableUpdate{version.toString().trimmed(), download, notes.toString()};
    return outcome;
}

void FeedUpdateBackend::fetch(const QUrl& url, std::function<void(QNetworkReply*)> done) {
    if (!network)
        network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMilliseconds);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    QNetworkReply* reply = network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        if (received > maximumFeedSize) {
            // Qt reports a transfer time-out as a cancel too: mark ours.
            reply->setProperty("tessikTooLarge", true);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        done(reply);
    });
}

void FeedUpdateBackend::check(const QString& currentVersion, Completion completion) {
    auto finish = [completion](const Outcome& outcome) {
        if (completion)
            completion(outcome);
    };
    auto networkFailure = [](QNetworkReply* reply) -> std::optional<QString> {
        if (reply->property("tessikTooLarge").toBool())
            return QStringLiteral("The update information is larger than expected.");
        if (reply->error() == QNetworkReply::OperationCanceledError)
            return QStringLiteral("The update server did not answer in time.");
        if (reply->error() != QNetworkReply::NoError)
            return reply->errorString();
        return std::nullopt;
    };
    fetch(feed, [this, currentVersion, finish, networkFailure](QNetworkReply* feedReply) {
        if (const auto error = networkFailure(feedReply)) {
            finish(failure(*error));
            return;
        }
        const QByteArray feedBytes = feedReply->readAll();
        fetch(signatureURL(feed), [this, currentVersion, finish, networkFailure, feedBytes](QNetworkReply* sigReply) {
            if (const auto error = networkFailure(sigReply)) {
                finish(failure(*error));
                return;
            }
            finish(evaluate(feedBytes, sigReply->readAll(), key, currentVersion));
        });
    });
}

} // namespace tessik
