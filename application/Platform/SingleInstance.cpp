#include "SingleInstance.h"

#include "Platform/LocalSockets.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QUrl>

#include <atomic>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tessik {

const QString SingleInstance::formerLockFileName = QStringLiteral(".instance.lock");

namespace {

const QByteArray reopenLine = "reopen";
const QByteArray urlPrefix = "url ";
const QByteArray okLine = "ok";
const QByteArray errorPrefix = "error ";
// Percent-encoding at most triples a URL.
constexpr qsizetype maximumLine = 4 + 3 * SingleInstance::maximumURLSize;

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A reason as one answer line, short enough for the launch to read whole.
QByteArray answerText(const QString& why) {
    QByteArray line = why.toUtf8().replace('\n', ' ').replace('\r', ' ');
    if (line.size() > 2000) line = line.left(2000) + "…";
    return line;
}

using LocalSockets::addressFor;
using LocalSockets::Clock;
using LocalSockets::localSocket;
using LocalSockets::millisecondsLeft;
using LocalSockets::peerUID;

// A folder that only we can enter: a real folder (not a link), ours, and
// closed to group and others.
bool isPrivateFolder(const QString& path, bool followLinks) {
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    const int rc = followLinks ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    return rc == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// The canonical path of a folder, also of one that is not there (moved or
// removed while its instance runs): the nearest folder above it that is
// there, canonical, with the rest of the path. A launch then meets the
// running instance under the name it took when the folder was there, also
// through a link above it.
QString canonicalEvenIfMissing(const QString& path) {
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    QFileInfo info(absolute);
    for (;;) {
        const QString canonical = info.canonicalFilePath();
        if (!canonical.isEmpty()) return rest.isEmpty() ? canonical : QDir(canonical).filePath(rest);
        const QString name = info.fileName();
        const QString parent = info.absolutePath();
        if (name.isEmpty() || parent == info.absoluteFilePath()) return absolute;
        rest = rest.isEmpty() ? name : name + QLatin1Char('/') + rest;
        info = QFileInfo(parent);
    }
}

// A name in the socket's folder for the data folder itself, by its device
// and inode, so it stays the same whichever way the folder is reached.
QString besideTheSocket(const QString& socketPath, const struct stat& folder, const char* suffix) {
    return QFileInfo(socketPath).absolutePath() +
           QStringLiteral("/app.tessik-%1-lock-%2-%3")
               .arg(::getuid())
               .arg(quint64(folder.st_dev), 0, 16)
               .arg(quint64(folder.st_ino), 0, 16) +
           QLatin1String(suffix);
}

// The second name of the instance that holds a data folder's lock: a link to
// its socket, named after the folder. The socket's own name comes from the
// folder's path as it resolved when that instance started; a launch that
// reaches the folder another way (a link left at the folder's old place, the
// folder's new place) finds the lock held and the holder under this name.
QString holderAddress(const QString& socketPath, const struct stat& folder) {
    return besideTheSocket(socketPath, folder, ".link");
}

std::atomic<bool> folderLocksRefused{false};

enum class Lock { taken, held, refused };

Lock lockWithoutWaiting(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Lock::taken;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? Lock::held : Lock::refused;
    }
}

// Whether a listener answers at the address: it accepts, or its queue is full.
bool answers(const sockaddr_un& address) {
    const int probe = localSocket();
    if (probe < 0) return false;
    const bool live =
        ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 || errno == EAGAIN;
    ::close(probe);
    return live;
}

} // namespace

std::optional<QString> SingleInstance::runtimeFolder(QString* problem) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime, true)) return runtime;

    // A shared temporary folder: anyone could have made our name first, so
    // the folder must be ours and private before a socket goes into it.
    const QString folder = QDir::tempPath() + QStringLiteral("/app.tessik-") + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
        if (problem)
            *problem = QStringLiteral("Could not create the folder ") + folder + QStringLiteral(": ") +
                       errorText(errno);
        return std::nullopt;
    }
    struct stat info {};
    if (::lstat(native.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        if (problem)
            *problem = QStringLiteral("The folder ") + folder +
                       QStringLiteral(" is not a folder of this user; another user may have made it. "
                                      "Remove it, or set XDG_RUNTIME_DIR.");
        return std::nullopt;
    }
    if ((info.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0) {
        if (problem)
            *problem = QStringLiteral("Could not make the folder ") + folder + QStringLiteral(" private");
        return std::nullopt;
    }
    return folder;
}

QString SingleInstance::socketPath(const QString& dataDir, QString* problem) {
    const auto runtime = runtimeFolder(problem);
    if (!runtime) return {};
    QString name = QStringLiteral("app.tessik-%1").arg(::getuid());
    if (!dataDir.isEmpty()) {
        // A separate instance per data folder, so test runs never meet the
        // user's app; two spellings of one folder meet the same instance.
        const QString folder = canonicalEvenIfMissing(dataDir);
        const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256);
        name += QLatin1Char('-') + QString::fromLatin1(hash.toHex().left(12));
    }
    return QDir(*runtime).filePath(name + QStringLiteral(".socket"));
}

bool SingleInstance::isCommandURL(const QString& text) {
    return text.startsWith(QLatin1String("tessik:"), Qt::CaseInsensitive) &&
           QUrl(text, QUrl::StrictMode).isValid();
}

SingleInstance::SingleInstance(QString socketPath, QString dataFolder, QObject* parent)
    : QObject(parent), m_path(std::move(socketPath)), m_folder(std::move(dataFolder)) {}

SingleInstance::~SingleInstance() {
    close();
    releaseLock();
}

void SingleInstance::releaseLock() {
    if (m_lockFd >= 0 && m_lockFd != m_folderFd) ::close(m_lockFd);
    if (m_folderFd >= 0) ::close(m_folderFd);
    m_lockFd = m_folderFd = -1;
}

void SingleInstance::refuseFolderLocksForTesting(bool refused) {
    folderLocksRefused = refused;
}

void SingleInstance::close() {
    if (m_listenFd < 0) return;
    const std::uint64_t one = 1;
    (void)::write(m_wakeFd, &one, sizeof one);
    if (m_server.joinable()) m_server.join();
    ::close(m_wakeFd);
    m_wakeFd = -1;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(QFile::encodeName(m_path).constData());
    unnameHolder();
}

bool SingleInstance::tryLock() {
    if (m_lockFd >= 0 || m_folder.isEmpty()) return true;
    // The folder itself is locked, never a file in it: a launch takes the
    // lock before anything knows whether the folder at the path is the
    // library, and a folder that is not (a stranger where the library was)
    // must get nothing written into it. The lock is on the folder, not its
    // path, so it goes wherever the folder is moved. Close-on-exec: a
    // program we start must not keep the folder locked after we end.
    const int folder = ::open(QFile::encodeName(m_folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return true; // no folder to lock: the socket alone decides
    struct stat info {};
    if (::fstat(folder, &info) != 0) {
        ::close(folder);
        return true;
    }
    const Lock onFolder = folderLocksRefused ? Lock::refused : lockWithoutWaiting(folder);
    if (onFolder == Lock::held) {
        ::close(folder);
        return false;
    }
    int lock = folder;
    if (onFolder == Lock::refused) {
        // A file system that locks no folders (NFS takes an exclusive lock
        // only on a file open for writing; some network and FUSE file
        // systems none at all): a lock file in the socket's private folder,
        // named after the data folder, stands for it on this computer.
        lock = m_path.isEmpty()
                   ? -1
                   : ::open(QFile::encodeName(besideTheSocket(m_path, info, ".lock")).constData(),
                            O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        const Lock onFile = lock < 0 ? Lock::refused : lockWithoutWaiting(lock);
        if (onFile != Lock::taken) {
            if (lock >= 0) ::close(lock);
            ::close(folder);
            // No lock to be had anywhere: the socket decides.
            return onFile != Lock::held;
        }
        // Never removed: a file removed while another launch opens it would
        // let that launch and the next each hold a lock of their own.
    }
    m_folderFd = folder;
    m_lockFd = lock;
    return true;
}

void SingleInstance::followFolder() {
    struct stat held {};
    if (m_folderFd < 0 || ::fstat(m_folderFd, &held) != 0 || held.st_nlink != 0) return;
    // The folder locked was removed: the one-time migration made room for
    // the library, which now stands at the path. Its lock is taken instead,
    // and the second name follows it.
    const int folderFd = std::exchange(m_folderFd, -1);
    const int lockFd = std::exchange(m_lockFd, -1);
    if (!tryLock() || !holdsLock()) {
        releaseLock();
        m_folderFd = folderFd;
        m_lockFd = lockFd;
        return;
    }
    if (lockFd != folderFd) ::close(lockFd);
    ::close(folderFd);
    if (m_listenFd >= 0) nameHolder();
}

// MARK: Sending

bool SingleInstance::isTaken(QByteArrayView line) {
    return line == okLine;
}

SingleInstance::Result SingleInstance::forward(const QString& url, int timeoutMs) const {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const QByteArray utf8 = url.toUtf8();
    if (utf8.size() > maximumURLSize)
        return {Delivery::failed, QStringLiteral("The URL is longer than 64 KB; it was not sent.")};
    const QByteArray message = (url.isEmpty() ? reopenLine : urlPrefix + utf8.toPercentEncoding()) + '\n';

    sockaddr_un address{};
    if (!addressFor(m_path, address))
        return {Delivery::failed, QStringLiteral("The socket path is too long: ") + m_path};

    // Non-blocking: a full listen queue answers EAGAIN at once instead of
    // blocking, and the caller tries again.
    const int fd = localSocket();
    if (fd < 0) return {Delivery::failed, QStringLiteral("Could not make a socket: ") + errorText(errno)};
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ECONNREFUSED) return {Delivery::noInstance, {}};
        if (error == EAGAIN) return {Delivery::busy, {}};
        return {Delivery::failed,
                QStringLiteral("Could not connect to ") + m_path + QStringLiteral(": ") + errorText(error)};
    }
    const auto owner = peerUID(fd);
    if (!owner || *owner != ::getuid())
        return {Delivery::failed, QStringLiteral("The socket ") + m_path +
                                      QStringLiteral(" belongs to another user; nothing was sent to it.")};

    qsizetype sent = 0;
    while (sent < message.size()) {
        const ssize_t n =
            ::send(fd, message.constData() + sent, std::size_t(message.size() - sent), MSG_NOSIGNAL);
        if (n > 0) {
            sent += n;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            pollfd waiting{fd, POLLOUT, 0};
            if (::poll(&waiting, 1, millisecondsLeft(deadline)) > 0) continue;
            // Cut short, the line is dropped by the receiver: nothing was handed over.
            return {Delivery::failed, QStringLiteral("The running Tessik is not answering; the command was "
                                                     "not handed over.")};
        }
        return {Delivery::failed, QStringLiteral("Could not send the message: ") + errorText(errno)};
    }

    QByteArray answer;
    while (!answer.contains('\n')) {
        pollfd waiting{fd, POLLIN, 0};
        const int ready = ::poll(&waiting, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR) continue;
        // The whole line is in the socket: a stopped or hung instance reads
        // and acts on it once it runs again, and answers on this connection.
        if (ready <= 0) {
            if (const int kept = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); kept >= 0)
                m_awaitedAnswer = Connection(new int(kept), [](const int* open) {
                    ::close(*open);
                    delete open;
                });
            return {Delivery::handedOver,
                    QStringLiteral("The command was handed over, but the running Tessik "
                                   "is not answering.")};
        }
        char buffer[512];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0)
            return {Delivery::failed,
                    QStringLiteral("The running instance closed the connection without an answer.")};
        answer.append(buffer, n);
        if (answer.size() > 4096) break;
    }
    const QByteArray line = answer.left(answer.indexOf('\n'));
    if (isTaken(line)) return {Delivery::delivered, {}};
    if (line.startsWith(errorPrefix))
        return {Delivery::failed, QStringLiteral("The running instance refused the command: ") +
                                      QString::fromUtf8(line.mid(errorPrefix.size()))};
    return {Delivery::failed, QStringLiteral("The running instance gave an answer that was not understood.")};
}

SingleInstance::Outcome SingleInstance::claimOrForward(const QString& url, int deadlineMs, int answerWaitMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(deadlineMs);
    std::optional<Clock::time_point> busyUntil;
    bool folderMade = false;
    for (;;) {
        // Whoever answers on the socket is the running instance, even when
        // the lock could be had: a running program whose data folder was
        // moved or removed still listens here, and a second program on a new,
        // empty folder under the old name would split the library in two.
        Result result = forward(url, answerWaitMs);
        if (result.delivery == Delivery::noInstance) {
            // Nobody listens: the folder is made only now, so a launch that
            // forwards leaves no empty library behind.
            if (!folderMade && !m_folder.isEmpty()) {
                QDir().mkpath(m_folder);
                folderMade = true;
            }
            // Not taken (or no lock to be had): this launch is the first.
            if (tryLock()) return {Role::first, {}};
            // Held by one that may listen under the folder's name.
            struct stat folder {};
            if (::stat(QFile::encodeName(m_folder).constData(), &folder) == 0)
                result = SingleInstance(holderAddress(m_path, folder)).forward(url, answerWaitMs);
        }
        if (result.delivery == Delivery::delivered) return {Role::forwarded, {}};
        if (result.delivery == Delivery::handedOver) return {Role::handedOver, result.problem};
        if (result.delivery == Delivery::failed) return {Role::failed, result.problem};
        // A queue that stays full belongs to an instance that takes no one in.
        if (result.delivery == Delivery::busy) {
            if (!busyUntil) busyUntil = Clock::now() + std::chrono::milliseconds(answerWaitMs);
            if (Clock::now() >= *busyUntil)
                return {Role::failed,
                        QStringLiteral("The running Tessik is not answering; the command was not "
                                       "handed over.")};
        }
        // Another process holds the folder (it is starting, or running and
        // listening), or the listener's queue is full: wait for it to answer,
        // never take over while it lives.
        if (millisecondsLeft(deadline) == 0)
            return {Role::failed, QStringLiteral("Tessik is running but did not start listening in time; the "
                                                 "command was not delivered.")};
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// MARK: Receiving

void SingleInstance::deliver(std::optional<QString> url) {
    // Queued calls to one object run in the order they were made.
    QMetaObject::invokeMethod(
        this,
        [this, url = std::move(url)] {
            if (url)
                emit urlReceived(*url);
            else
                emit reopenRequested();
        },
        Qt::QueuedConnection);
}

// The listener's thread: accepts connections, reads each one's message,
// answers it at once and hands what it asks for to the main thread. Whatever
// a peer sends, no more than one message of it is read and kept in memory,
// and no more than its one answer waits to be sent.
class SingleInstance::Server {
public:
    Server(SingleInstance& owner, int listenFd, int wakeFd)
        : owner(owner), listenFd(listenFd), wakeFd(wakeFd) {}
    ~Server() {
        for (const Peer& peer : peers)
            ::close(peer.fd);
    }

    void run() {
        std::vector<pollfd> waiting;
        bool accepting = true;
        for (;;) {
            waiting.clear();
            waiting.push_back({wakeFd, POLLIN, 0});
            waiting.push_back({listenFd, short(accepting ? POLLIN : 0), 0});
            for (const Peer& peer : peers)
                waiting.push_back(
                    {peer.fd, short((peer.closing ? 0 : POLLIN) | (peer.pending.isEmpty() ? 0 : POLLOUT)),
                     0});
            // Out of descriptors: waiting connections stay queued; look again shortly.
            const int ready = ::poll(waiting.data(), nfds_t(waiting.size()), accepting ? -1 : 100);
            if (ready < 0 && errno != EINTR) return;
            if (waiting[0].revents) return;
            if (!accepting || (waiting[1].revents & POLLIN)) accepting = acceptPending();
            // Peers accepted just now have no entry yet: only the first ones are looked at.
            const std::size_t known = waiting.size() - 2;
            for (std::size_t i = 0; i < known; ++i) {
                Peer& peer = peers[i];
                const short events = waiting[i + 2].revents;
                if (events & (POLLIN | POLLHUP | POLLERR)) read(peer);
                if (!peer.gone && !peer.pending.isEmpty()) flush(peer);
            }
            std::erase_if(peers, [](const Peer& peer) {
                if (peer.gone || (peer.closing && peer.pending.isEmpty())) {
                    ::close(peer.fd);
                    return true;
                }
                return false;
            });
        }
    }

private:
    struct Peer {
        int fd;
        QByteArray received;
        QByteArray pending;
        bool closing = false; // reads no more; goes once its answers are out
        bool gone = false;    // goes now
    };

    // False when out of descriptors.
    bool acceptPending() {
        for (;;) {
            const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED) continue;
                return errno == EAGAIN || errno == EWOULDBLOCK;
            }
            const auto peer = peerUID(fd);
            if (!peer || *peer != ::getuid()) {
                ::close(fd);
                continue;
            }
            peers.push_back(Peer{fd, {}, {}});
        }
    }

    void read(Peer& peer) {
        char buffer[16 * 1024];
        while (!peer.closing) {
            const ssize_t n = ::recv(peer.fd, buffer, sizeof buffer, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) {
                // The sender is done: what is answered still goes out, if it can.
                peer.closing = true;
                if (n < 0) peer.gone = true;
                return;
            }
            const qsizetype looked = peer.received.size();
            peer.received.append(buffer, n);
            takeLine(peer, looked);
        }
    }

    // Acts on the first whole line (looked for from `from`, where what came
    // last begins) and reads no more: a launch sends one message and waits
    // for its answer. A peer that writes without end and never reads its
    // answers is let go once its one answer is out, so neither what it sends
    // nor answers it leaves unread pile up here.
    void takeLine(Peer& peer, qsizetype from) {
        const qsizetype end = peer.received.indexOf('\n', from);
        if (end >= 0) {
            const QByteArray line = peer.received.left(end);
            peer.closing = true;
            peer.received.clear();
            if (line.size() > maximumLine) {
                refuse(peer);
                return;
            }
            if (line == reopenLine) {
                owner.deliver(std::nullopt);
                answer(peer, okLine);
            } else if (line.startsWith(urlPrefix)) {
                const QByteArray url = QByteArray::fromPercentEncoding(line.mid(urlPrefix.size()));
                const std::optional<QString> refused = url.size() > maximumURLSize || !owner.refusal
                                                           ? std::nullopt
                                                           : owner.refusal(QString::fromUtf8(url));
                if (url.size() > maximumURLSize) {
                    answer(peer, errorPrefix + "the URL is longer than 64 KB");
                } else if (refused) {
                    answer(peer, errorPrefix + answerText(*refused));
                } else {
                    owner.deliver(QString::fromUtf8(url));
                    answer(peer, okLine);
                }
            } else {
                answer(peer, errorPrefix + "unknown message");
            }
            return;
        }
        // A line that cannot end within the limit is refused whole.
        if (peer.received.size() > maximumLine) refuse(peer);
    }

    void refuse(Peer& peer) {
        answer(peer, errorPrefix + "the message is too long");
        peer.closing = true;
        peer.received.clear();
    }

    void answer(Peer& peer, const QByteArray& line) {
        peer.pending += line + '\n';
        flush(peer);
    }

    void flush(Peer& peer) {
        while (!peer.pending.isEmpty()) {
            const ssize_t n = ::send(peer.fd, peer.pending.constData(), std::size_t(peer.pending.size()),
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                peer.pending.remove(0, n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return; // the next poll waits for room
            peer.pending.clear();
            peer.gone = true;
            return;
        }
    }

    SingleInstance& owner;
    const int listenFd;
    const int wakeFd;
    std::vector<Peer> peers;
};

bool SingleInstance::listen() {
    if (m_listenFd >= 0) return true;
    sockaddr_un address{};
    if (!addressFor(m_path, address)) return false;
    if (!m_folder.isEmpty() && !holdsLock() && !tryLock()) return false;
    // A socket that answers belongs to a live instance, even when this
    // process holds the lock: one whose data folder was moved or removed
    // while it ran. Taking its place would leave it deaf to later launches.
    if (answers(address)) return false;
    // Nobody listens: a socket left there is a crashed instance's.
    ::unlink(address.sun_path);
    const int fd = localSocket();
    if (fd < 0) return false;
    // The folder is private to this user; the socket is made the user's
    // alone before it listens. A burst of launches queues up instead of
    // being refused.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::chmod(address.sun_path, 0600) != 0 || ::listen(fd, 1024) != 0) {
        ::close(fd);
        return false;
    }
    const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) {
        ::close(fd);
        ::unlink(address.sun_path);
        return false;
    }
    m_listenFd = fd;
    m_wakeFd = wake;
    m_server = std::thread([this, fd, wake] { Server(*this, fd, wake).run(); });
    nameHolder();
    return true;
}

void SingleInstance::nameHolder() {
    // Also under the folder's name (holderAddress). A link of that name is a
    // dead holder's: this process holds the folder's lock now.
    unnameHolder();
    struct stat folder {};
    if (m_folderFd < 0 || ::fstat(m_folderFd, &folder) != 0) return;
    const QString holder = holderAddress(m_path, folder);
    const QByteArray native = QFile::encodeName(holder);
    ::unlink(native.constData());
    if (::symlink(QFile::encodeName(QFileInfo(m_path).absoluteFilePath()).constData(), native.constData()) ==
        0)
        m_holderPath = holder;
}

void SingleInstance::unnameHolder() {
    // The second name goes, unless another instance took it since.
    if (m_holderPath.isEmpty()) return;
    const QByteArray holder = QFile::encodeName(m_holderPath);
    const QByteArray ours = QFile::encodeName(QFileInfo(m_path).absoluteFilePath());
    char target[PATH_MAX];
    const ssize_t size = ::readlink(holder.constData(), target, sizeof target);
    if (size == ours.size() && std::memcmp(target, ours.constData(), std::size_t(size)) == 0)
        ::unlink(holder.constData());
    m_holderPath.clear();
}

} // namespace tessik
