#pragma once

// One thread that writes the library's files in the order they were handed
// over, so the thread that edits never waits on the disk. One thread, not a
// pool: a later write of a file must never overtake an earlier one, and a
// delete must land after the saves of that file queued before it.
//
// Writes are closures over a snapshot of what to write (palettes and the
// history are implicitly shared, so the copy is cheap and later edits detach
// from it). A write fails by throwing; its failure handler then runs on the
// owner's thread, at the next deliverFailures(), never on the writer thread.

#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace tessik {

class SaveQueue {
public:
    using Write = std::function<void()>;
    using Failed = std::function<void(const QString& why)>;

    // `settled` runs on the writer thread after a write failed and whenever
    // the queue has run empty: the owner uses it to have deliverFailures()
    // called on its own thread (and to learn that the disk has caught up).
    explicit SaveQueue(std::function<void()> settled = {});
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;
    // Finishes every write handed over, then ends the thread. Failures not
    // yet delivered are dropped with their handlers.
    ~SaveQueue();

    // Queues a write behind every write queued before it.
    void post(Write write, Failed failed = {});
    // Blocks until every write queued so far has ended.
    void waitForWrites();
    // Some queued write has not ended yet.
    bool isWriting() const;
    // Runs, in queue order, the failure handlers of the writes that failed
    // since the last call. Called on the owner's thread.
    void deliverFailures();

private:
    struct Job {
        Write write;
        Failed failed;
    };
    void run();

    std::function<void()> settled;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    bool busy = false;
    bool stopping = false;
    std::vector<std::pair<Failed, QString>> failures;
    std::thread thread; // started with the first write
};

} // namespace tessik
