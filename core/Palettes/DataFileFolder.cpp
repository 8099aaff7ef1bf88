/*
 * Holds a directory by descriptor and runs lookups, reads, renames and removals through the *at
 * system calls, so a series of steps stays in one directory even if its path comes to name
 * another. A by-path folder carries AT_FDCWD instead, which lets the overloads that take a plain
 * path run the same code. The low-level helpers report failure by their return value and leave the
 * reason in errno, so a caller must copy it before its next call.
 */
#include "Palettes/DataFile.h"
#include "Palettes/DataFileParts.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A folder held open and the acts on the files in it: each names its file
// relative to the handle, and reads only what cannot block.

namespace tessik::DataFile {

namespace detail {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

// Brings back the error kept from opening the folder, so a caller that gets -1 can read errno as
// after a failed system call.
int handleOf(const Folder& folder) {
    const int fd = folder.fd();
    if (fd == -1) errno = folder.openError();
    return fd;
}

// Sees a link itself where statAt follows it: a dangling link succeeds here and fails there with
// ENOENT, which isDanglingLink relies on.
bool lstatAt(const Folder& folder, const QString& name, struct stat& info) {
    const int fd = handleOf(folder);
    return fd != -1 && ::fstatat(fd, native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool statAt(const Folder& folder, const QString& name, struct stat& info) {
    const int fd = handleOf(folder);
    return fd != -1 && ::fstatat(fd, native(name).constData(), &info, 0) == 0;
}

int openAt(const Folder& folder, const QString& name, int flags, unsigned mode) {
    const int fd = handleOf(folder);
    return fd == -1 ? -1 : ::openat(fd, native(name).constData(), flags, mode);
}

bool renameAt(const Folder& folder, const QString& from, const QString& to, unsigned flags) {
    const int fd = handleOf(folder);
    if (fd == -1) return false;
    if (flags == 0) return ::renameat(fd, native(from).constData(), fd, native(to).constData()) == 0;
    return ::renameat2(fd, native(from).constData(), fd, native(to).constData(), flags) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// These errors can mean that the rename flags are not supported here, not that the names clash, so
// a rename without flags may still work.
bool noSuchRename(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

// A second file set aside within the same second gets "-2" after the stamp, a third "-3". A name
// that cannot be looked up counts as free, so the loop also ends when the folder is not open.
QString asideName(const Folder& folder, const QString& name) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = name + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; occupied(folder, aside); ++n)
        aside = name + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return aside;
}

} // namespace detail

using namespace detail;

// MARK: Folders

Folder Folder::openAt(int parent, QString path, const QString& name) {
    Folder folder;
    folder.m_path = std::move(path);
    // O_PATH needs no read permission on the folder, but such a descriptor cannot be used to list
    // it; entries opens "." anew for that.
    const int fd =
        parent == -1 ? -1 : ::openat(parent, native(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        folder.m_error = parent == -1 ? EBADF : errno;
        return folder;
    }
    // Copies of a Folder share the one descriptor, and the last to go closes it.
    folder.m_fd = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    folder.m_error = 0;
    return folder;
}

Folder Folder::open(const QString& path) {
    return openAt(AT_FDCWD, path, path);
}

Folder Folder::byPath() {
    Folder folder;
    folder.m_byPath = true;
    folder.m_error = 0;
    return folder;
}

Folder Folder::child(const QString& name) const {
    if (m_byPath) return open(name);
    return openAt(handleOf(*this), pathOf(name), name);
}

int Folder::fd() const {
    // AT_FDCWD is negative but not -1, so a test for a missing handle has to compare with -1, not
    // with "less than 0".
    if (m_byPath) return AT_FDCWD;
    return m_fd ? *m_fd : -1;
}

QString Folder::pathOf(const QString& name) const {
    if (m_byPath) return name;
    return m_path + QLatin1Char('/') + name;
}

// Device and inode stay the same when the held folder is renamed; a by-path folder stands for no
// single directory and has no identity.
std::optional<std::pair<quint64, quint64>> Folder::identity() const {
    struct stat info {};
    if (m_byPath || !m_fd || ::fstat(*m_fd, &info) != 0) return std::nullopt;
    return std::pair{quint64(info.st_dev), quint64(info.st_ino)};
}

// Times become nanoseconds: 2 s and 5 ns give 2000000005. The change time is included because a
// program can set the modification time back, but not that one directly.
Stamp Stamp::of(const struct stat& info) {
    return Stamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                 qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec),
                 qint64(info.st_ctim.tv_sec) * 1'000'000'000 + qint64(info.st_ctim.tv_nsec)};
}

std::optional<Stamp> stampOf(const Folder& folder, const QString& name) {
    struct stat info {};
    if (!statAt(folder, name, info) || !S_ISREG(info.st_mode)) return std::nullopt;
    return Stamp::of(info);
}

bool occupied(const Folder& folder, const QString& name) {
    struct stat info {};
    return lstatAt(folder, name, info);
}

bool occupied(const QString& path) {
    return occupied(Folder::byPath(), path);
}

bool isDanglingLink(const Folder& folder, const QString& name) {
    struct stat info {};
    if (!lstatAt(folder, name, info) || !S_ISLNK(info.st_mode)) return false;
    // errno is read only after statAt has failed; a link loop or a refused permission gives
    // another error and does not count as dangling.
    return !statAt(folder, name, info) && errno == ENOENT;
}

QByteArray linkText(const Folder& folder, const QString& name) {
    const int fd = handleOf(folder);
    if (fd == -1) return {};
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlinkat(fd, native(name).constData(), text.data(), size_t(text.size()));
    // readlinkat cuts a long text without saying so, so a full buffer is taken as cut: 4095 bytes
    // are returned, 4096 give an empty result.
    return n > 0 && n < text.size() ? text.left(n) : QByteArray();
}

bool remove(const Folder& folder, const QString& name) {
    const int fd = handleOf(folder);
    return fd != -1 && ::unlinkat(fd, native(name).constData(), 0) == 0;
}

bool makeFolder(const Folder& folder, const QString& name) {
    const int fd = handleOf(folder);
    if (fd == -1) return false;
    if (::mkdirat(fd, native(name).constData(), 0777) == 0) return true;
    if (errno != EEXIST) return false;
    struct stat info {};
    if (!statAt(folder, name, info)) return false;
    if (S_ISDIR(info.st_mode)) return true;
    errno = ENOTDIR;
    return false;
}

QStringList entries(const Folder& folder) {
    QStringList names;
    const int fd = openAt(folder, QStringLiteral("."), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return names;
    // On success the stream owns the descriptor and closedir closes it; only when fdopendir fails
    // is it closed by hand.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return names;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String("..")) continue;
        // Folders are left out, and so are links to folders.
        unsigned char type = entry->d_type;
        struct stat info {};
        // Some file systems leave the type unknown. An entry gone since it was listed is skipped,
        // and DT_REG here covers FIFOs and devices too.
        if (type == DT_UNKNOWN) {
            if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK && ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
            continue;
        if (type != DT_DIR) names.append(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

ReadResult read(const Folder& folder, const QString& name, qint64 limit,
                const std::function<bool()>& stopped) {
    ReadResult result;
    // O_NONBLOCK keeps the open of a FIFO without a writer from waiting. The type is checked
    // afterwards on the descriptor, so the check is about the very file that is read.
    const int fd = openAt(folder, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A dangling link is something at the path, not nothing.
        result.missing = error == ENOENT && !occupied(folder, name);
        result.problem = errorText(error);
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.problem = errorText(errno);
        ::close(fd);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.problem = QStringLiteral("not a regular file");
        ::close(fd);
        return result;
    }
    // Taken before the first byte, so that a write during the read can show as a difference from
    // this stamp.
    result.stamp = Stamp::of(info);
    if (info.st_size > limit) {
        result.problem = QStringLiteral("larger than %1 bytes").arg(limit);
        result.tooLarge = true;
        ::close(fd);
        return result;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (qint64 pieces = 0;; ++pieces) {
        // Every 16 pieces (1 MiB): the ask costs next to nothing beside that.
        if (stopped && pieces % 16 == 0 && stopped()) {
            result.problem = QStringLiteral("stopped");
            result.stopped = true;
            ::close(fd);
            return result;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            result.problem = errorText(errno);
            ::close(fd);
            return result;
        }
        if (n == 0) break;
        // The file may grow while it is read.
        if (bytes.size() + n > limit) {
            // With a limit of 100, 90 bytes held and 20 just read make 110 and end the read,
            // though the size was within the limit at first.
            result.problem = QStringLiteral("larger than %1 bytes").arg(limit);
            result.tooLarge = true;
            ::close(fd);
            return result;
        }
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    // Filled only here, so a read that fails or stops midway hands out no partial bytes.
    result.bytes = std::move(bytes);
    return result;
}

ReadResult read(const QString& path, qint64 limit, const std::function<bool()>& stopped) {
    return read(Folder::byPath(), path, limit, stopped);
}

// MARK: Aside

QString asidePath(const QString& path) {
    return asideName(Folder::byPath(), path);
}

std::optional<QString> moveAside(const Folder& folder, const QString& name) {
    const QString aside = asideName(folder, name);
    // rename(2) moves a link itself, never what it points to.
    if (!renameAt(folder, name, aside)) return std::nullopt;
    return folder.pathOf(aside);
}

std::optional<QString> moveAside(const QString& path) {
    return moveAside(Folder::byPath(), path);
}

// MARK: Deletes

std::optional<QString> moveToHiddenName(const Folder& folder, const QString& name, QString& problem) {
    const QString stem = u'.' + name + QLatin1String(deleteInfix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = stem + randomPart();
        if (renameAt(folder, name, aside, RENAME_NOREPLACE)) return aside;
        // Copied at once, since the look at the hidden name below can change errno.
        int error = errno;
        if (noSuchRename(error)) {
            // No such rename here: the name is random and was free a moment ago.
            if (!occupied(folder, aside)) {
                if (renameAt(folder, name, aside)) return aside;
                error = errno;
            } else {
                error = EEXIST;
            }
        }
        if (error != EEXIST) {
            problem = errorText(error);
            return std::nullopt;
        }
    }
    problem = errorText(EEXIST);
    return std::nullopt;
}

// When `name` has been taken meanwhile, the file stays under `from` and the result is false.
bool putBackUnlessOccupied(const Folder& folder, const QString& from, const QString& name) {
    if (renameAt(folder, from, name, RENAME_NOREPLACE)) return true;
    if (!noSuchRename(errno)) return false;
    return !occupied(folder, name) && renameAt(folder, from, name);
}

} // namespace tessik::DataFile
