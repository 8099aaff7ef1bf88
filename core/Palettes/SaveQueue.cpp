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
    if (thread.joinable())
        thread.join();
}

void SaveQueue::post(Write write, Failed failed) {
    {
        const std::lock_guard lock(mutex);
        jobs.push_back(Job{std::move(write), std::move(failed)});
        if (!thread.joinable())
            thread = std::thread([this] { run(); });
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

void SaveQueue::deliverFailures() {
    std::vector<std::pair<Failed, QString>> taken;
    {
        const std::lock_guard lock(mutex);
        taken.swap(failures);
    }
    // Outside the lock: a handler may queue the write again.
    for (auto& [handler, why] : taken)
        handler(why);
}

void SaveQueue::run() {
    std::unique_lock lock(mutex);
    for (;;) {
        wake.wait(lock, [this] { return stopping || !jobs.empty(); });
        if (jobs.empty())
            return; // stopping, and nothing is left to write
        Job job = std::move(jobs.front());
        jobs.pop_front();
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
            failures.emplace_back(std::move(job.failed), why);
        const bool empty = jobs.empty();
        if (empty)
            idle.notify_all();
        if ((failed || empty) && settled) {
            lock.unlock();
            settled();
            lock.lock();
        }
    }
}

} // namespace tessik
