#include "Palettes/SaveQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace tessik;

namespace {

// A gate the first write waits at, so a test can look at the queue while a
// write is under way.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [this] { return open; });
    }
    void waitUntilEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [this] { return entered; });
    }
    void release() {
        const std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }

private:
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
    SaveQueue queue;
    EXPECT_FALSE(queue.isWriting());

    queue.post([&] {
        gate.wait();
        journal.note(0);
    });
    gate.waitUntilEntered();
    // The first write is stuck on its disk: posting more does not wait for it.
    for (int i = 1; i <= 50; ++i)
        queue.post([&journal, i] { journal.note(i); });
    EXPECT_TRUE(queue.isWriting());
    {
        const std::lock_guard lock(journal.mutex);
        EXPECT_TRUE(journal.entries.empty());
    }

    gate.release();
    queue.waitForWrites();
    EXPECT_FALSE(queue.isWriting());
    ASSERT_EQ(journal.entries.size(), 51u);
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(journal.entries[size_t(i)], i);
    for (const std::thread::id& id : journal.threads) {
        EXPECT_NE(id, std::this_thread::get_id());
        EXPECT_EQ(id, journal.threads.front());
    }
}

TEST(SaveQueue, AFailureIsHandedBackOnThePostersThreadInOrderAndOnlyThen) {
    std::atomic<int> settledCalls = 0;
    SaveQueue queue([&] { ++settledCalls; });
    std::vector<QString> failures;
    std::vector<std::thread::id> handlerThreads;
    const auto handler = [&](const QString& why) {
        failures.push_back(why);
        handlerThreads.push_back(std::this_thread::get_id());
    };

    queue.post([] { throw std::runtime_error("disk full"); }, handler);
    queue.post([] {}, [&](const QString&) { failures.push_back("a write that worked failed"); });
    queue.post([] { throw 42; }, handler); // not a std::exception
    queue.post([] { throw std::runtime_error("no handler"); });
    queue.waitForWrites();
    EXPECT_TRUE(failures.empty()); // nothing runs until the poster asks
    EXPECT_GE(settledCalls.load(), 1);

    queue.deliverFailures();
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_EQ(failures[0], "disk full");
    EXPECT_EQ(failures[1], "unknown error");
    for (const std::thread::id& id : handlerThreads)
        EXPECT_EQ(id, std::this_thread::get_id());

    queue.deliverFailures(); // each failure is handed back once
    EXPECT_EQ(failures.size(), 2u);
}

TEST(SaveQueue, AHandlerMayQueueItsWriteAgain) {
    SaveQueue queue;
    int attempts = 0;
    std::function<void()> write = [&] {
        if (++attempts < 3)
            throw std::runtime_error("busy");
    };
    std::function<void(const QString&)> retry = [&](const QString&) { queue.post(write, retry); };
    queue.post(write, retry);
    for (int round = 0; round < 3; ++round) {
        queue.waitForWrites();
        queue.deliverFailures();
    }
    EXPECT_EQ(attempts, 3);
}

TEST(SaveQueue, DestructionFinishesEveryQueuedWrite) {
    Journal journal;
    Gate gate;
    auto queue = std::make_unique<SaveQueue>();
    queue->post([&] {
        gate.wait();
        journal.note(0);
    });
    gate.waitUntilEntered();
    for (int i = 1; i <= 20; ++i)
        queue->post([&journal, i] { journal.note(i); });
    std::thread releaser([&] { gate.release(); });
    queue.reset();
    releaser.join();
    EXPECT_EQ(journal.entries.size(), 21u);
    EXPECT_EQ(journal.entries.back(), 20);
}

TEST(SaveQueue, AQueueThatNeverWroteEndsAtOnce) {
    SaveQueue queue;
    queue.waitForWrites();
    queue.deliverFailures();
    EXPECT_FALSE(queue.isWriting());
}
