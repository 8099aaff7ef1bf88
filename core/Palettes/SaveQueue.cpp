#include "Palettes/SaveQueue.h"

#include <exception>

namespace tessik {

SaveQueue::SaveQueue(std::function<void()> settled) : settled(std::move(settled)) {}

SaveQueue::~SaveQueue() {
    {
        const std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    // The thread takes every queued job before it sees `stopping`.
    if (thread.joinable()) thread.join();
}

void SaveQueue::postForTesting(Write write, Failed failed) {
    post(QString(), std::move(write), std::move(failed));
}

void SaveQueue::post(const QString& file, Write write, Failed failed, Written written) {
    Job dropped;
    {
        const std::lock_guard lock(mutex);
        Job* queued = file.isEmpty() ? nullptr : waiting.value(file, nullptr);
        if (queued) {
            // Its snapshot is released below, outside the lock.
            dropped =
                std::exchange(*queued, Job{file, std::move(write), std::move(failed), std::move(written)});
        } else {
            jobs.push_back(Job{file, std::move(write), std::move(failed), std::move(written)});
            if (!file.isEmpty()) waiting.insert(file, &jobs.back());
        }
        if (!thread.joinable()) thread = std::thread([this] { run(); });
    }
    wake.notify_one();
}

void SaveQueue::waitForWrites() {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return jobs.empty() && !busy; });
}

bool SaveQueue::isWriting() const {
    const std::lock_guard lock(mutex);
    return !jobs.empty() || busy;
}

void SaveQueue::deliverOutcomes() {
    std::vector<Outcome> taken;
    {
        const std::lock_guard lock(mutex);
        taken.swap(outcomes);
    }
    // Outside the lock: a handler may queue the write again.
    for (Outcome& outcome : taken) {
        if (outcome.failed)
            outcome.failed(outcome.why);
        else if (outcome.written)
            outcome.written();
    }
}

void SaveQueue::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty()) return; // stopping, and nothing is left to write
        Job job = std::move(jobs.front());
        jobs.pop_front();
        // From here a newer write of the file queues behind this one.
        if (!job.file.isEmpty()) waiting.remove(job.file);
        busy = true;
        lock.unlock();

        QString why;
        bool failed = false;
        try {
            job.write();
        } catch (const std::exception& error) {
            failed = true;
            why = QString::fromUtf8(error.what());
        } catch (...) {
            failed = true;
            why = QStringLiteral("unknown error");
        }
        // The snapshot goes here, on this thread, not under the lock.
        job.write = nullptr;

        lock.lock();
        busy = false;
        if (failed && job.failed)
            outcomes.push_back(Outcome{std::move(job.failed), {}, why});
        else if (!failed && job.written)
            outcomes.push_back(Outcome{{}, std::move(job.written), {}});
        const bool empty = jobs.empty();
        if (empty) idle.notify_all();
        if ((failed || empty) && settled) {
            lock.unlock();
            settled();
            lock.lock();
        }
    }
}

} // namespace tessik
