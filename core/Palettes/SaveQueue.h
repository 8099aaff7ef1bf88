#pragma once

// One thread that writes the library's files in the order they were handed
// over, so the thread that edits never waits on the disk. One thread, not a
// pool: a later write of a file must never overtake an earlier one, and a
// delete must land after the saves of that file queued before it.
//
// Writes are closures over a snapshot of what to write (palettes and the
// history are implicitly shared, so the copy is cheap and later edits detach
// from it). A write fails by throwing; its failure handler then runs on the
// owner's thread, at the next deliverOutcomes(), never on the writer thread.
//
// A write may name the file it writes. Only the newest state of a file
// matters, so a named write that is handed over while an earlier write of
// the same file still waits (not yet started) takes that write's place in
// the queue, and the earlier one never runs. A delete of the file is a write
// of it like any other, so whichever of a save and a delete was handed over
// last wins. Writes of different files keep their order. Why: see
// docs/design-notes.md, "The library on disk", Saving.

#include <QHash>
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
    using Written = std::function<void()>;

    // `settled` runs on the writer thread after a write failed and whenever
    // the queue has run empty: the owner uses it to have deliverOutcomes()
    // called on its own thread (and to learn that the disk has caught up).
    explicit SaveQueue(std::function<void()> settled = {});
    SaveQueue(const SaveQueue&) = delete;
    SaveQueue& operator=(const SaveQueue&) = delete;
    // Finishes every write handed over, then ends the thread. Outcomes not
    // yet delivered are dropped with their handlers.
    ~SaveQueue();

    // Queues a write behind every write queued before it.
    void postForTesting(Write write, Failed failed = {});
    // Queues a write of the file named `file`. When a write of that file is
    // still waiting, this one takes its place (and its handlers replace
    // those of the write it drops); otherwise it goes to the back. `written`
    // runs, like `failed`, on the owner's thread when the write has worked.
    void post(const QString& file, Write write, Failed failed = {}, Written written = {});
    // Blocks until every write queued so far has ended.
    void waitForWrites();
    // Some queued write has not ended yet.
    bool isWriting() const;
    // Runs, in the order the writes ended, the failure handlers of the writes
    // that failed and the `written` handlers of those that worked, since the
    // last call. Called on the owner's thread.
    void deliverOutcomes();

private:
    struct Job {
        QString file; // empty: never takes another write's place
        Write write;
        Failed failed;
        Written written;
    };
    struct Outcome {
        Failed failed; // set: the write failed
        Written written;
        QString why;
    };
    void run();

    std::function<void()> settled;
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> jobs;
    // The waiting write of each named file. A deque keeps its elements in
    // place when the ends change, so these stay valid until the job is taken.
    QHash<QString, Job*> waiting;
    bool busy = false;
    bool stopping = false;
    std::vector<Outcome> outcomes;
    std::thread thread; // started with the first write
};

} // namespace tessik
