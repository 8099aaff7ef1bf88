#pragma once

#include "Platform/HTTPClient.h"

#include <QObject>
#include <QString>
#include <memory>

namespace tessik {

// HTTP through the tessik-fetch helper: each exchange is one short-lived
// child process, so TLS and the certificate store never load into the
// long-running program. The program keeps its own bounds on the child: past
// the request's deadline (else its time-out) plus a grace, or with more output than the size
// limit allows, the child is killed and the exchange ends as the in-process
// client would end it (timedOut, tooLarge). A child that cannot start, dies
// or answers with a malformed frame ends it with Failure::error.
//
// A session (session()) runs its exchanges in one child that stays for the
// session's life, several at once over shared connections, sparing a start
// of the helper and its libraries per exchange. The same bounds hold per
// exchange; a child that misbehaves is killed, the exchanges under way in it
// fail, and the next exchange starts a new one. Dropping the session kills
// and reaps its child.
class FetchProcessClient final : public HTTPClient {
public:
    // What the child gets beyond the request's own time-out to start and answer.
    static constexpr int graceMilliseconds = 2000;

    // `helper`: the tessik-fetch executable, empty when it is not installed
    // (every exchange then fails with NetworkServices::unavailableError()).
    explicit FetchProcessClient(QString helper);
    ~FetchProcessClient() override;

    void send(const Request& request, Completion done) override;
    // Dropping the pending exchange kills its child.
    std::unique_ptr<Pending> start(const Request& request, Completion done) override;
    std::unique_ptr<HTTPClient> session() override;

    // Before the application object goes: children still running are killed
    // and their exchanges end without completions.
    void shutDown();

private:
    class Exchange;
    class SessionHelper;
    class Session;

    // The exchange's object (its child's owner), or nullptr when it was answered at once.
    QObject* launch(const Request& request, Completion done);

    QString m_helper;
    // Parent of every exchange and context of every queued completion.
    std::unique_ptr<QObject> m_exchanges;
};

} // namespace tessik
