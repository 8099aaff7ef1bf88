#include "Palettes/DataFile.h"
#include "Palettes/DataFileParts.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// A new version of a file: written beside it under a temporary name,
// flushed, and put in place by one rename.

namespace tessik::DataFile {

using namespace detail;

namespace {

// Locks the new temporary file `fd` (see temporaryMark): a save under way
// holds it from the sweep. The lock lives as long as the descriptor
// returned, a second one on the same open file, which the caller closes
// after the rename: closing `fd` itself must not free the file for a sweep
// before it has its name. -1 when the file could not be locked (a file
// system without locks).
int lockAsSaveUnderWay(int fd) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
    return ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
}

// Writes every byte to `fd`; nothing, or the error.
std::optional<int> writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        data += n;
        left -= n;
    }
    return std::nullopt;
}

// Copies the "user." attributes of the file `from` to `fd`, an earlier
// save's mark aside. What cannot be copied (a file system without
// attributes, a value too large) is left out: the save itself matters more.
void copyUserAttributes(const Folder& folder, const QString& from, int fd) {
    const int source = openAt(folder, from, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (source < 0) return;
    QByteArray names(4096, '\0');
    ssize_t length = ::flistxattr(source, names.data(), size_t(names.size()));
    if (length < 0 && errno == ERANGE) {
        const ssize_t needed = ::flistxattr(source, nullptr, 0);
        if (needed > 0) {
            names.resize(needed);
            length = ::flistxattr(source, names.data(), size_t(names.size()));
        }
    }
    QByteArray value;
    for (qsizetype at = 0; length > 0 && at < length;) {
        const char* name = names.constData() + at;
        const qsizetype size = qsizetype(std::strlen(name));
        at += size + 1;
        if (std::strncmp(name, "user.", 5) != 0 || std::strcmp(name, temporaryMark) == 0) continue;
        const ssize_t needed = ::fgetxattr(source, name, nullptr, 0);
        if (needed < 0) continue;
        value.resize(qsizetype(needed));
        const ssize_t got = ::fgetxattr(source, name, value.data(), size_t(value.size()));
        if (got >= 0) ::fsetxattr(fd, name, value.constData(), size_t(got), 0);
    }
    ::close(source);
}

// Where a save through the link `name` in `folder` writes: the folder of the
// file the link names (resolved through the handle, so a relative link is

// Why a save does not go over what is at `path`: a folder says so as the
// rename would; a FIFO, socket or device is named, as renaming over it
// would replace it and opening it could wait for ever.
QString notRegularProblem(const QString& path, const struct stat& info) {
    if (S_ISDIR(info.st_mode)) return errorText(EISDIR);
    const QString kind = S_ISFIFO(info.st_mode)                           ? QStringLiteral("a FIFO")
                         : S_ISSOCK(info.st_mode)                         ? QStringLiteral("a socket")
                         : S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode) ? QStringLiteral("a device")
                                                                          : QStringLiteral("no file");
    return path + QStringLiteral(" is ") + kind + QStringLiteral(", which is not a regular file");
}

} // namespace

namespace detail {

// `problem`, when the link leads nowhere a save may go.
std::optional<std::pair<Folder, QString>> linkTarget(const Folder& folder, const QString& name,
                                                     QString& problem) {
    const QString shown = folder.pathOf(name);
    const QString through =
        folder.fd() == AT_FDCWD ? name : QStringLiteral("/proc/self/fd/%1/").arg(folder.fd()) + name;
    const QString resolved = QFileInfo(through).canonicalFilePath();
    if (resolved.isEmpty()) {
        // The target is gone (a synced folder not there yet, a removed
        // file) or cannot be reached. Saving over the link itself would put
        // a plain file in its place, and the two copies would never meet
        // again: the save fails instead and the link stays.
        struct stat info {};
        const int error = statAt(folder, name, info) ? ENOENT : errno;
        problem = shown + QStringLiteral(" links to ") + QFile::decodeName(linkText(folder, name)) +
                  QStringLiteral(", which ") +
                  (error == ENOENT ? QStringLiteral("is missing")
                                   : QStringLiteral("cannot be reached (") + errorText(error) + u')');
        return std::nullopt;
    }
    // Renaming over anything but a regular file would replace it: a device
    // node (run as root, a system device), a FIFO, a socket.
    struct stat info {};
    if (::stat(native(resolved).constData(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) {
            problem = errorText(EISDIR);
            return std::nullopt;
        }
        if (!S_ISREG(info.st_mode)) {
            problem = shown + QStringLiteral(" links to ") + resolved +
                      QStringLiteral(", which is not a regular file");
            return std::nullopt;
        }
    }
    const QFileInfo target(resolved);
    Folder held = Folder::open(target.path());
    if (!held.isOpen()) {
        problem = errorText(held.openError());
        return std::nullopt;
    }
    return std::pair{held, target.fileName()};
}

} // namespace detail

// MARK: A new version

std::unique_ptr<NewVersion> NewVersion::write(const Folder& given, const QString& name,
                                              const QByteArray& bytes, QString& problem,
                                              std::optional<quint64> replacing,
                                              std::optional<quint64> written, NewFileRights rights) {
    // The file a link names is the one replaced, as an editor would; the link stays.
    Folder folder = given;
    QString targetName = name;
    struct stat there {};
    const bool present = lstatAt(folder, name, there);
    if (!present && errno != ENOENT) {
        problem = errorText(errno); // the folder itself is gone or out of reach
        return nullptr;
    }
    if (present && S_ISLNK(there.st_mode)) {
        auto target = linkTarget(folder, name, problem);
        if (!target) return nullptr;
        folder = target->first;
        targetName = target->second;
    } else if (present && !S_ISREG(there.st_mode)) {
        problem = notRegularProblem(folder.pathOf(name), there);
        return nullptr;
    }
    // What the new version replaces, if anything: only a regular file
    // (above), whose mode and user attributes it keeps.
    struct stat old {};
    const bool replaces = statAt(folder, targetName, old) && S_ISREG(old.st_mode);
    std::unique_ptr<NewVersion> version(new NewVersion);
    version->m_folder = folder;
    version->m_targetName = targetName;
    version->m_target = folder.pathOf(targetName);
    // The name carries the mark: what this version's bytes hash to, and what
    // it is to replace (see NameMark).
    const QString stem = QFile::decodeName(temporaryStem(native(targetName)));
    QString mark = u'-' + hashText(written ? *written : quint64(hashOf(bytes)));
    if (replacing) mark += u'-' + hashText(*replacing);
    // Made for the user alone until it has the replaced file's mode: a mode
    // that cannot be set leaves it narrower, never wider.
    const unsigned createMode = replaces || rights == NewFileRights::userAlone ? 0600 : 0666;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        version->m_temporaryName = stem + QLatin1String(temporaryInfix) + randomPart() + mark;
        fd = openAt(folder, version->m_temporaryName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    createMode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        problem = errorText(errno);
        version->m_temporaryName.clear(); // nothing of ours to remove
        return nullptr;
    }
    version->m_temporary = folder.pathOf(version->m_temporaryName);
    // Kept open past the rename: the lock holds the file from the sweep, and
    // the stamp of the file in place is read from it.
    version->m_keeper = lockAsSaveUnderWay(fd);
    if (version->m_keeper < 0) version->m_keeper = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto fail = [&](int error) {
        problem = errorText(error);
        return nullptr; // the destructor removes the temporary file
    };
    if (const auto error = writeAll(fd, bytes)) {
        ::close(fd);
        return fail(*error);
    }
    // A replaced file keeps its user attributes (a sync client keeps its ids
    // there) and its permissions. What a file system cannot take (modes on
    // FAT, attributes on many shares) is left out: the save matters more.
    if (replaces) {
        copyUserAttributes(folder, targetName, fd);
        ::fchmod(fd, old.st_mode & 07777);
    }
    // A full disk may only show when the data reaches it.
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0) return fail(errno);
    return version;
}

NewVersion::~NewVersion() {
    // What is at the temporary name now: this version when it never went in
    // place (or was swapped back out), which goes; another version that a
    // rename swapped out and nobody took back, which is kept.
    struct stat here {
    }, mine{};
    if (!m_temporaryName.isEmpty() && lstatAt(m_folder, m_temporaryName, here)) {
        // Without a descriptor (none was left to take) this version is told
        // by where it stands: at the temporary name unless swapped out.
        const bool isMine =
            m_keeper >= 0 ? ::fstat(m_keeper, &mine) == 0 && sameFile(here, mine) : !m_displacedHere;
        if (isMine)
            remove(m_folder, m_temporaryName);
        else
            renameAt(m_folder, m_temporaryName, asideName(m_folder, m_targetName));
    }
    if (m_keeper >= 0) ::close(m_keeper);
    if (m_displacedKeeper >= 0) ::close(m_displacedKeeper);
}

NewVersion::Placing NewVersion::failedWith(int error) {
    if (noSuchRename(error)) return Placing::unsupported;
    m_problem = errorText(error);
    return Placing::failed;
}

NewVersion::Placing NewVersion::exchange() {
    // What is swapped out stands under the temporary name until it goes back
    // or is dropped: locked meanwhile, so that no sweep of another instance
    // (linking the same file) takes it for a leftover.
    if (m_displacedKeeper < 0)
        m_displacedKeeper =
            openAt(m_folder, m_targetName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_displacedKeeper >= 0) ::flock(m_displacedKeeper, LOCK_EX | LOCK_NB);
    if (renameAt(m_folder, m_temporaryName, m_targetName, RENAME_EXCHANGE)) {
        m_displacedHere = true;
        return Placing::displaced;
    }
    const int error = errno;
    // Nothing at the target any more: removed between the look and the rename.
    if (error == ENOENT && !occupied(m_folder, m_targetName)) return Placing::occupied;
    return failedWith(error);
}

NewVersion::Placing NewVersion::placeIfAbsent() {
    if (renameAt(m_folder, m_temporaryName, m_targetName, RENAME_NOREPLACE)) return Placing::placed;
    const int error = errno;
    if (error == EEXIST) return Placing::occupied;
    return failedWith(error);
}

NewVersion::Placing NewVersion::placeOver() {
    if (renameAt(m_folder, m_temporaryName, m_targetName)) return Placing::placed;
    m_problem = errorText(errno);
    return Placing::failed;
}

bool NewVersion::swapBack() {
    if (!renameAt(m_folder, m_temporaryName, m_targetName, RENAME_EXCHANGE)) {
        m_problem = errorText(errno);
        return false;
    }
    // What came out of the target is removed when it is this version, and
    // kept aside when another version landed there meanwhile.
    m_displacedHere = false;
    return true;
}

void NewVersion::dropDisplaced() {
    if (m_displacedHere) remove(m_folder, m_temporaryName);
    m_displacedHere = false;
}

Stamp NewVersion::stamp() const {
    struct stat info {};
    return m_keeper >= 0 && ::fstat(m_keeper, &info) == 0 ? Stamp::of(info) : Stamp{};
}

// MARK: Whole writes

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes, Stamp* written,
                                       NewFileRights rights) {
    // The folder as it is now, held for the whole write.
    const QFileInfo info(path);
    const Folder folder = Folder::open(info.path());
    QString problem;
    const auto version =
        NewVersion::write(folder, info.fileName(), bytes, problem, std::nullopt, std::nullopt, rights);
    if (!version) return problem;
    if (version->placeOver() != NewVersion::Placing::placed) return version->problem();
    if (written) *written = version->stamp();
    return std::nullopt;
}

} // namespace tessik::DataFile
