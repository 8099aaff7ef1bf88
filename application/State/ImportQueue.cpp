#include "State/ImportQueue.h"

#include "Foundation/Log.h"

#include <QFileInfo>
#include <QMetaObject>
#include <condition_variable>
#include <mutex>

namespace tessik {

// Not a way to stop the work (its token is): only how stop() learns that the
// work has ended, so nothing it reads goes with the program meanwhile.
struct ImportQueue::Running {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;

    // False when the queue stopped before the work began: it must not begin
    // (nor post to the queue). The check and the mark go under the lock that
    // stop() sets the queue's token under, so stop() either finds the work
    // running or it never runs.
    bool begin(const CancelToken& queue) {
        const std::lock_guard lock(mutex);
        if (queue.isSet()) return false;
        running = true;
        return true;
    }
    void end() {
        const std::lock_guard lock(mutex);
        running = false;
        ended.notify_all();
    }
    void setAndWait(const CancelToken& cancel) {
        std::unique_lock lock(mutex);
        cancel.set();
        ended.wait(lock, [this] { return !running; });
    }
};

namespace {

// Reads the files one after another; `starting` is told of each before its
// read. Stops between files and between a file's steps once `cancel` is set.
QList<Library::ImportReading> readAll(const QStringList& paths, Library::ReadAs as, const CancelToken& cancel,
                                      const std::function<void(ImportQueue::Progress)>& starting) {
    const std::function<bool()> stop = cancel.check();
    QList<Library::ImportReading> readings;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (stop()) break;
        const QFileInfo info(paths[i]);
        starting({info.fileName(), info.isFile() ? info.size() : -1, i, paths.size()});
        readings.append(Library::readImport(paths[i], as, stop));
    }
    return readings;
}

} // namespace

ImportQueue::ImportQueue(Runner runner, QObject* parent)
    : QObject(parent), m_runner(std::move(runner)), m_running(std::make_shared<Running>()) {}

ImportQueue::~ImportQueue() {
    // Quietly: whoever listens may be going too.
    halt();
}

void ImportQueue::add(const QStringList& paths, Adopt adopt, Library::ReadAs as) {
    if (m_stopped || paths.isEmpty()) return;
    m_waiting.push_back(Import{paths, std::move(adopt), as, m_cancel.part()});
    setBusy(true);
    startNext();
}

void ImportQueue::startNext() {
    // One import at a time, and none while the last is taken in: its alert
    // runs an event loop of its own, and the next import's would open over it.
    while (!m_reading && !m_adopting && !m_stopped && !m_waiting.empty()) {
        m_current = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_reading = true;
        if (!m_runner) {
            finished(readAll(m_current.paths, m_current.as, m_current.cancel,
                             [this](Progress progress) { setProgress(progress); }));
            continue;
        }
        // The queue outlives the work that began: stop() waits for it, so
        // `this` is there to post to as long as the work runs. The reading
        // comes back even when cancelled: the next import starts only once
        // this one has stopped reading.
        m_runner([this, running = m_running, queue = m_cancel, paths = m_current.paths, as = m_current.as,
                  cancel = m_current.cancel] {
            if (!running->begin(queue)) return;
            const auto starting = [this, cancel](Progress progress) {
                QMetaObject::invokeMethod(
                    this,
                    [this, cancel, progress] {
                        if (!cancel.isSet()) setProgress(progress);
                    },
                    Qt::QueuedConnection);
            };
            QList<Library::ImportReading> readings = readAll(paths, as, cancel, starting);
            QMetaObject::invokeMethod(
                this,
                [this, readings = std::move(readings)]() mutable {
                    finished(std::move(readings));
                    startNext();
                },
                Qt::QueuedConnection);
            running->end();
        });
    }
    if (!m_reading && m_waiting.empty()) setBusy(false);
}

void ImportQueue::finished(QList<Library::ImportReading> readings) {
    m_reading = false;
    if (m_stopped) return;
    Import import = std::move(m_current);
    m_current = {};
    setProgress(std::nullopt);
    if (m_waiting.empty()) setBusy(false);
    // Cancelled while it was read, or after its read ended but before this
    // turn: nothing of it is taken in.
    if (import.cancel.isSet()) {
        Log::info(QStringLiteral("An import was cancelled; nothing of it was taken in"));
        return;
    }
    m_adopting = true;
    import.adopt(std::move(readings));
    m_adopting = false;
}

void ImportQueue::cancel() {
    if (m_stopped) return;
    m_waiting.clear();
    if (m_reading) m_current.cancel.set();
    setProgress(std::nullopt);
    // A read winding down still holds its worker; the next import added
    // waits for it.
    setBusy(false);
}

void ImportQueue::stop() {
    halt();
    setProgress(std::nullopt);
    setBusy(false);
}

void ImportQueue::halt() {
    if (m_stopped) return;
    m_stopped = true;
    const qsizetype dropped = static_cast<qsizetype>(m_waiting.size()) + (m_reading ? 1 : 0);
    m_waiting.clear();
    m_running->setAndWait(m_cancel);
    m_reading = false;
    if (dropped > 0)
        Log::info(QStringLiteral("Stopped %1 import(s) still being read; nothing of them was taken in")
                      .arg(dropped));
}

void ImportQueue::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void ImportQueue::setProgress(std::optional<Progress> progress) {
    if (m_progress == progress) return;
    m_progress = std::move(progress);
    emit progressChanged();
}

} // namespace tessik
