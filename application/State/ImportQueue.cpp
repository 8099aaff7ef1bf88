#include "State/ImportQueue.h"

#include "Foundation/Log.h"

#include <QMetaObject>
#include <atomic>
#include <condition_variable>
#include <mutex>

namespace tessik {

struct ImportQueue::Shared {
    std::atomic_bool stopping{false};
    std::mutex mutex;
    std::condition_variable ended;
    bool running = false;

    // False when the queue stopped before the work began: it must not begin.
    bool begin() {
        const std::lock_guard lock(mutex);
        if (stopping.load()) return false;
        running = true;
        return true;
    }
    void end() {
        const std::lock_guard lock(mutex);
        running = false;
        ended.notify_all();
    }
    void stopAndWait() {
        std::unique_lock lock(mutex);
        stopping.store(true);
        ended.wait(lock, [this] { return !running; });
    }
};

namespace {

QList<Library::ImportReading> readAll(const QStringList& paths, Library::ReadAs as,
                                      const std::atomic_bool& stopping) {
    const auto stop = [&stopping] { return stopping.load(); };
    QList<Library::ImportReading> readings;
    for (const QString& path : paths) {
        if (stop()) break;
        readings.append(Library::readImport(path, as, stop));
    }
    return readings;
}

} // namespace

ImportQueue::ImportQueue(Runner runner, QObject* parent)
    : QObject(parent), m_runner(std::move(runner)), m_shared(std::make_shared<Shared>()) {}

ImportQueue::~ImportQueue() {
    // Quietly: whoever listens may be going too.
    halt();
}

void ImportQueue::add(const QStringList& paths, Adopt adopt, Library::ReadAs as) {
    if (m_stopped || paths.isEmpty()) return;
    m_waiting.push_back(Import{paths, std::move(adopt), as});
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
            finished(readAll(m_current.paths, m_current.as, m_shared->stopping));
            continue;
        }
        // The queue outlives the work that began: stop() waits for it, so
        // `this` is there to post to as long as the work runs.
        m_runner([this, shared = m_shared, paths = m_current.paths, as = m_current.as] {
            if (!shared->begin()) return;
            QList<Library::ImportReading> readings = readAll(paths, as, shared->stopping);
            if (!shared->stopping.load()) {
                QMetaObject::invokeMethod(
                    this,
                    [this, readings = std::move(readings)]() mutable {
                        finished(std::move(readings));
                        startNext();
                    },
                    Qt::QueuedConnection);
            }
            shared->end();
        });
    }
    if (!m_reading && m_waiting.empty()) setBusy(false);
}

void ImportQueue::finished(QList<Library::ImportReading> readings) {
    m_reading = false;
    if (m_stopped) return;
    Import import = std::move(m_current);
    m_current = {};
    if (m_waiting.empty()) setBusy(false);
    m_adopting = true;
    import.adopt(std::move(readings));
    m_adopting = false;
}

void ImportQueue::stop() {
    halt();
    setBusy(false);
}

void ImportQueue::halt() {
    if (m_stopped) return;
    m_stopped = true;
    const qsizetype dropped = static_cast<qsizetype>(m_waiting.size()) + (m_reading ? 1 : 0);
    m_waiting.clear();
    m_shared->stopAndWait();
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

} // namespace tessik
