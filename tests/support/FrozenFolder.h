#pragma once

// A folder in which nothing can be renamed or removed: immutable for root
// (who passes every permission bit), without write permission for anyone
// else. Undone when it goes out of scope; isFrozen() is false where neither
// works, and the test then skips.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tessik::testing {

class FrozenFolder {
public:
    explicit FrozenFolder(QString folder) : path(std::move(folder)) { frozen = set(true); }
    ~FrozenFolder() { thaw(); }
    FrozenFolder(const FrozenFolder&) = delete;
    FrozenFolder& operator=(const FrozenFolder&) = delete;

    bool isFrozen() const { return frozen; }
    void thaw() {
        if (frozen) set(false);
        frozen = false;
    }

private:
    bool set(bool on) const {
        if (::geteuid() != 0)
            return QFile::setPermissions(path, on ? QFile::ReadOwner | QFile::ExeOwner
                                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    QString path;
    bool frozen = false;
};

} // namespace tessik::testing
