#include "QtHTTPClient.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <memory>

namespace tessik {

QtHTTPClient::~QtHTTPClient() {
    // Deleting the manager finishes the replies still open: their completions must not run.
    m_closing = true;
    delete m_manager;
}

QNetworkAccessManager* QtHTTPClient::manager() {
    if (!m_manager) m_manager = new QNetworkAccessManager;
    return m_manager;
}

void QtHTTPClient::send(const Request& request, Completion done) {
    QNetworkRequest outgoing(request.url);
    for (const auto& [name, value] : request.headers) outgoing.setRawHeader(name, value);
    if (request.timeoutMilliseconds > 0) outgoing.setTransferTimeout(request.timeoutMilliseconds);
    // Certificate verification stays at Qt's default (on).
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);

    QNetworkAccessManager* network = manager();
    QNetworkReply* reply = nullptr;
    if (request.method == "GET") reply = network->get(outgoing);
    else if (request.method == "POST") reply = network->post(outgoing, request.body);
    else if (request.method == "PUT") reply = network->put(outgoing, request.body);
    else if (request.method == "DELETE") reply = network->deleteResource(outgoing);
    else if (request.method == "HEAD") reply = network->head(outgoing);
    else reply = network->sendCustomRequest(outgoing, request.method, request.body);

    // Qt reports a transfer time-out as a cancel too: a refusal of ours is marked.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 limit = request.maximumAnswerSize;
    if (limit > 0) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit, tooLarge](qint64 received, qint64) {
            if (received > limit && !*tooLarge) {
                *tooLarge = true;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, tooLarge, limit, done = std::move(done)] {
        reply->deleteLater();
        if (m_closing) return;
        Answer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) answer.status = status.toInt();
        if (*tooLarge) {
            answer.failure = Failure::tooLarge;
            answer.error = QStringLiteral("the answer is larger than %1 bytes").arg(limit);
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            answer.failure = Failure::timedOut;
            answer.error = reply->errorString();
        } else if (reply->error() != QNetworkReply::NoError) {
            answer.failure = Failure::error;
            answer.error = reply->errorString();
        }
        answer.body = reply->readAll();
        if (done) done(answer);
    });
}

} // namespace tessik
