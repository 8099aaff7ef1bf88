#include "Platform/NoticeMeeting.h"

#include "Platform/LocalSockets.h"
#include "Platform/SingleInstance.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace tessik::NoticeMeeting {
namespace {

// What a joining launch sends: one byte, with the connection whose answer
// is awaited when it has one. What the notice answers once it took it in.
constexpr char joining = 'j';
constexpr char takenIn = 't';

using LocalSockets::addressFor;
using LocalSockets::Clock;
using LocalSockets::localSocket;
using LocalSockets::millisecondsLeft;

bool sameUser(int fd) {
    const auto uid = LocalSockets::peerUID(fd);
    return uid && *uid == ::getuid();
}

// Hands this launch to the notice listening at `address`; true once the
// notice has taken it in.
bool join(const sockaddr_un& address, int awaitedAnswer, int waitMs) {
    const int fd = localSocket();
    if (fd < 0) return false;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || !sameUser(fd))
        return false;
    char byte = joining;
    iovec part{&byte, 1};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    if (awaitedAnswer >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &awaitedAnswer, sizeof(int));
    }
    if (::sendmsg(fd, &message, MSG_NOSIGNAL) != 1) return false;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        pollfd answer{fd, POLLIN, 0};
        const int ready = ::poll(&answer, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::recv(fd, &byte, 1, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        return n == 1 && byte == takenIn;
    }
}

// The place for this launch's notice, once its lock is held: a stale socket
// there is a notice's that ended.
// Notifiers go from within their own signal: they stop at once and are
// deleted once the event loop is back.
void retire(QSocketNotifier* notifier) {
    if (!notifier) return;
    notifier->setEnabled(false);
    notifier->deleteLater();
}

bool listenAt(const sockaddr_un& address, int& listening) {
    ::unlink(address.sun_path);
    const int fd = localSocket();
    if (fd < 0) return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return false;
    }
    listening = fd;
    return true;
}

} // namespace

Outcome meet(const QString& path, int awaitedAnswer, Place& claimed, int waitMs) {
    sockaddr_un address{};
    if (!addressFor(path, address)) return Outcome::alone;
    const int lock = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0) return Outcome::alone;
    const auto deadline = Clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        // The lock's holder listens on the place for as long as its notice
        // is up; it let go when the lock can be had.
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0) {
            int listening = -1;
            if (!listenAt(address, listening)) break;
            claimed = Place{path, listening, lock};
            return Outcome::claimed;
        }
        if (errno != EWOULDBLOCK) break;
        // A notice that is leaving, or not yet listening, takes no one in:
        // look again until it is up or gone.
        if (join(address, awaitedAnswer, millisecondsLeft(deadline))) {
            ::close(lock);
            return Outcome::joined;
        }
        if (millisecondsLeft(deadline) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(lock);
    return Outcome::alone;
}

Gathering::Gathering(const Place& place, int awaitedAnswer, QObject* parent)
    : QObject(parent), m_place(place) {
    if (m_place.listening >= 0) {
        m_listening = new QSocketNotifier(qintptr(m_place.listening), QSocketNotifier::Read, this);
        connect(m_listening, &QSocketNotifier::activated, this, &Gathering::acceptJoiners);
    }
    // Looked at once the event loop turns, so what it finds (an answer
    // already there) reaches whoever connected to the signals by then.
    if (awaitedAnswer >= 0) {
        m_everAwaited = true;
        m_awaited.insert(awaitedAnswer, Awaited{});
        QMetaObject::invokeMethod(
            this, [this, awaitedAnswer] { watch(awaitedAnswer); }, Qt::QueuedConnection);
    }
}

Gathering::~Gathering() {
    leave();
    for (auto it = m_awaited.cbegin(); it != m_awaited.cend(); ++it)
        ::close(it.key());
}

void Gathering::leave() {
    for (auto it = m_joiners.cbegin(); it != m_joiners.cend(); ++it) {
        retire(it.value());
        ::close(it.key());
    }
    m_joiners.clear();
    if (m_place.listening < 0) return;
    retire(m_listening);
    m_listening = nullptr;
    // Still the lock's holder: the socket at the path is this notice's own.
    ::unlink(QFile::encodeName(m_place.path).constData());
    ::close(m_place.listening);
    ::close(m_place.lock);
    m_place = Place{};
}

void Gathering::acceptJoiners() {
    takeQueue();
    settle();
}

void Gathering::takeQueue() {
    m_accepting = true;
    while (m_place.listening >= 0) {
        const int fd = ::accept4(m_place.listening, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) continue;
            break;
        }
        if (!sameUser(fd)) {
            ::close(fd);
            continue;
        }
        auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, fd] { takeJoiner(fd); });
        m_joiners.insert(fd, notifier);
        // Its byte is usually there already.
        takeJoiner(fd);
    }
    m_accepting = false;
}

void Gathering::takeJoiner(int fd) {
    if (!m_joiners.contains(fd)) return;
    char byte = 0;
    iovec part{&byte, 1};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = ::recvmsg(fd, &message, MSG_CMSG_CLOEXEC);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
    int passed = -1;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
        if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_RIGHTS &&
            header->cmsg_len == CMSG_LEN(sizeof(int)))
            std::memcpy(&passed, CMSG_DATA(header), sizeof(int));
    retire(m_joiners.take(fd));
    if (n == 1 && byte == joining) {
        ++m_told;
        if (passed >= 0) watch(passed);
        const char answer = takenIn;
        (void)::send(fd, &answer, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
        emit changed();
    } else if (passed >= 0) {
        ::close(passed);
    }
    ::close(fd);
    settle();
}

void Gathering::watch(int fd) {
    m_everAwaited = true;
    auto* notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, fd] { readAnswer(fd); });
    m_awaited[fd].notifier = notifier;
    // An answer that came before the notice was up is there to be read.
    readAnswer(fd);
}

void Gathering::readAnswer(int fd) {
    const auto found = m_awaited.find(fd);
    if (found == m_awaited.end()) return;
    char buffer[256];
    for (;;) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        if (n > 0) {
            found->received.append(buffer, n);
            const qsizetype end = found->received.indexOf('\n');
            if (end < 0 && found->received.size() < 4096) continue;
            const bool taken =
                end >= 0 && SingleInstance::isTaken(QByteArrayView(found->received.constData(), end));
            forget(fd);
            if (!taken) {
                ++m_lost;
                emit changed();
            }
            settle();
            return;
        }
        // The connection ended without an answer: the program ended first.
        forget(fd);
        ++m_lost;
        emit changed();
        settle();
        return;
    }
}

void Gathering::forget(int fd) {
    retire(m_awaited.take(fd).notifier);
    ::close(fd);
}

void Gathering::settle() {
    if (m_accepting || m_allTaken || !m_everAwaited || !m_awaited.isEmpty() || !m_joiners.isEmpty() ||
        m_lost > 0)
        return;
    // A launch still in the place's queue may bring an answer to wait for.
    if (m_place.listening >= 0) {
        takeQueue();
        if (m_allTaken || !m_awaited.isEmpty() || !m_joiners.isEmpty() || m_lost > 0) return;
    }
    m_allTaken = true;
    emit allTaken();
}

} // namespace tessik::NoticeMeeting
