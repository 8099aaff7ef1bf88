// A library a check preloads (LD_PRELOAD) into the program to hold the open
// of one file until the check lets it go, standing for a disk or a network
// folder that takes its time: an open of a file named TESSIK_TEST_HOLD_OPEN
// (its last path component) writes the file TESSIK_TEST_HOLD_GATE ".held"
// and waits, on the thread that opens, while TESSIK_TEST_HOLD_GATE exists.
// Other threads run on. Without the two variables nothing changes.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Stands in front of the C library's open functions: each wrapper reads its optional mode, lets
// holdIfNamed compare the path and perhaps wait, then passes the same arguments to the next
// definition of that symbol. The gate file is the one signal that ends a wait, and its state is
// polled with stat. A stat that fails for whatever reason counts as the gate being gone, so the
// wait ends instead of hanging.
bool exists(const char* path) {
    struct stat info {};
    return ::stat(path, &info) == 0;
}

void holdIfNamed(const char* path) {
    const char* name = std::getenv("TESSIK_TEST_HOLD_OPEN");
    const char* gate = std::getenv("TESSIK_TEST_HOLD_GATE");
    if (!name || !gate || !path) return;
    const char* slash = std::strrchr(path, '/');
    // The whole last component must match: for "/tmp/a/x.json" the name compared is "x.json",
    // whatever the folder. A path without a slash is compared as it is.
    if (std::strcmp(slash ? slash + 1 : path, name) != 0) return;
    // The marker's open and the last stat, which fails once the gate is gone, change errno; the
    // caller must not see that.
    const int saved = errno;
    const std::string held = std::string(gate) + ".held";
    using Open = int (*)(const char*, int, ...);
    // Looked up past this library, since a plain open here would come back into the wrapper below.
    static const auto realOpen = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "open"));
    // Made before the wait starts, so a check that sees the marker knows the open has arrived.
    // Without a gate file the marker is still written, but nothing waits.
    const int marker = realOpen(held.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (marker >= 0) ::close(marker);
    const timespec pause{0, 10 * 1000 * 1000};
    while (exists(gate))
        ::nanosleep(&pause, nullptr);
    errno = saved;
}

mode_t modeOf(int flags, va_list arguments) {
    // O_TMPFILE shares a bit with O_DIRECTORY, so all its bits are compared; otherwise a plain
    // directory open would read an argument that was not passed.
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(arguments, int)) : 0;
}

} // namespace

// The folder descriptor plays no part in the match.
#define TESSIK_HOLD_OPENAT(symbol)                                                                           \
    extern "C" int symbol(int folder, const char* path, int flags, ...) {                                    \
        va_list arguments;                                                                                   \
        va_start(arguments, flags);                                                                          \
        const mode_t mode = modeOf(flags, arguments);                                                        \
        va_end(arguments);                                                                                   \
        holdIfNamed(path);                                                                                   \
        using Real = int (*)(int, const char*, int, ...);                                                    \
        static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, #symbol));                          \
        return real(folder, path, flags, mode);                                                              \
    }

#define TESSIK_HOLD_OPEN(symbol)                                                                             \
    extern "C" int symbol(const char* path, int flags, ...) {                                                \
        va_list arguments;                                                                                   \
        va_start(arguments, flags);                                                                          \
        const mode_t mode = modeOf(flags, arguments);                                                        \
        va_end(arguments);                                                                                   \
        holdIfNamed(path);                                                                                   \
        using Real = int (*)(const char*, int, ...);                                                         \
        static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, #symbol));                          \
        return real(path, flags, mode);                                                                      \
    }

// Each name forwards to its own namesake, so the 64 variants keep their behaviour.
TESSIK_HOLD_OPENAT(openat)
TESSIK_HOLD_OPENAT(openat64)
TESSIK_HOLD_OPEN(open)
TESSIK_HOLD_OPEN(open64)
