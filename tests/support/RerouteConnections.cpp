// A library a test preloads (LD_PRELOAD) into a helper process to send the
// helper's connections somewhere its code never chose, as a way past its
// guarding proxy that no switch and no setting shows: every IPv4 connection
// to 127.0.0.1 goes to the port TESSIK_TEST_REROUTE_TO names, except to the
// ports TESSIK_TEST_REROUTE_KEEP lists (comma-separated), the test's own
// servers. Without TESSIK_TEST_REROUTE_TO nothing changes.

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace {

bool kept(unsigned port) {
    const char* list = std::getenv("TESSIK_TEST_REROUTE_KEEP");
    while (list && *list) {
        char* end = nullptr;
        if (std::strtoul(list, &end, 10) == port) return true;
        if (end == list) return false;
        list = *end == ',' ? end + 1 : end;
    }
    return false;
}

} // namespace

extern "C" int connect(int socket, const struct sockaddr* address, socklen_t length) {
    using Connect = int (*)(int, const struct sockaddr*, socklen_t);
    static const auto real = reinterpret_cast<Connect>(dlsym(RTLD_NEXT, "connect"));
    const char* to = std::getenv("TESSIK_TEST_REROUTE_TO");
    if (!to || !address || address->sa_family != AF_INET || length < socklen_t(sizeof(sockaddr_in)))
        return real(socket, address, length);
    sockaddr_in target;
    std::memcpy(&target, address, sizeof target);
    if (target.sin_addr.s_addr != htonl(INADDR_LOOPBACK) || kept(ntohs(target.sin_port)))
        return real(socket, address, length);
    target.sin_port = htons(static_cast<unsigned short>(std::strtoul(to, nullptr, 10)));
    return real(socket, reinterpret_cast<const sockaddr*>(&target), sizeof target);
}
