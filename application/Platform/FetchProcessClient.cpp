#include "FetchProcessClient.h"

#include "Platform/FetchFraming.h"
#include "Platform/Network.h"

#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <limits>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessik {
namespace {

constexpr qsizetype maximumStandardError = 4096;

// The child dies with the program, so a quitting program leaves none behind;
// one whose parent is already gone does not start at all. The start of what
// it says on standard error is kept for the log.
void watchHelper(QProcess& process, QByteArray& standardError, QObject* context) {
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent) ::_exit(127);
    });
    QObject::connect(&process, &QProcess::readyReadStandardError, context, [&process, &standardError] {
        const QByteArray more = process.readAllStandardError();
        standardError += more.left(maximumStandardError - standardError.size());
    });
}

HTTPClient::Answer failed(HTTPClient::Failure failure, const QString& error) {
    HTTPClient::Answer answer;
    answer.failure = failure;
    answer.error = error;
    return answer;
}

// Runs `done` from the event loop, unless `context` goes first (shut down).
void answerLater(QObject* context, HTTPClient::Completion done, HTTPClient::Answer answer) {
    QTimer::singleShot(0, context, [done = std::move(done), answer = std::move(answer)] {
        if (done) done(answer);
    });
}

} // namespace

class FetchProcessClient::Exchange final : public QObject {
public:
    Exchange(QObject* parent, const Request& request, Completion done)
        : QObject(parent), m_done(std::move(done)), m_outputLimit(FetchFraming::answerFrameLimit(request)),
          m_bodyLimit(FetchFraming::answerBodyLimit(request)) {}

    ~Exchange() override {
        // Killed and reaped here, so no child outlives its exchange.
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    void start(const QString& helper, const QByteArray& frame, int timeoutMilliseconds) {
        m_process.setProgram(helper);
        watchHelper(m_process, m_standardError, this);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
        QObject::connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(failed(Failure::error, QStringLiteral("The network helper could not be started: ") +
                                                  m_process.errorString()));
        });
        QObject::connect(&m_process, &QProcess::finished, this,
                         [this](int, QProcess::ExitStatus status) { ended(status); });
        if (timeoutMilliseconds > 0) {
            const int deadline =
                qMin(timeoutMilliseconds, std::numeric_limits<int>::max() - graceMilliseconds);
            QTimer::singleShot(deadline + graceMilliseconds, this, [this, timeoutMilliseconds] {
                finish(failed(Failure::timedOut,
                              QStringLiteral("No answer within %1 ms").arg(timeoutMilliseconds)));
            });
        }
        m_process.start(QIODevice::ReadWrite);
        if (m_finished) return;
        m_process.write(frame);
        m_process.closeWriteChannel();
    }

private:
    void readOutput() {
        m_output += m_process.readAllStandardOutput();
        if (m_output.size() > m_outputLimit) {
            finish(failed(Failure::tooLarge,
                          QStringLiteral("the answer is larger than %1 bytes").arg(m_bodyLimit)));
        }
    }

    void ended(QProcess::ExitStatus status) {
        readOutput();
        if (m_finished) return;
        QString why;
        if (status == QProcess::CrashExit) {
            finish(failed(Failure::error, QStringLiteral("The network helper stopped before answering")));
        } else if (auto answer = FetchFraming::decodeAnswer(m_output, &why)) {
            finish(*answer);
        } else {
            const QString said = QString::fromUtf8(m_standardError).trimmed();
            finish(failed(Failure::error, QStringLiteral("The network helper gave no readable answer: ") +
                                              (said.isEmpty() ? why : said)));
        }
    }

    // Once: the child goes, the completion is queued, the exchange is dropped.
    void finish(Answer answer) {
        if (m_finished) return;
        m_finished = true;
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) m_process.kill();
        answerLater(parent(), std::move(m_done), std::move(answer));
        deleteLater();
    }

    QProcess m_process;
    Completion m_done;
    const qint64 m_outputLimit;
    const qint64 m_bodyLimit;
    QByteArray m_output;
    QByteArray m_standardError;
    bool m_finished = false;
};

// One session's child and the exchanges under way in it. Owned by the
// client's exchanges object, so shutting the client down kills it too.
class FetchProcessClient::SessionHelper final : public QObject {
public:
    SessionHelper(QObject* parent, QString helper) : QObject(parent), m_helper(std::move(helper)) {}

    ~SessionHelper() override { stop(); }

    // Returns the exchange's number; its completion is queued, never run within.
    quint32 run(const Request& request, Completion done) {
        const quint32 id = ++m_lastId;
        const QByteArray frame = FetchFraming::encodeSessionRequest(id, request);
        if (frame.size() > FetchFraming::maximumRequestFrame) {
            answerLater(this, std::move(done),
                        failed(Failure::error, QStringLiteral("The request is too large")));
            return id;
        }
        if (m_process.state() == QProcess::NotRunning && !launch()) {
            answerLater(this, std::move(done),
                        failed(Failure::error,
                               QStringLiteral("The network helper could not be started: ") + m_startError));
            return id;
        }
        Running& running = m_running[id];
        running.done = std::move(done);
        running.frameLimit = FetchFraming::answerFrameLimit(request) + 4;
        running.bodyLimit = FetchFraming::answerBodyLimit(request);
        // The helper holds the idle time-out; this bounds the whole exchange.
        const int timeout =
            request.deadlineMilliseconds > 0 ? request.deadlineMilliseconds : request.timeoutMilliseconds;
        if (timeout > 0) {
            running.deadline = new QTimer(this);
            running.deadline->setSingleShot(true);
            QObject::connect(running.deadline, &QTimer::timeout, this, [this, id, timeout] {
                // The helper may still answer; that answer is then read and dropped.
                end(id, failed(Failure::timedOut, QStringLiteral("No answer within %1 ms").arg(timeout)),
                    true);
            });
            running.deadline->start(qMin(timeout, std::numeric_limits<int>::max() - graceMilliseconds) +
                                    graceMilliseconds);
        }
        m_process.write(frame);
        return id;
    }

    // The exchange's completion is dropped; its answer, if any, is read and dropped.
    void forget(quint32 id) {
        auto found = m_running.find(id);
        if (found == m_running.end()) return;
        found->done = nullptr;
        stopTimer(found->deadline);
    }

private:
    struct Running {
        Completion done;
        qint64 frameLimit = 0;
        qint64 bodyLimit = 0;
        QTimer* deadline = nullptr;
    };

    bool launch() {
        m_output.clear();
        m_standardError.clear();
        m_process.disconnect(this);
        m_process.setProgram(m_helper);
        m_process.setArguments({QStringLiteral("--session")});
        watchHelper(m_process, m_standardError, this);
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
        QObject::connect(&m_process, &QProcess::finished, this, [this](int, QProcess::ExitStatus) {
            readOutput();
            const QString said = QString::fromUtf8(m_standardError).trimmed();
            broken(said.isEmpty() ? QStringLiteral("The network helper stopped before answering")
                                  : QStringLiteral("The network helper stopped before answering: ") + said);
        });
        m_process.start(QIODevice::ReadWrite);
        if (!m_process.waitForStarted(-1)) {
            m_startError = m_process.errorString();
            m_process.disconnect(this);
            return false;
        }
        return true;
    }

    void readOutput() {
        m_output += m_process.readAllStandardOutput();
        while (m_output.size() >= FetchFraming::frameHeaderBytes + 4) {
            QString why;
            const auto size = FetchFraming::frameSize(m_output, &why);
            const auto id = FetchFraming::sessionAnswerId(m_output);
            if (!size || !id)
                return broken(QStringLiteral("The network helper gave no readable answer: ") +
                              (size ? QStringLiteral("the frame is of the wrong kind") : why));
            auto found = m_running.find(*id);
            if (found == m_running.end())
                return broken(
                    QStringLiteral("The network helper gave no readable answer: it answered no request"));
            if (*size > found->frameLimit) {
                // Killed as a single exchange's helper would be; the others fail with it.
                end(*id, failed(Failure::tooLarge,
                                QStringLiteral("the answer is larger than %1 bytes").arg(found->bodyLimit)));
                return broken(QStringLiteral("The network helper stopped before answering"));
            }
            if (m_output.size() < *size) return;
            const QByteArray frame = m_output.left(*size);
            m_output.remove(0, *size);
            quint32 answered = 0;
            auto answer = FetchFraming::decodeSessionAnswer(frame, &answered, &why);
            if (!answer) return broken(QStringLiteral("The network helper gave no readable answer: ") + why);
            end(answered, std::move(*answer));
        }
    }

    // The exchange ends (once) with `answer`, queued to its completion.
    // `awaitAnswer`: the helper still owes an answer, to be read and dropped.
    void end(quint32 id, Answer answer, bool awaitAnswer = false) {
        auto found = m_running.find(id);
        if (found == m_running.end()) return;
        Completion done = std::move(found->done);
        found->done = nullptr;
        stopTimer(found->deadline);
        if (!awaitAnswer) m_running.erase(found);
        if (done) answerLater(this, std::move(done), std::move(answer));
    }

    // Possibly from within its own signal: it goes once that has returned.
    static void stopTimer(QTimer*& timer) {
        if (!timer) return;
        timer->stop();
        timer->deleteLater();
        timer = nullptr;
    }

    // The child goes; every exchange under way in it fails with `why`.
    void broken(const QString& why) {
        stop();
        const QList<quint32> ids = m_running.keys();
        for (quint32 id : ids)
            end(id, failed(Failure::error, why));
        m_output.clear();
    }

    void stop() {
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(1000);
        }
    }

    const QString m_helper;
    QProcess m_process;
    QString m_startError;
    QHash<quint32, Running> m_running;
    quint32 m_lastId = 0;
    QByteArray m_output;
    QByteArray m_standardError;
};

// The session as its user holds it: dropping it drops the helper object.
class FetchProcessClient::Session final : public HTTPClient {
public:
    explicit Session(FetchProcessClient& client) : m_client(client) {
        if (client.m_exchanges && !client.m_helper.isEmpty())
            m_helper = new SessionHelper(client.m_exchanges.get(), client.m_helper);
    }
    ~Session() override { delete m_helper.data(); }

    void send(const Request& request, Completion done) override { run(request, std::move(done)); }

    std::unique_ptr<Pending> start(const Request& request, Completion done) override {
        struct Running final : Pending {
            QPointer<SessionHelper> helper;
            quint32 id = 0;
            std::shared_ptr<bool> live = std::make_shared<bool>(true);
            ~Running() override {
                *live = false;
                if (helper) helper->forget(id);
            }
        };
        auto running = std::make_unique<Running>();
        running->helper = m_helper;
        running->id = run(request, [live = running->live, done = std::move(done)](const Answer& answer) {
            if (*live && done) done(answer);
        });
        return running;
    }

private:
    quint32 run(const Request& request, Completion done) {
        // Without a helper (not installed, or the client shut down) the
        // exchange fails as the client's own would.
        if (!m_helper) {
            m_client.launch(request, std::move(done));
            return 0;
        }
        return m_helper->run(request, std::move(done));
    }

    FetchProcessClient& m_client;
    QPointer<SessionHelper> m_helper;
};

std::unique_ptr<HTTPClient> FetchProcessClient::session() {
    return std::make_unique<Session>(*this);
}

FetchProcessClient::FetchProcessClient(QString helper)
    : m_helper(std::move(helper)), m_exchanges(std::make_unique<QObject>()) {}

FetchProcessClient::~FetchProcessClient() {
    shutDown();
}

void FetchProcessClient::shutDown() {
    // Deleting the exchanges kills and reaps their children.
    m_exchanges.reset();
}

void FetchProcessClient::send(const Request& request, Completion done) {
    launch(request, std::move(done));
}

std::unique_ptr<HTTPClient::Pending> FetchProcessClient::start(const Request& request, Completion done) {
    // Dropped: the child is killed and reaped at once, and an answer already
    // queued is not delivered.
    struct Running final : Pending {
        std::shared_ptr<bool> live = std::make_shared<bool>(true);
        QPointer<QObject> exchange;
        ~Running() override {
            *live = false;
            delete exchange.data();
        }
    };
    auto running = std::make_unique<Running>();
    running->exchange = launch(request, [live = running->live, done = std::move(done)](const Answer& answer) {
        if (*live && done) done(answer);
    });
    return running;
}

QObject* FetchProcessClient::launch(const Request& request, Completion done) {
    if (!m_exchanges) return nullptr;
    if (m_helper.isEmpty()) {
        answerLater(m_exchanges.get(), std::move(done),
                    failed(Failure::error, NetworkServices::unavailableError()));
        return nullptr;
    }
    const QByteArray frame = FetchFraming::encodeRequest(request);
    if (frame.size() > FetchFraming::maximumRequestFrame) {
        answerLater(m_exchanges.get(), std::move(done),
                    failed(Failure::error, QStringLiteral("The request is too large")));
        return nullptr;
    }
    auto* exchange = new Exchange(m_exchanges.get(), request, std::move(done));
    // The helper holds the idle time-out; this bounds the whole exchange.
    exchange->start(m_helper, frame,
                    request.deadlineMilliseconds > 0 ? request.deadlineMilliseconds
                                                     : request.timeoutMilliseconds);
    return exchange;
}

} // namespace tessik
