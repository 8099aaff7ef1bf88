/*
 * Exercises a queue that runs posted writes one after another on a single thread other than the
 * poster's, and keeps their outcomes until the poster asks for them. Where the order of events
 * matters, a test holds the first write at a Gate, posts more behind it, then releases it and
 * waits, so that what is queued behind a running write is certain rather than a matter of timing.
 * The failure and success handlers run inside deliverOutcomes, on the thread that calls it.
 */
#include "Palettes/SaveQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace tessik;

namespace {

// A gate the first write waits at, so a test can look at the queue while a
// write is under way.
class Gate {
public:
    // Flags its arrival before blocking, and the condition variable gives up the mutex while it
    // sleeps, so release() can get in. If the gate is already open it passes straight through.
    void wait() {
        std::unique_lock lock(mutex);
        entered = true;
        // One condition variable serves both flags, so every sleeper is woken and checks its own.
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex);
        // The flag stays set, so a write that arrived before this call is not missed.
        changed.wait(lock, [this] { return entered; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }

private:
    // Guards both flags below; neither goes back to false, so a Gate serves for one hold.
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

// What the writes did, in the order they did it.
struct Journal {
    std::mutex mutex;
    std::vector<int> entries;
    std::vector<std::thread::id> threads;
    // Both vectors grow under one lock, so entries[i] was noted on threads[i].
    void note(int entry) {
        const std::lock_guard lock(mutex);
        entries.push_back(entry);
        threads.push_back(std::this_thread::get_id());
    }
};

} // namespace

TEST(SaveQueue, WritesRunInOrderOnOneOtherThreadWhileThePosterGoesOn) {
    Journal journal;
    Gate gate;
    // Declared after the journal and the gate so that it is destroyed first: queued writes hold
    // references to both.
    SaveQueue queue;
    EXPECT_FALSE(queue.isWriting());

    queue.postForTesting([&] {
        gate.wait();
        journal.note(0);
    });
    // From here on the writer thread is known to be inside the first write, not merely about to
    // start it.
    gate.waitUntilEntered();
    // The first write is stuck on its disk: posting more does not wait for it.
    for (int i = 1; i <= 50; ++i)
        queue.postForTesting([&journal, i] { journal.note(i); });
    // Certain, not a race: the first write cannot return before the release below.
    EXPECT_TRUE(queue.isWriting());
    {
        // The writer thread is still alive, so the entries are read under the lock; after
        // waitForWrites the test reads them without it.
        const std::lock_guard lock(journal.mutex);
        EXPECT_TRUE(journal.entries.empty());
    }

    gate.release();
    queue.waitForWrites();
    EXPECT_FALSE(queue.isWriting());
    // The held write 0 plus 1 to 50. Stopping here on a wrong size keeps the loop below inside the
    // vector.
    ASSERT_EQ(journal.entries.size(), 51u);
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(journal.entries[size_t(i)], i);
    for (const std::thread::id& id : journal.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, journal.threads.front());
    }
}

TEST(SaveQueue, AFailureIsHandedBackOnThePostersThreadInOrderAndOnlyThen) {
    // Atomic, so the count holds whichever thread the queue calls back on.
    std::atomic<int> settledCalls = 0;
    SaveQueue queue([&] { ++settledCalls; });
    std::vector<QString> failures;
    std::vector<std::thread::id> handlerThreads;
    const auto handler = [&](const QString& why) {
        failures.push_back(why);
        handlerThreads.push_back(std::this_thread::get_id());
    };

    queue.postForTesting([] { throw std::runtime_error("disk full"); }, handler);
    queue.postForTesting([] {}, [&](const QString&) { failures.push_back("a write that worked failed"); });
    queue.postForTesting([] { throw 42; }, handler); // not a std::exception
    queue.postForTesting([] { throw std::runtime_error("no handler"); });
    queue.waitForWrites();
    EXPECT_TRUE(failures.empty()); // nothing runs until the poster asks
    // Only a lower bound: the test does not fix how many calls four settled writes cause.
    EXPECT_GE(settledCalls.load(), 1);

    queue.deliverOutcomes();
    // Four writes leave two entries: the one that worked does not call its failure handler, and
    // the last failure has no handler to tell. The thrown int carries no message, hence the
    // general text in second place.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], "disk full");
    EXPECT_EQ(failures[1], "unknown error");
    for (const std::thread::id& id : handlerThreads)
        EXPECT_EQ(id, std::this_thread::get_id());

    queue.deliverOutcomes(); // each failure is handed back once
    EXPECT_EQ(failures.size(), 2u);
}

// The handler posts from inside deliverOutcomes, so the queue has to accept a new write while it
// is handing back outcomes.
TEST(SaveQueue, AHandlerMayQueueItsWriteAgain) {
    SaveQueue queue;
    int attempts = 0;
    std::function<void()> write = [&] {
        if (++attempts < 3) throw std::runtime_error("busy");
    };
    // The type is spelled out because the lambda refers to its own variable, which auto would not
    // allow.
    std::function<void(const QString&)> retry = [&](const QString&) { queue.postForTesting(write, retry); };
    queue.postForTesting(write, retry);
    // Rounds one and two each run a failing attempt and queue the next; round three runs attempt
    // 3, which succeeds, so nothing is queued again.
    for (int round = 0; round < 3; ++round) {
        queue.waitForWrites();
        queue.deliverOutcomes();
    }
    EXPECT_EQ(attempts, 3);
}

TEST(SaveQueue, DestructionFinishesEveryQueuedWrite) {
    Journal journal;
    Gate gate;
    auto queue = std::make_unique<SaveQueue>();
    queue->postForTesting([&] {
        gate.wait();
        journal.note(0);
    });
    gate.waitUntilEntered();
    for (int i = 1; i <= 20; ++i)
        queue->postForTesting([&journal, i] { journal.note(i); });
    // Opened from a second thread, so that destruction can begin while the first write is still
    // held. Without it reset() would wait for a write that nobody lets go.
    std::thread releaser([&] { gate.release(); });
    queue.reset();
    releaser.join();
    // There was no waitForWrites, so all 21 entries, 0 to 20, must have been written before
    // reset() returned.
    EXPECT_EQ(journal.entries.size(), 21u);
    EXPECT_EQ(journal.entries.back(), 20);
}

// With nothing posted, neither the wait nor the destructor may block on a write that never comes.
TEST(SaveQueue, AQueueThatNeverWroteEndsAtOnce) {
    SaveQueue queue;
    queue.waitForWrites();
    queue.deliverOutcomes();
    EXPECT_FALSE(queue.isWriting());
}

TEST(SaveQueue, TenSnapshotsOfOneFileHandedOverDuringASlowWriteEndInTwoWritesTheLastOneNewest) {
    Journal journal;
    Gate gate;
    SaveQueue queue;
    const QString file = QStringLiteral("palettes/big.json");
    queue.post(file, [&] {
        gate.wait(); // a write far slower than the edits
        journal.note(0);
    });
    gate.waitUntilEntered();
    // Each post takes the place of the waiting one for the same file, so 1 to 8 never run.
    // Snapshot 0 has already started and cannot be replaced.
    for (int snapshot = 1; snapshot <= 9; ++snapshot)
        queue.post(file, [&journal, snapshot] { journal.note(snapshot); });
    gate.release();
    queue.waitForWrites();
    EXPECT_EQ(journal.entries, (std::vector<int>{0, 9}));
}

namespace {

// A step of a case: save `value` to `file`, or delete it (no value), or an
// unnamed write that never takes another's place.
struct Step {
    QString file;
    std::optional<int> value;
    bool named = true;
};

struct OrderCase {
    const char* name;
    std::vector<Step> steps; // the first is under way (held) while the rest are handed over
    // The steps that really ran, in order, in the text form describe gives them.
    std::vector<std::string> ran;
    std::map<QString, int> disk;
};

// Saving 2 to A reads "A=2" and deleting A reads "-A". Whether the step was named does not show.
std::string describe(const Step& step) {
    return (step.value ? step.file + QLatin1Char('=') + QString::number(*step.value)
                       : QLatin1Char('-') + step.file)
        .toStdString();
}

} // namespace

TEST(SaveQueue, TheLastSaveOrDeleteOfAFileHandedOverWinsAndOtherFilesKeepTheirTurn) {
    // In the case with H, A=2 takes over the place of the waiting A=1, and B=2 that of B=1. H=1 is
    // already running, so H=2 has nothing to replace and goes last.
    const std::vector<OrderCase> cases = {
        {"a delete after a waiting save", {{"A", 1}, {"A", 2}, {"A", {}}}, {"A=1", "-A"}, {}},
        {"a save after a waiting delete (an undo)",
         {{"A", 1}, {"A", {}}, {"A", 3}},
         {"A=1", "A=3"},
         {{"A", 3}}},
        {"a delete after the save under way", {{"A", 1}, {"A", {}}}, {"A=1", "-A"}, {}},
        {"saved and deleted twice behind another file",
         {{"B", 0}, {"A", 1}, {"A", {}}, {"A", 2}, {"A", {}}},
         {"B=0", "-A"},
         {{"B", 0}}},
        {"files keep the place of their first waiting write",
         {{"H", 1}, {"A", 1}, {"B", 1}, {"A", 2}, {"H", 2}, {"B", 2}},
         {"H=1", "A=2", "B=2", "H=2"},
         {{"A", 2}, {"B", 2}, {"H", 2}}},
        {"unnamed writes all run",
         {{"A", 1}, {"X", 1, false}, {"X", 2, false}},
         {"A=1", "X=1", "X=2"},
         {{"A", 1}, {"X", 2}}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<QString, int> disk; // touched by the writer thread only until the wait
        std::vector<std::string> ran;
        Gate gate;
        SaveQueue queue;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step step = c.steps[i];
            // The step and the answer to "is this the first" are captured by value, because the
            // write may run after the loop has moved on and `i` has changed.
            auto write = [&, step, first = i == 0] {
                if (first) gate.wait();
                ran.push_back(describe(step));
                if (step.value)
                    disk[step.file] = *step.value;
                else
                    disk.erase(step.file);
            };
            if (step.named)
                queue.post(step.file, write);
            else
                queue.postForTesting(write);
            // Only a write that has started is beyond replacing, so the later steps are posted
            // once the first is at the gate.
            if (i == 0) gate.waitUntilEntered();
        }
        gate.release();
        queue.waitForWrites();
        EXPECT_EQ(ran, c.ran);
        EXPECT_EQ(disk, c.disk);
    }
}

TEST(SaveQueue, OnlyTheHandlersOfTheWriteThatRanAreTold) {
    Gate gate;
    SaveQueue queue;
    std::vector<QString> told;
    const QString file = QStringLiteral("history.json");
    // The empty third argument is the failure handler, the fourth is told of success.
    queue.post(
        file, [&] { gate.wait(); }, {}, [&] { told.push_back("first written"); });
    gate.waitUntilEntered();
    // Replaced by the next post before it starts, so neither its failure nor its success is
    // reported.
    queue.post(
        file, [] { throw std::runtime_error("dropped"); },
        [&](const QString& why) { told.push_back("dropped failed: " + why); },
        [&] { told.push_back("dropped written"); });
    queue.post(
        file, [] { throw std::runtime_error("No space left on device"); },
        [&](const QString& why) { told.push_back("failed: " + why); },
        [&] { told.push_back("newest written"); });
    gate.release();
    queue.waitForWrites();
    queue.deliverOutcomes();
    EXPECT_EQ(told, (std::vector<QString>{"first written", "failed: No space left on device"}));
}
