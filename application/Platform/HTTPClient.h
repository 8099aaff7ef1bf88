#pragma once

// HTTP exchanges, each answered on the main thread. TLS certificates are
// verified; redirects never lead from https to http; nothing is cached. The
// network module implements it (see Network.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <utility>

namespace tessik {

class HTTPClient {
public:
    struct Request {
        QByteArray method = "GET";
        QUrl url;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // An answer growing past this many bytes is abandoned (Failure::tooLarge); 0: no limit.
        qint64 maximumAnswerSize = 0;
        // Abandoned when nothing moves for this long (Failure::timedOut); 0: no limit.
        int timeoutMilliseconds = 0;
    };

    enum class Failure {
        none,
        timedOut, // also an exchange cancelled for any other reason
        tooLarge,
        error,    // refused, unreachable, TLS, an HTTP error status, …
    };

    struct Answer {
        Failure failure = Failure::none;
        QString error; // a description, when failure is not none
        int status = 0; // the HTTP status code; 0 when none arrived
        QByteArray body;
    };
    using Completion = std::function<void(const Answer&)>;

    virtual ~HTTPClient() = default;

    // Starts the exchange; `done` runs once on the main thread, never before
    // send returns.
    virtual void send(const Request& request, Completion done) = 0;
};

} // namespace tessik
