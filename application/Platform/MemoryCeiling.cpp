#include "MemoryCeiling.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>

namespace tessik {

MemoryCeiling::Look MemoryCeiling::judge(const std::vector<ProcessTree::Member>& members) const {
    if (members.empty()) return Look::gone;
    qint64 total = 0;
    for (const ProcessTree::Member& member : members)
        total += member.residentBytes;
    return total > m_bytes ? Look::over : Look::within;
}

MemoryWatch::MemoryWatch(std::unique_ptr<ProcessTree> tree, MemoryCeiling ceiling,
                         std::chrono::milliseconds interval)
    : m_tree(std::move(tree)) {
    m_thread = std::thread([this, ceiling, interval] { run(ceiling, interval); });
}

MemoryWatch::~MemoryWatch() {
    stop();
}

void MemoryWatch::stop() {
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void MemoryWatch::run(MemoryCeiling ceiling, std::chrono::milliseconds interval) {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_stopping) {
        // The look runs under the lock: once stop() has it, no process is
        // read or ended any more.
        switch (ceiling.judge(m_tree->members())) {
        case MemoryCeiling::Look::within:
            break;
        case MemoryCeiling::Look::gone:
            return;
        case MemoryCeiling::Look::over:
            m_passed = true;
            m_tree->killAll();
            return;
        }
        m_wake.wait_for(lock, interval, [this] { return m_stopping; });
    }
}

namespace {

// A small /proc file whole, or empty when it cannot be read (its process is gone).
std::string readSmall(const std::string& path) {
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return text;
    char chunk[4096];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        text.append(chunk, size_t(count));
    }
    ::close(fd);
    return text;
}

// The children of every thread of `pid`, and theirs, depth first.
void addTree(qint64 pid, std::vector<qint64>& into) {
    into.push_back(pid);
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = ::opendir(tasks.c_str());
    if (!dir) return;
    std::vector<qint64> children;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string list = readSmall(tasks + '/' + entry->d_name + "/children");
        const char* at = list.c_str();
        char* end = nullptr;
        for (long long child = std::strtoll(at, &end, 10); end != at; child = std::strtoll(at, &end, 10)) {
            children.push_back(child);
            at = end;
        }
    }
    ::closedir(dir);
    for (qint64 child : children)
        addTree(child, into);
}

qint64 residentBytes(qint64 pid) {
    static const long page = ::sysconf(_SC_PAGESIZE);
    // "size resident shared text lib data dt", in pages.
    const std::string statm = readSmall("/proc/" + std::to_string(pid) + "/statm");
    const char* at = statm.c_str();
    char* end = nullptr;
    std::strtoll(at, &end, 10);
    if (end == at) return 0;
    return std::strtoll(end, nullptr, 10) * page;
}

} // namespace

SystemProcessTree::SystemProcessTree(qint64 root) : m_root(root) {
#ifdef SYS_pidfd_open
    m_rootHandle = int(::syscall(SYS_pidfd_open, pid_t(root), 0));
#endif
}

SystemProcessTree::~SystemProcessTree() {
    if (m_rootHandle >= 0) ::close(m_rootHandle);
}

bool SystemProcessTree::rootEnded() const {
    if (m_rootHandle < 0) return ::kill(pid_t(m_root), 0) != 0 && errno == ESRCH;
    pollfd ended{m_rootHandle, POLLIN, 0};
    return ::poll(&ended, 1, 0) > 0;
}

std::vector<ProcessTree::Member> SystemProcessTree::members() {
    std::vector<Member> members;
    if (rootEnded()) return members;
    std::vector<qint64> pids;
    addTree(m_root, pids);
    members.reserve(pids.size());
    for (qint64 pid : pids)
        members.push_back({pid, residentBytes(pid)});
    return members;
}

void SystemProcessTree::killAll() {
    // A root that has ended may have been reaped, and its number and group
    // taken by another process: nothing is sent then. Its processes end by
    // themselves once it is gone.
    if (rootEnded()) return;
    std::vector<qint64> pids;
    addTree(m_root, pids);
    ::kill(-pid_t(m_root), SIGKILL);
    // The root last: a process whose parent dies first leaves the tree.
    for (auto pid = pids.rbegin(); pid != pids.rend(); ++pid)
        if (*pid != m_root) ::kill(pid_t(*pid), SIGKILL);
#ifdef SYS_pidfd_send_signal
    if (m_rootHandle >= 0 && ::syscall(SYS_pidfd_send_signal, m_rootHandle, SIGKILL, nullptr, 0) == 0) return;
#endif
    ::kill(pid_t(m_root), SIGKILL);
}

} // namespace tessik
