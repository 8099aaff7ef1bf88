#include "PageSnapshotProcess.h"

#include "Platform/MemoryCeiling.h"
#include "Platform/ProgramModule.h"
#include "Platform/SystemSnapshot/SnapshotExit.h"

#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <csignal>
#include <limits>
#include <sys/prctl.h>
#include <unistd.h>

namespace tessik {
namespace {

bool isWeb(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One child and its output; deleting it kills and reaps the child.
class Render final : public QObject {
public:
    using Failure = PageSnapshot::Failure;

    Render(const QSize& size, PageSnapshot::Completion done)
        : m_size(size), m_done(std::move(done)),
          // A PNG is never much larger than the raw pixels it holds.
          m_outputLimit(qint64(size.width()) * size.height() * 4 + 1024 * 1024) {}

    ~Render() override {
        m_process.disconnect(this);
        if (m_process.state() != QProcess::NotRunning) {
            end();
            m_process.waitForFinished(5000);
        }
    }

    void start(const QString& helper, const QUrl& url, const PageSnapshot::Options& options) {
        m_process.setProgram(helper);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        const pid_t parent = ::getpid();
        m_process.setChildProcessModifier([parent] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent) ::_exit(127);
            // The engine's processes join the helper's group, so they can be
            // ended with it even once they have left its tree.
            ::setpgid(0, 0);
        });
        connect(&m_process, &QProcess::started, this, [this] {
            m_watch = std::make_unique<MemoryWatch>(
                std::make_unique<SystemProcessTree>(m_process.processId()),
                MemoryCeiling(PageSnapshotProcess::memoryCeilingBytes),
                std::chrono::milliseconds(PageSnapshotProcess::memoryLookMilliseconds));
        });
        connect(&m_process, &QProcess::readyReadStandardOutput, this, [this] {
            m_output += m_process.readAllStandardOutput();
            if (m_output.size() > m_outputLimit) finish(Failure::unknown);
        });
        connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) finish(Failure::notInstalled);
        });
        connect(&m_process, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
            m_output += m_process.readAllStandardOutput();
            const bool drawn = status == QProcess::NormalExit && code == SnapshotExit::image;
            if (!drawn && m_watch && m_watch->passed()) return finish(Failure::tooMuchMemory);
            if (status != QProcess::NormalExit) return finish(Failure::crashed);
            if (code != SnapshotExit::image) return finish(PageSnapshotProcess::failureOf(code));
            if (m_output.size() > m_outputLimit) return finish(Failure::unknown);
            QImage image;
            if (!image.loadFromData(m_output, "PNG") || image.isNull()) return finish(Failure::unknown);
            finish(PageSnapshot::Outcome::of(image));
        });
        const qint64 deadline = qint64(options.raceMilliseconds) + options.settleMilliseconds +
                                PageSnapshotProcess::graceMilliseconds;
        QTimer::singleShot(int(qMin<qint64>(deadline, std::numeric_limits<int>::max())), this,
                           [this] { finish(Failure::timedOut); });
        m_process.start(QIODevice::ReadWrite);
        if (m_finished) return;
        const QByteArray request = url.toEncoded() + '\n' + QByteArray::number(options.raceMilliseconds) +
                                   '\n' + QByteArray::number(options.settleMilliseconds) + '\n' +
                                   QByteArray::number(m_size.width()) + '\n' +
                                   QByteArray::number(m_size.height()) + '\n' +
                                   QByteArray::number(options.refusedLoopbackPort) + '\n' +
                                   QByteArray::number(options.idleMilliseconds) + '\n' +
                                   QByteArray::number(options.maximumPageBytes) + '\n' +
                                   QByteArray::number(options.maximumSheetBytes) + '\n';
        m_process.write(request);
        m_process.closeWriteChannel();
    }

    // Once: the child goes, the completion is queued, this object is dropped.
    void finish(Failure failure) { finish(PageSnapshot::Outcome::failed(failure)); }
    void finish(const PageSnapshot::Outcome& outcome) {
        if (m_finished) return;
        m_finished = true;
        m_process.disconnect(this);
        end();
        QTimer::singleShot(0, parent(), [done = std::move(m_done), outcome] {
            if (done) done(outcome);
        });
        deleteLater();
    }

private:
    // The watch looks no more; the helper goes with every process under it
    // and in its group.
    void end() {
        if (m_watch) m_watch->stop();
        if (m_process.state() != QProcess::NotRunning) SystemProcessTree(m_process.processId()).killAll();
    }

    QSize m_size;
    PageSnapshot::Completion m_done;
    const qint64 m_outputLimit;
    QProcess m_process;
    QByteArray m_output;
    std::unique_ptr<MemoryWatch> m_watch;
    bool m_finished = false;
};

// Owns one render and the context of its queued completion: dropping it
// drops both.
class Running final : public PageSnapshot::Pending {
public:
    QObject context;
    QPointer<Render> render;
    ~Running() override { delete render.data(); }
};

PageSnapshot* sharedOverride = nullptr;

} // namespace

PageSnapshotProcess::PageSnapshotProcess(QString helper) : m_helper(std::move(helper)) {}

PageSnapshot::Failure PageSnapshotProcess::failureOf(int exitStatus) {
    switch (exitStatus) {
    case SnapshotExit::sandboxAsRoot:
        return Failure::sandboxAsRoot;
    case SnapshotExit::engineDidNotStart:
        return Failure::engineDidNotStart;
    case SnapshotExit::pageDidNotLoad:
        return Failure::pageDidNotLoad;
    case SnapshotExit::timedOut:
        return Failure::timedOut;
    case SnapshotExit::rendererCrashed:
        return Failure::crashed;
    case SnapshotExit::unguarded:
        return Failure::unguarded;
    }
    return Failure::unknown;
}

std::unique_ptr<PageSnapshot::Pending> PageSnapshotProcess::take(const QUrl& url, const Options& options,
                                                                 Completion done) {
    auto running = std::make_unique<Running>();
    if (m_helper.isEmpty() || !isWeb(url) || options.size.isEmpty() || options.raceMilliseconds <= 0) {
        const Failure failure = m_helper.isEmpty() ? Failure::notInstalled : Failure::unknown;
        QTimer::singleShot(0, &running->context, [done = std::move(done), failure] {
            if (done) done(Outcome::failed(failure));
        });
        return running;
    }
    running->render = new Render(options.size, std::move(done));
    running->render->setParent(&running->context);
    running->render->start(m_helper, url, options);
    return running;
}

PageSnapshot& PageSnapshot::shared() {
    if (sharedOverride) return *sharedOverride;
    static PageSnapshotProcess process(
        ProgramModule::locate("tessik-snapshot", QStringLiteral("page snapshot helper")));
    return process;
}

void PageSnapshot::setSharedForTesting(PageSnapshot* override) {
    sharedOverride = override;
}

} // namespace tessik
