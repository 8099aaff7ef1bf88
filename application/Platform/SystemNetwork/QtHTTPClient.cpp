#include "QtHTTPClient.h"

#include "Platform/SystemNetwork/AddressCheck.h"
#include "Platform/SystemNetwork/Inflater.h"
#include "Platform/SystemSnapshot/ResponseHead.h"

#include <QAuthenticator>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <limits>
#include <memory>

namespace tessik {
namespace {

// Qt's own limit, for requests that set none.
constexpr int defaultMaximumRedirects = 50;

// True for the errors Qt derives from an HTTP status of 400 or above, which
// it reports only once the whole body has arrived.
bool fromStatus(QNetworkReply::NetworkError error) {
    return (error >= QNetworkReply::ContentAccessDenied && error <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (error >= QNetworkReply::InternalServerError && error <= QNetworkReply::UnknownServerError);
}

// The errors of a connection that brought no answer: none made, or closed
// before a head came.
bool nothingCame(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        return true;
    default:
        return false;
    }
}

bool isRedirect(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// How much of an answer Qt's network thread holds ahead of our reading.
// Without a bound it reads on at the line's pace whatever we have taken, so a
// limit checked as we read would hold only for memory it has already spent.
constexpr qint64 readAheadBytes = 256 * 1024;

QString sentence(QString text) {
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('.'))) text += QLatin1Char('.');
    return text;
}

// Why a hop may not be made, in the words a user reads. A refused redirect
// says where it led rather than only that an address was refused.
QString refusalText(const QString& refused, const QUrl& url, const AddressCheck::Hop* previous) {
    if (!previous) return sentence(refused);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return QStringLiteral(
            "The site redirected to an address that is not a web address, which is not allowed.");
    if (url.host().isEmpty()) return QStringLiteral("The site redirected to an address without a host.");
    if (previous->https && scheme == QLatin1String("http"))
        return QStringLiteral(
            "The site redirected from a secure (https) address to an insecure (http) one, which "
            "is not allowed.");
    return QStringLiteral("The site redirected to a local or private address, which is not allowed.");
}

} // namespace

// One exchange across its hops. Redirects are followed here, one new
// request per hop, so every hop is checked before anything connects to it
// (Qt's own user-verified redirects lose their way after a few hops).
struct QtHTTPClient::Exchange {
    Request request;
    Completion done;
    int redirects = 0;
    AddressCheck::Hop last;
    QByteArray body;
    bool tooLarge = false;
    bool truncated = false;
    // The answer's encoding, read with its first bytes; no inflater: as it came.
    bool encodingKnown = false;
    std::unique_ptr<Inflater> inflater;
    qint64 compressedBytes = 0;  // of the body as it came, when it has a coding
    bool unreadable = false;     // its compressed content could not be inflated
    bool unreadableHead = false; // its head is one a browser reads otherwise
};

namespace {

// Qt keeps a carriage return inside a header line as part of the value,
// where a browser ends the line there: "X: a<CR>Content-Encoding: gzip"
// hides a coding from Qt that a browser sees. Such a head is read neither way.
// A line feed ends every line for Qt: one inside a value is Qt's own, where
// it joins repeated Set-Cookie fields.
bool headReadOtherwise(const QNetworkReply* reply) {
    for (const auto& [name, value] : reply->rawHeaderPairs())
        if (name.contains('\r') || value.contains('\r') || name.contains('\n') ||
            (value.contains('\n') && name.compare("set-cookie", Qt::CaseInsensitive) != 0))
            return true;
    return false;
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
        // Nothing kept between exchanges or hops: each request neither sends
        // nor stores cookies, no cache is set, and a server asking for
        // credentials gets none (an unfilled authenticator ends the exchange
        // with an error).
        QObject::connect(m_manager, &QNetworkAccessManager::authenticationRequired, m_manager,
                         [](QNetworkReply*, QAuthenticator*) {});
        QObject::connect(m_manager, &QNetworkAccessManager::proxyAuthenticationRequired, m_manager,
                         [](const QNetworkProxy&, QAuthenticator*) {});
    }
    return m_manager;
}

void QtHTTPClient::send(const Request& request, Completion done) {
    auto exchange = std::make_shared<Exchange>();
    exchange->request = request;
    exchange->done = std::move(done);
    hop(exchange, request.url, nullptr);
}

void QtHTTPClient::finish(const std::shared_ptr<Exchange>& exchange, Answer answer, bool later) {
    auto deliver = [this, exchange, answer = std::move(answer)] {
        if (m_closing) return;
        if (Completion done = std::move(exchange->done)) done(answer);
    };
    if (later)
        QMetaObject::invokeMethod(manager(), std::move(deliver), Qt::QueuedConnection);
    else
        deliver();
}

void QtHTTPClient::hop(const std::shared_ptr<Exchange>& exchange, const QUrl& url,
                       const AddressCheck::Hop* previous) {
    const Request& request = exchange->request;
    const QString refused = AddressCheck::check(request, url, previous, &exchange->last);
    if (!refused.isEmpty()) {
        Answer answer;
        answer.failure = Failure::error;
        answer.error = refusalText(refused, url, previous);
        answer.unanswered = Answer::Unanswered::refusedAddress;
        // The first hop answers from the event loop, never within send.
        return finish(exchange, answer, previous == nullptr);
    }

    QUrl target = url;
    // Credentials written into an address would answer a server's request for them.
    target.setUserInfo(QString());
    QNetworkRequest outgoing(target);
    // Compressed answers are inflated here (Inflater), not by Qt, which
    // inflates all that arrives before anyone reads it and, past its own
    // safety bound, reports only that it failed: the size limits below then
    // hold for the inflated body as for a plain one.
    outgoing.setRawHeader("Accept-Encoding", "gzip, deflate");
    for (const auto& [name, value] : request.headers)
        outgoing.setRawHeader(name, value);
    if (request.timeoutMilliseconds > 0) outgoing.setTransferTimeout(request.timeoutMilliseconds);
    // Certificate verification stays at Qt's default (on).
    outgoing.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    outgoing.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    outgoing.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    outgoing.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    outgoing.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    outgoing.setAttribute(QNetworkRequest::AuthenticationReuseAttribute, QNetworkRequest::Manual);

    QNetworkAccessManager* network = manager();
    QNetworkReply* reply = nullptr;
    const QByteArray& method = request.method;
    if (method == "GET")
        reply = network->get(outgoing);
    else if (method == "POST")
        reply = network->post(outgoing, request.body);
    else if (method == "PUT")
        reply = network->put(outgoing, request.body);
    else if (method == "DELETE")
        reply = network->deleteResource(outgoing);
    else if (method == "HEAD")
        reply = network->head(outgoing);
    else
        reply = network->sendCustomRequest(outgoing, method, request.body);

    exchange->body.clear();
    exchange->encodingKnown = false;
    exchange->inflater.reset();
    exchange->compressedBytes = 0;
    // The network thread stops reading from the connection once this much
    // waits for us, so the limits below hold as bytes arrive, whether the
    // answer is sent with a length, in chunks, until the connection closes,
    // or compressed (inflated as it is read).
    reply->setReadBufferSize(readAheadBytes);
    // Read as it arrives, so a limit holds whatever the server claims.
    const auto take = [exchange](QNetworkReply* from) {
        if (exchange->tooLarge || exchange->truncated || exchange->unreadable || exchange->unreadableHead ||
            !from->isOpen())
            return false;
        if (!exchange->encodingKnown) {
            exchange->encodingKnown = true;
            if (headReadOtherwise(from)) {
                exchange->unreadableHead = true;
                return true;
            }
            // Qt joins repeated headers with commas: every coding of the list counts.
            if (const auto decodings = Inflater::decodingsOf(from->rawHeader("Content-Encoding")))
                exchange->inflater = std::make_unique<Inflater>(*decodings);
        }
        const qint64 limit = exchange->request.maximumAnswerSize;
        // Never more than one byte past the limit is kept.
        const qint64 room =
            limit > 0 ? limit - exchange->body.size() + 1 : std::numeric_limits<qint64>::max();
        if (exchange->inflater) {
            // What waits is bounded by the read-ahead.
            const QByteArray compressed = from->readAll();
            exchange->compressedBytes += compressed.size();
            if (!exchange->inflater->feed(compressed, exchange->body, room)) {
                exchange->unreadable = true;
                return true;
            }
        } else {
            exchange->body += limit > 0 ? from->read(room) : from->readAll();
        }
        if (limit <= 0 || exchange->body.size() <= limit) return false;
        if (exchange->request.truncateOverLimit) {
            exchange->body.truncate(limit);
            exchange->truncated = true;
        } else {
            exchange->tooLarge = true;
        }
        return true;
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, take] {
        if (take(reply)) reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, exchange, url, take] {
        reply->deleteLater();
        if (m_closing) return;
        take(reply);
        const Request& request = exchange->request;
        Answer answer;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) answer.status = status.toInt();
        // Qt takes any number for the status. One that is not three digits
        // is no HTTP answer: the exchange fails as any other does, and the
        // number (which no answer frame can hold) is only told.
        if (status.isValid() && (answer.status < 100 || answer.status > 999)) {
            answer = Answer();
            answer.failure = Failure::error;
            answer.error = QStringLiteral("The site answered with HTTP %1.").arg(status.toInt());
            return finish(exchange, answer, false);
        }

        const QByteArray location = reply->rawHeader("Location");
        if (!exchange->tooLarge && !exchange->truncated && !exchange->unreadableHead &&
            reply->error() == QNetworkReply::NoError && isRedirect(answer.status) && !location.isEmpty()) {
            const int maximum =
                request.maximumRedirects >= 0 ? request.maximumRedirects : defaultMaximumRedirects;
            if (++exchange->redirects > maximum) {
                answer = Answer();
                answer.failure = Failure::error;
                answer.error = QStringLiteral("Too many redirects");
                answer.unanswered = Answer::Unanswered::tooManyRedirects;
                return finish(exchange, answer, false);
            }
            const QUrl next = url.resolved(QUrl::fromEncoded(location));
            if (!next.isValid()) {
                answer = Answer();
                answer.failure = Failure::error;
                answer.error = QStringLiteral("The site redirected to an address that is not valid");
                return finish(exchange, answer, false);
            }
            // Like a browser: after 303, and after 301 and 302 of a POST, the next hop is a GET.
            if (answer.status == 303 ||
                ((answer.status == 301 || answer.status == 302) && request.method == "POST")) {
                exchange->request.method = "GET";
                exchange->request.body.clear();
            }
            const AddressCheck::Hop previous = exchange->last;
            return hop(exchange, next, &previous);
        }

        const qint64 limit = request.maximumAnswerSize;
        if (exchange->tooLarge) {
            answer.failure = Failure::tooLarge;
            answer.error = QStringLiteral("the answer is larger than %1 bytes").arg(limit);
        } else if (exchange->truncated) {
            answer.truncated = true;
        } else if (exchange->unreadableHead) {
            answer.failure = Failure::error;
            answer.error = QStringLiteral("The site's answer could not be read.");
        } else if (exchange->unreadable) {
            answer.failure = Failure::error;
            answer.error = QStringLiteral("The site's compressed content could not be read.");
        } else if (reply->error() == QNetworkReply::OperationCanceledError) {
            // Qt reports a transfer time-out as a cancel too.
            answer.failure = Failure::timedOut;
            answer.error = reply->errorString();
        } else if (reply->error() != QNetworkReply::NoError) {
            answer.failure = Failure::error;
            answer.error = reply->errorString();
            answer.statusError = answer.status >= 400 && fromStatus(reply->error());
            if (!status.isValid() && nothingCame(reply->error()))
                answer.unanswered = Answer::Unanswered::noAnswer;
        }
        answer.contentType = reply->rawHeader("Content-Type");
        answer.body = exchange->body;
        answer.url = url;
        answer.local = exchange->last.local;
        // Qt reads heads leniently: a head a browser may read otherwise is
        // told, and so is a body said to be compressed that brought nothing
        // to inflate (Qt ends a chunked body at a chunk size it cannot hold).
        // Qt drops every field of a head with a field name it refuses (a
        // space before the colon, an empty name) and reads the body to the
        // close: an answer without a single field is taken for such a head,
        // for every server sends some.
        const bool bodyExpected = request.method != "HEAD" && answer.status != 204 && answer.status != 304;
        const auto fields = reply->rawHeaderPairs();
        // Likewise a body sent in chunks that brought nothing: Qt ends it at
        // the first line it cannot read as a chunk size (chunks under
        // HTTP/1.0, which a browser reads to the close as they are).
        const bool chunked = reply->rawHeader("Transfer-Encoding").toLower().contains("chunked");
        answer.readOtherwise =
            exchange->unreadableHead || exchange->unreadable ||
            (status.isValid() && (fields.isEmpty() || !ResponseHead::passesAsRead(answer.status, fields))) ||
            (exchange->inflater && exchange->compressedBytes == 0 && bodyExpected) ||
            (chunked && answer.failure == Failure::none && answer.body.isEmpty() && bodyExpected);
        finish(exchange, answer, false);
    });
}

} // namespace tessik
