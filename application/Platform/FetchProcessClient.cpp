#include "FetchProcessClient.h"

#include "Platform/Network.h"
#include "Platform/FetchFraming.h"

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
        // The child dies with the program, so a quitting program leaves none
        // behind; one whose parent is already gone does not start at all.
        const pid_t parent = ::getpid();
        m_process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
        });
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] { readOutput(); });
        QObject::connect(&m_process, &QProcess::readyReadStandardError, this, [this] {
            const QByteArray more = m_process.readAllStandardError();
            m_standardError += more.left(maximumStandardError - m_standardError.size());
        });
        QObject::connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart)
                finish(failed(Failure::error,
                              QStringLiteral("The network helper could not be started: ") + m_process.errorString()));
        });
        QObject::connect(&m_process, &QProcess::finished, this,
                         [this](int, QProcess::ExitStatus status) { ended(status); });
        if (timeoutMilliseconds > 0) {
            const int deadline = qMin(timeoutMilliseconds, std::numeric_limits<int>::max() - graceMilliseconds);
            QTimer::singleShot(deadline + graceMilliseconds, this, [this, timeoutMilliseconds] {
                finish(failed(Failure::timedOut, QStringLiteral("No answer within %1 ms").arg(timeoutMilliseconds)));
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
            finish(failed(Failure::tooLarge, QStringLiteral("the answer is larger than %1 bytes").arg(m_bodyLimit)));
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

FetchProcessClient::FetchProcessClient(QString helper)
    : m_helper(std::move(helper)), m_exchanges(std::make_unique<QObject>()) {}

FetchProcessClient::~FetchProcessClient() { shutDown(); }

void FetchProcessClient::shutDown() {
    // Deleting the exchanges kills and reaps their children.
    m_exchanges.reset();
}

void FetchProcessClient::send(const Request& request, Completion done) { launch(request, std::move(done)); }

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
        answerLater(m_exchanges.get(), std::move(done), failed(Failure::error, NetworkServices::unavailableError()));
        return nullptr;
    }
    const QByteArray frame = FetchFraming::encodeRequest(request);
    if (frame.size() > FetchFraming::maximumRequestFrame) {
        answerLater(m_exchanges.get(), std::move(done), failed(Failure::error, QStringLiteral("The request is too large")));
        return nullptr;
    }
    auto* exchange = new Exchange(m_exchanges.get(), request, std::move(done));
    // The helper holds the idle time-out; this bounds the whole exchange.
    exchange->start(m_helper, frame,
                    request.deadlineMilliseconds > 0 ? request.deadlineMilliseconds : request.timeoutMilliseconds);
    return exchange;
}

} // namespace tessik
