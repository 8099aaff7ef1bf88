#pragma once

// The pieces every local stream socket of ours shares: the launch hand-over
// and the notice meeting place both speak over them, and both must treat
// addresses, deadlines and peers alike.

#include <QString>

#include <chrono>
#include <optional>
#include <sys/types.h>
#include <sys/un.h>

namespace tessik::LocalSockets {

using Clock = std::chrono::steady_clock;

// What is left of a deadline, in whole milliseconds, never below 0 (for poll).
int millisecondsLeft(Clock::time_point deadline);

// A local stream socket that never blocks and is not inherited by programs we start.
int localSocket();

// The socket address of a path; false when the path does not fit.
bool addressFor(const QString& path, sockaddr_un& address);

// The user on the other end of a connected socket, when the system says.
std::optional<uid_t> peerUID(int fd);

} // namespace tessik::LocalSockets
