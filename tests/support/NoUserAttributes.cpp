// A library a check preloads (LD_PRELOAD) into the program to stand for a
// file system without extended attributes (FAT, exFAT, many network
// shares): every call that reads, lists, sets or removes one fails with
// ENOTSUP, as those file systems answer.

#include <cerrno>
#include <sys/types.h>
#include <sys/xattr.h>

namespace {
int unsupported() {
    errno = ENOTSUP;
    return -1;
}
} // namespace

extern "C" {
int setxattr(const char*, const char*, const void*, size_t, int) {
    return unsupported();
}
int lsetxattr(const char*, const char*, const void*, size_t, int) {
    return unsupported();
}
int fsetxattr(int, const char*, const void*, size_t, int) {
    return unsupported();
}
ssize_t getxattr(const char*, const char*, void*, size_t) {
    return unsupported();
}
ssize_t lgetxattr(const char*, const char*, void*, size_t) {
    return unsupported();
}
ssize_t fgetxattr(int, const char*, void*, size_t) {
    return unsupported();
}
ssize_t listxattr(const char*, char*, size_t) {
    return unsupported();
}
ssize_t llistxattr(const char*, char*, size_t) {
    return unsupported();
}
ssize_t flistxattr(int, char*, size_t) {
    return unsupported();
}
int removexattr(const char*, const char*) {
    return unsupported();
}
int lremovexattr(const char*, const char*) {
    return unsupported();
}
int fremovexattr(int, const char*) {
    return unsupported();
}
}
