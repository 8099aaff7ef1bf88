/*
 * Makes non-blocking, close-on-exec Unix stream sockets, fills in their addresses, asks the kernel
 * for the peer's user and turns a steady-clock deadline into a poll timeout.
 */
#include "Platform/LocalSockets.h"

#include <QFile>

#include <cstring>
#include <sys/socket.h>

namespace tessik::LocalSockets {

int millisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(left) : 0;
}

int localSocket() {
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool addressFor(const QString& path, sockaddr_un& address) {
    address = sockaddr_un{};
    address.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    // On Linux sun_path holds 108 bytes; at most 107 are accepted, so that a zero from the cleared
    // structure ends the path.
    if (native.isEmpty() || std::size_t(native.size()) >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    return true;
}

std::optional<uid_t> peerUID(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return std::nullopt;
    return credentials.uid;
}

} // namespace tessik::LocalSockets
