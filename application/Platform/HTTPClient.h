#pragma once

// HTTP exchanges, each answered on the main thread. TLS certificates are
// verified; redirects go only to http and https, never from https to http;
// nothing is cached, no cookie is kept and no authentication is answered. The
// tessik-fetch helper implements it (see Network.h).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>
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
        // Abandoned when the whole exchange takes longer (Failure::timedOut),
        // however steadily data arrives. 0: the client's own bound (the
        // helper's client allows the time-out plus a grace).
        int deadlineMilliseconds = 0;

        // For addresses that outside content chose (a web page's stylesheets):
        // over maximumAnswerSize, keep the first bytes and end as answered
        // (Answer::truncated) instead of failing with tooLarge.
        bool truncateOverLimit = false;
        // Redirects followed at most; more fail the exchange. -1: the client's default.
        int maximumRedirects = -1;
        // Where the exchange may go, hop by hop. Local addresses are those of
        // this machine and its networks: loopback, every address of this
        // machine's interfaces, link-local, private and other addresses that
        // are not globally routable.
        enum class LocalAddresses {
            allowed,
            notAfterPublic, // a redirect from a public address to a local one is refused
            refused,        // every hop must be on a public address
        };
        LocalAddresses localAddresses = LocalAddresses::allowed;
        // A port refused on every hop to this machine, on loopback or any of
        // its own addresses (0: none).
        quint16 refusedLoopbackPort = 0;
    };

    enum class Failure {
        none,
        timedOut, // also an exchange cancelled for any other reason
        tooLarge,
        error, // refused, unreachable, TLS, an HTTP error status, …
    };

    struct Answer {
        Failure failure = Failure::none;
        QString error;  // a description, when failure is not none
        int status = 0; // the HTTP status code; 0 when none arrived
        QByteArray body;
        // Failure::error only for the status (400 or above): the body arrived whole.
        bool statusError = false;
        bool truncated = false; // the body was cut at maximumAnswerSize (truncateOverLimit)
        QUrl url;               // the address that answered, after redirects; empty when none did
        // The address that answered is local (only known when the request's
        // localAddresses is not `allowed`).
        bool local = false;
        // An answer came, but not one a browser would have read as this
        // body: its head is one a strict reader (the page snapshot's proxy)
        // refuses or reads otherwise, or its compressed content could not
        // be read. The body, if any, is as the lenient reader had it.
        bool readOtherwise = false;
        // The answer's Content-Type field as it came (its charset says how
        // its text is encoded); empty without one.
        QByteArray contentType;
        // Why no answer came, for Failure::error without a status.
        enum class Unanswered {
            other,    // a TLS failure, a status no HTTP answer has, …
            noAnswer, // refused, no such host, closed or reset before a head came
            tooManyRedirects,
            refusedAddress, // a hop to an address or scheme the request may not reach
        };
        Unanswered unanswered = Unanswered::other;
    };
    using Completion = std::function<void(const Answer&)>;

    // An exchange under way; dropping it cancels the exchange, whose
    // completion then never runs.
    class Pending {
    public:
        virtual ~Pending() = default;
    };

    virtual ~HTTPClient() = default;

    // Starts the exchange; `done` runs once on the main thread, never before
    // send returns.
    virtual void send(const Request& request, Completion done) = 0;
    // The same, cancellable. This default only drops the completion; clients
    // that can stop the work itself do so.
    virtual std::unique_ptr<Pending> start(const Request& request, Completion done) {
        struct Dropped final : Pending {
            std::shared_ptr<bool> live = std::make_shared<bool>(true);
            ~Dropped() override { *live = false; }
        };
        auto pending = std::make_unique<Dropped>();
        send(request, [live = pending->live, done = std::move(done)](const Answer& answer) {
            if (*live && done) done(answer);
        });
        return pending;
    }

    // A client for exchanges that belong together, such as one website's
    // page and stylesheets: they may share one helper and its connections,
    // and several may be under way at once. Each still answers on its own,
    // in the order it ends. Dropping the session cancels what is under way
    // in it. This default is this client itself (which must outlive it).
    virtual std::unique_ptr<HTTPClient> session() {
        struct Forwarding final : HTTPClient {
            explicit Forwarding(HTTPClient& to) : to(to) {}
            void send(const Request& request, Completion done) override { to.send(request, std::move(done)); }
            std::unique_ptr<Pending> start(const Request& request, Completion done) override {
                return to.start(request, std::move(done));
            }
            HTTPClient& to;
        };
        return std::make_unique<Forwarding>(*this);
    }
};

} // namespace tessik
