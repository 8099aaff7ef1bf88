#pragma once

// A bound on the memory a process and everything it starts may hold
// together. A helper that renders outside input (a web engine running a
// page's scripts, inflating what the page fetched) can be made to take
// gigabytes in seconds; no limit inside the helper sees all of that, so the
// program looks at the whole tree from outside, a few times a second, and
// ends it once it holds more than the ceiling.

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tessik {

// The processes a ceiling watches: one root and every process under it.
class ProcessTree {
public:
    struct Member {
        qint64 pid = 0;
        qint64 residentBytes = 0;
    };
    virtual ~ProcessTree() = default;
    // The tree as it stands now; empty once the root has ended.
    virtual std::vector<Member> members() = 0;
    // Ends every process of the tree at once.
    virtual void killAll() = 0;
};

// The rule: a tree whose processes together hold more than `bytes` of
// resident memory is ended.
class MemoryCeiling {
public:
    explicit MemoryCeiling(qint64 bytes) : m_bytes(bytes) {}

    enum class Look { within, over, gone };
    // What one look at a tree's members says: `over` when together they
    // hold more than the ceiling, `gone` when there are none (the root has
    // ended).
    Look judge(const std::vector<ProcessTree::Member>& members) const;

private:
    qint64 m_bytes;
};

// Looks at a tree every `interval` on a thread of its own, so a busy event
// loop never delays a look, until the tree is gone, passes the ceiling (and
// is ended), or the watch is stopped or dropped.
class MemoryWatch {
public:
    MemoryWatch(std::unique_ptr<ProcessTree> tree, MemoryCeiling ceiling, std::chrono::milliseconds interval);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    // True once the tree passed the ceiling; set before the tree is ended,
    // so whoever sees the root end learns why. Any thread.
    bool passed() const { return m_passed.load(); }
    // No look after this returns.
    void stop();

private:
    void run(MemoryCeiling ceiling, std::chrono::milliseconds interval);

    std::unique_ptr<ProcessTree> m_tree;
    std::atomic<bool> m_passed{false};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

// The processes under `root` on this system, read from /proc. Ending them
// kills the root's process group as well (the tree's processes stay in it
// unless they leave it), then every process found under the root, then the
// root, so none is left to run on once its parent is gone.
class SystemProcessTree final : public ProcessTree {
public:
    explicit SystemProcessTree(qint64 root);
    ~SystemProcessTree() override;
    std::vector<Member> members() override;
    void killAll() override;

private:
    bool rootEnded() const;

    qint64 m_root;
    int m_rootHandle = -1; // a pidfd: the root, however its number is reused
};

} // namespace tessik
