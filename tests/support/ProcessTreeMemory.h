#pragma once

// The memory of a process tree as the system counts it, read from /proc by
// the test itself: the tree under a process, each member's peak resident
// memory (VmHWM), a sampler that keeps those peaks while the tree grows and
// after it is gone, and whether any of it still runs.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

namespace tessik::testing {

// The process `pid` and every process under it.
inline QList<qint64> treeOf(qint64 pid) {
    QList<qint64> tree{pid};
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile children(tasks.filePath(task + QStringLiteral("/children")));
        if (!children.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& child : children.readAll().split(' '))
            if (!child.trimmed().isEmpty()) tree += treeOf(child.trimmed().toLongLong());
    }
    return tree;
}

// The peak resident memory of `pid` in KiB; 0 once it is gone.
inline qint64 peakMemoryOf(qint64 pid) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// The peak resident memory of each process of the tree, summed, in KiB.
inline qint64 peakMemoryOfTree(qint64 pid) {
    qint64 total = 0;
    for (qint64 member : treeOf(pid))
        total += peakMemoryOf(member);
    return total;
}

// `/proc/<pid>/stat` split after the command name: state, ppid, pgrp, …;
// empty once the process is gone.
inline QList<QByteArray> statOf(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return {};
    const QByteArray text = stat.readAll();
    const qsizetype name = text.lastIndexOf(')');
    return name < 0 ? QList<QByteArray>() : text.mid(name + 2).split(' ');
}

// Still running: it exists and is not a zombie left for its parent to reap.
inline bool running(qint64 pid) {
    const QByteArray state = statOf(pid).value(0);
    return !state.isEmpty() && state != "Z" && state != "X";
}

// Every running process of the process group `group`.
inline QList<qint64> runningInGroup(qint64 group) {
    QList<qint64> members;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QList<QByteArray> stat = statOf(pid);
        if (stat.size() > 2 && stat[2].toLongLong() == group && running(pid)) members << pid;
    }
    return members;
}

// Keeps the peak memory of every process that was ever in the tree under
// `root`, looking every few milliseconds on a thread of its own until it is
// dropped, so the figure stands after the tree is gone. A process's peak
// only grows: what it reached in its last few milliseconds may be missed.
class TreePeakSampler {
public:
    explicit TreePeakSampler(qint64 root) : m_root(root) {
        m_thread = std::thread([this] {
            std::unique_lock<std::mutex> lock(m_mutex);
            while (!m_stopping) {
                for (qint64 pid : treeOf(m_root)) {
                    const qint64 peak = peakMemoryOf(pid);
                    qint64& kept = m_peaks[pid];
                    if (peak > kept) kept = peak;
                }
                m_wake.wait_for(lock, std::chrono::milliseconds(2), [this] { return m_stopping; });
            }
        });
    }
    ~TreePeakSampler() {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    // Each process's peak, summed, in KiB.
    qint64 peakKiB() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        qint64 total = 0;
        for (const auto& [pid, peak] : m_peaks)
            total += peak;
        return total;
    }
    QList<qint64> processes() {
        const std::lock_guard<std::mutex> lock(m_mutex);
        QList<qint64> pids;
        for (const auto& [pid, peak] : m_peaks)
            pids << pid;
        return pids;
    }

private:
    qint64 m_root;
    std::map<qint64, qint64> m_peaks;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace tessik::testing
