#include "QtHTTPClient.h"

#include "Platform/SystemNetwork/AddressCheck.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace tessik {
namespace {

// What one exchange has seen so far, shared by its reply's handlers.
struct Progress {
    QByteArray body;
    bool tooLarge = false;
    bool truncated = false;
    QString refused; // why a hop was refused; empty when none was
    int redirects = 0;
    AddressCheck::Hop last;
};

// True for the errors Qt derives from an HTTP status of 400 or above, which
// it reports only once the whole body has arrived.
bool fromStatus(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

} // namespace

QtHTTPClient::~QtHTTPClient() {
    // Deleting the manager finishes the replies still open: their completions must not run.
    m_closing = true;
    delete m_manager;
}

QNetworkAccessManager* QtHTTPClient::manager() {
    if (!m_manager) {
        m_manager = new QNetworkAccessManager;
        // Nothing kept between exchanges or hops: no cookie jar's cookies are
        // sent or stored (each request says so), no cache is set, and a
        // server asking for credentials gets none (an unfilled authenticator
        // ends the exchange with an error).
        QObject::connect(m_manager, &QNetworkAccessManager::authenticationRequired, m_manager,
                         [](QNetworkReply*, QAuthenticator*) {});
        QObject::connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, m_manager,
                         [](const QNetworkProxy&, QAuthenticator*) {});
    }
    return m_manager;
}

void QtHTTPClient::send(const Request& request, Completion done) {
    auto progress = std::make_shared<Progress>();
    // The first hop is checked like every redirect.
    QString refused = AddressCheck::check(request, request.url, nullptr, &progress->last);
    if (!refused.isEmpty()) {
        Answer answer;
        answer.failure = Failure::error;
        answer.error = refused;
        QMetaObject::invokeMethod(
            manager(), [this, answer, done = std::move(done)] { if (!m_closing && done) done(answer); },
            Qt::QueuedConnection);
        return;
    }

    QUrl target = request.url;
    // Credentials written into an address would answer a server's request for them.
    target.setUserInfo(QString());
    QNetworkRequest outgoing(target);
    for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name, value);
    if (request.timeoutMilliseconds > 0) outgoing.setTransferTimeout(request.timeoutMilliseconds);
    // Certificate verification stays at Qt's default (on), and so does its
    // check against compressed answers that expand without bound. Every
    // redirect is looked at before it is followed.
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (request.maximumRedirects >= 0)
        outgoing.setMaximumRedirectsAllowed(request.maximumRedirects);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    outgoing.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    QNetworkAccessManager* network = manager();
    QNetworkReply* reply = nullptr;
    if (request.method == "GET") reply = network->get(outgoing);
    else if (request.method == "POST") reply = network->post(outgoing, request.body);
    else if (request.method == "PUT") reply = network->put(outgoing, request.body);
    else if (request.method == "DELETE") reply = network->deleteResource(outgoing);
    else if (request.method == "HEAD") reply = network->head(outgoing);
    else reply = network->sendCustomRequest(outgoing, request.method, request.body);

    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, request, progress](const QUrl& next) {
        ++progress->redirects;
        const AddressCheck::Hop previous = progress->last;
        QString why;
        if (request.maximumRedirects >= 0 && progress->redirects > request.maximumRedirects)
            why = QStringLiteral("Too many redirects");
        else
            why = AddressCheck::check(request, next, &previous, &progress->last);
        if (why.isEmpty() && !next.userInfo().isEmpty()) why = QStringLiteral("The site redirected to an address with credentials");
        if (why.isEmpty()) {
            emit reply->redirectAllowed();
        } else {
            progress->refused = why;
            reply->abort();
        }
    });

    // Read as it arrives, so a limit holds whatever the server claims.
    const qint64 limit = request.maximumAnswerSize;
    const bool truncate = request.truncateOverLimit;
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, progress, limit, truncate] {
        if (progress->tooLarge || progress->truncated) return;
        progress->body += reply->readAll();
        if (limit > 0 && progress->body.size() > limit) {
            if (truncate) {
                progress->body.truncate(limit);
                progress->truncated = true;
            } else {
                progress->tooLarge = true;
            }
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, progress, limit, request, done = std::move(done)] {
        reply->deleteLater();
        if (m_closing) return;
        if (!progress->tooLarge && !progress->truncated) {
            progress->body += reply->readAll();
            if (limit > 0 && progress->body.size() > limit) {
                if (request.truncateOverLimit) {
                    progress->body.truncate(limit);
                    progress->truncated = true;
                } else {
                    progress->tooLarge = true;
                }
            }
        }
        Answer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) answer.status = status.toInt();
        if (!progress->refused.isEmpty()) {
            answer.failure = Failure::error;
            answer.error = progress->refused;
            answer.status = 0;
        } else if (progress->tooLarge) {
            answer.failure = Failure::tooLarge;
            answer.error = QStringLiteral("the answer is larger than %1 bytes").arg(limit);
        } else if (progress->truncated) {
            answer.truncated = true;
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Qt reports a transfer time-out as a cancel too.
            answer.failure = Failure::timedOut;
            answer.error = reply->errorString();
        } else if (reply->error() != QNetworkReply::NoError) {
            answer.failure = Failure::error;
            answer.error = reply->errorString();
            answer.statusError = answer.status >= 400 && fromStatus(reply->error());
        }
        answer.body = progress->body;
        if (progress->refused.isEmpty()) {
            answer.url = reply->url();
            answer.local = progress->last.local;
        }
        if (done) done(answer);
    });
}

} // namespace tessik
