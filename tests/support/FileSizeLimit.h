#pragma once

// The file-size limit lowered for one scope, with SIGXFSZ ignored as the
// program ignores it, so a write past the limit fails with EFBIG ("File too
// large") instead of ending the test, as a full disk fails a write with
// ENOSPC. Root is held to it too.

#include <csignal>
#include <sys/resource.h>

namespace tessik::testing {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = nullptr;
};

} // namespace tessik::testing
