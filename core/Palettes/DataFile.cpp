#include "Palettes/DataFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tessik::DataFile {

namespace {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString& name) {
    return QFile::encodeName(name);
}

// The handle for an *at call; -1 with errno set to why the folder is not
// open, so the call fails with that reason.
int handleOf(const Folder& folder) {
    const int fd = folder.fd();
    if (fd == -1) errno = folder.openError();
    return fd;
}

bool lstatAt(const Folder& folder, const QString& name, struct stat& info) {
    const int fd = handleOf(folder);
    return fd != -1 && ::fstatat(fd, native(name).constData(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool statAt(const Folder& folder, const QString& name, struct stat& info) {
    const int fd = handleOf(folder);
    return fd != -1 && ::fstatat(fd, native(name).constData(), &info, 0) == 0;
}

int openAt(const Folder& folder, const QString& name, int flags, mode_t mode = 0) {
    const int fd = handleOf(folder);
    return fd == -1 ? -1 : ::openat(fd, native(name).constData(), flags, mode);
}

bool renameAt(const Folder& folder, const QString& from, const QString& to, unsigned flags = 0) {
    const int fd = handleOf(folder);
    if (fd == -1) return false;
    if (flags == 0) return ::renameat(fd, native(from).constData(), fd, native(to).constData()) == 0;
    return ::renameat2(fd, native(from).constData(), fd, native(to).constData(), flags) == 0;
}

// The value of temporaryMark on the file `info` describes.
QByteArray markNaming(const struct stat& info) {
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

const QByteArray replacesWord(" replaces ");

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

// The file a mark names: its text up to what it says it replaces.
QByteArray namedBy(const QByteArray& mark) {
    const qsizetype at = mark.indexOf(replacesWord);
    return at < 0 ? mark : mark.left(at);
}

// Who a temporary file's attribute mark says made it. `own`: a save of an
// earlier version that died before its version went in (marked as itself,
// or by an older one with "1" where the folder is ours, and locked by
// nobody). `none`: no attribute mark and no lock, so no save under way
// holds it: a save's own version or what an exchange swapped out (its
// name's mark tells), another version a rename swapped out at a kill, or a
// file of the user's; what it holds decides. `foreign`: a save under way
// holds it, it is a copy carrying another file's mark, or it is no regular
// file. Opened without following a link and without blocking.
enum class SaveMark { own, none, foreign };

SaveMark markOf(const Folder& folder, const QString& name, bool ourFolder) {
    const int fd = openAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return SaveMark::foreign;
    struct stat info {};
    char value[64] = {};
    SaveMark mark = SaveMark::foreign;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        const ssize_t length = ::fgetxattr(fd, temporaryMark, value, sizeof value);
        const QByteArray text = length >= 0 ? QByteArray(value, length) : QByteArray();
        if (length < 0)
            mark = SaveMark::none;
        else if (namedBy(text) == markNaming(info) || (ourFolder && text == "1"))
            mark = SaveMark::own;
    }
    // Locked: a save under way. Without locks at all only our own folder
    // goes on judging (no other instance saves there unlocked).
    if (mark != SaveMark::foreign && ::flock(fd, LOCK_EX | LOCK_NB) != 0 &&
        (errno == EWOULDBLOCK || !ourFolder))
        mark = SaveMark::foreign;
    ::close(fd);
    return mark;
}

// `otherName` hears every other name of the folder, in the same look.
// `mayRemove` hears each temporary file with its parts.
QStringList
removeTemporaryFiles(const Folder& folder, const std::function<bool(QStringView)>& isSavedName,
                     const std::function<bool(const QString& name, const TemporaryName& parts)>& mayRemove,
                     const std::function<void(const QString&)>& otherName = {});

// The saved name of a file a delete moved aside (".<saved name>.tessik-delete-XXXXXX"),
// if `name` is one of a name `isSavedName` accepts.
std::optional<QString> interruptedDeleteOf(const QString& name,
                                           const std::function<bool(QStringView)>& isSavedName) {
    const QLatin1String infix(deleteInfix);
    constexpr qsizetype random = 6;
    const qsizetype suffix = infix.size() + random;
    if (!name.startsWith(QLatin1Char('.')) || name.size() <= suffix + 1 ||
        QStringView(name).sliced(name.size() - suffix, infix.size()) != infix)
        return std::nullopt;
    const QString saved = name.mid(1, name.size() - 1 - suffix);
    if (!isSavedName(saved)) return std::nullopt;
    return saved;
}

} // namespace

// MARK: Folders

Folder Folder::open(const QString& path) {
    Folder folder;
    folder.m_path = path;
    const int fd = ::open(native(path).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        folder.m_error = errno;
        return folder;
    }
    folder.m_fd = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    folder.m_error = 0;
    return folder;
}

Folder Folder::byPath() {
    Folder folder;
    folder.m_byPath = true;
    folder.m_error = 0;
    return folder;
}

Folder Folder::child(const QString& name) const {
    if (m_byPath) return open(name);
    Folder folder;
    folder.m_path = pathOf(name);
    const int parent = handleOf(*this);
    const int fd =
        parent == -1 ? -1 : ::openat(parent, native(name).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        folder.m_error = errno;
        return folder;
    }
    folder.m_fd = std::shared_ptr<const int>(new int(fd), [](const int* held) {
        ::close(*held);
        delete held;
    });
    folder.m_error = 0;
    return folder;
}

int Folder::fd() const {
    if (m_byPath) return AT_FDCWD;
    return m_fd ? *m_fd : -1;
}

QString Folder::pathOf(const QString& name) const {
    if (m_byPath) return name;
    return m_path + QLatin1Char('/') + name;
}

std::optional<std::pair<quint64, quint64>> Folder::identity() const {
    struct stat info {};
    if (m_byPath || !m_fd || ::fstat(*m_fd, &info) != 0) return std::nullopt;
    return std::pair{quint64(info.st_dev), quint64(info.st_ino)};
}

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
    return !statAt(folder, name, info) && errno == ENOENT;
}

QByteArray linkText(const Folder& folder, const QString& name) {
    const int fd = handleOf(folder);
    if (fd == -1) return {};
    QByteArray text(4096, '\0');
    const ssize_t n = ::readlinkat(fd, native(name).constData(), text.data(), size_t(text.size()));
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

ReadResult read(const Folder& folder, const QString& name, qint64 limit) {
    ReadResult result;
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
    result.stamp = Stamp::of(info);
    if (info.st_size > limit) {
        result.problem = QStringLiteral("larger than %1 bytes").arg(limit);
        ::close(fd);
        return result;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(info.st_size));
    char buffer[65536];
    for (;;) {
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
            result.problem = QStringLiteral("larger than %1 bytes").arg(limit);
            ::close(fd);
            return result;
        }
        bytes.append(buffer, qsizetype(n));
    }
    ::close(fd);
    result.bytes = std::move(bytes);
    return result;
}

ReadResult read(const QString& path, qint64 limit) {
    return read(Folder::byPath(), path, limit);
}

// MARK: Temporary names

namespace {

constexpr qsizetype randomLength = 6;
constexpr qsizetype hashDigits = 16;
// "-<16 digits>" once or twice.
constexpr qsizetype markMostLength = 2 * (1 + hashDigits);

QString hashText(quint64 hash) {
    return QStringLiteral("%1").arg(hash, int(hashDigits), 16, QLatin1Char('0'));
}

bool isRandomPart(QStringView part) {
    if (part.size() != randomLength) return false;
    return std::all_of(part.begin(), part.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    });
}

std::optional<quint64> hashFrom(QStringView text) {
    if (text.size() != hashDigits) return std::nullopt;
    bool ok = false;
    const quint64 hash = text.toULongLong(&ok, 16);
    return ok ? std::optional<quint64>(hash) : std::nullopt;
}

// A random part for a name: letters and digits.
QString randomPart() {
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString part;
    for (int i = 0; i < randomLength; ++i)
        part += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
    return part;
}

} // namespace

std::optional<TemporaryName> parseTemporaryName(QStringView name) {
    const QLatin1String infix(temporaryInfix);
    const qsizetype at = name.lastIndexOf(infix);
    if (at <= 0) return std::nullopt;
    const QStringView tail = name.sliced(at + infix.size());
    if (tail.size() < randomLength || !isRandomPart(tail.first(randomLength))) return std::nullopt;
    TemporaryName parts{name.first(at).toString(), std::nullopt};
    const QStringView mark = tail.sliced(randomLength);
    if (mark.isEmpty()) return parts;
    // "-<written>" or "-<written>-<replaced>"
    if (mark.size() != 1 + hashDigits && mark.size() != markMostLength) return std::nullopt;
    if (mark[0] != u'-') return std::nullopt;
    const auto written = hashFrom(mark.sliced(1, hashDigits));
    if (!written) return std::nullopt;
    NameMark parsed{*written, std::nullopt};
    if (mark.size() == markMostLength) {
        if (mark[1 + hashDigits] != u'-') return std::nullopt;
        parsed.replaces = hashFrom(mark.sliced(2 + hashDigits));
        if (!parsed.replaces) return std::nullopt;
    }
    parts.mark = parsed;
    return parts;
}

QByteArray temporaryStem(const QByteArray& fileName, bool marked) {
    const qsizetype room =
        nameMostBytes - qsizetype(sizeof temporaryInfix - 1) - randomLength - (marked ? markMostLength : 0);
    if (fileName.size() <= room) return fileName;
    // Never inside a character: a continuation byte (10xxxxxx) starts none.
    qsizetype end = room;
    while (end > 0 && (quint8(fileName[end]) & 0xC0) == 0x80)
        --end;
    return fileName.first(end);
}

QByteArray temporaryTemplate(const QByteArray& target) {
    const qsizetype folderEnd = target.lastIndexOf('/') + 1;
    return target.first(folderEnd) + temporaryStem(target.sliced(folderEnd), false) + temporaryInfix +
           "XXXXXX";
}

// MARK: Aside

namespace {

QString asideName(const Folder& folder, const QString& name) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = name + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; occupied(folder, aside); ++n)
        aside = name + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return aside;
}

} // namespace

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

namespace {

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

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The file system (or the kernel) has no exchanging or non-replacing rename.
bool noSuchRename(int error) {
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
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
// read in the folder held) and that file's name. Nothing, with why in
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

} // namespace

// MARK: A new version

std::unique_ptr<NewVersion> NewVersion::write(const Folder& given, const QString& name,
                                              const QByteArray& bytes, QString& problem,
                                              std::optional<quint64> replacing,
                                              std::optional<quint64> written) {
    // The file a link names is the one replaced, as an editor would; the link stays.
    Folder folder = given;
    QString targetName = name;
    struct stat linkInfo {};
    const bool there = lstatAt(folder, name, linkInfo);
    if (!there && errno != ENOENT) {
        problem = errorText(errno); // the folder itself is gone or out of reach
        return nullptr;
    }
    if (there && S_ISLNK(linkInfo.st_mode)) {
        auto target = linkTarget(folder, name, problem);
        if (!target) return nullptr;
        folder = target->first;
        targetName = target->second;
    }
    std::unique_ptr<NewVersion> version(new NewVersion);
    version->m_folder = folder;
    version->m_targetName = targetName;
    version->m_target = folder.pathOf(targetName);
    // The name carries the mark: what this version's bytes hash to, and what
    // it is to replace (see NameMark).
    const QString stem = QFile::decodeName(temporaryStem(native(targetName)));
    QString mark = u'-' + hashText(written ? *written : quint64(hashOf(bytes)));
    if (replacing) mark += u'-' + hashText(*replacing);
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        version->m_temporaryName = stem + QLatin1String(temporaryInfix) + randomPart() + mark;
        fd = openAt(folder, version->m_temporaryName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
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
    struct stat old {};
    const bool replaces = statAt(folder, targetName, old) && S_ISREG(old.st_mode);
    if (const auto error = writeAll(fd, bytes)) {
        ::close(fd);
        return fail(*error);
    }
    // A replaced file keeps its user attributes (a sync client keeps its ids
    // there) and its permissions; a new one is the user's alone.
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

std::optional<quint64> takeUnsettledMark(const Folder& folder, const QString& name) {
    const int fd = openAt(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<quint64> replaced;
    struct stat info {};
    char value[128] = {};
    const ssize_t length = ::fgetxattr(fd, temporaryMark, value, sizeof value);
    // Its own mark, and no save holds it: the save that made it died.
    if (length > 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        const QByteArray text(value, length);
        if (namedBy(text) == markNaming(info)) {
            const qsizetype at = text.indexOf(replacesWord);
            bool ok = false;
            const quint64 hash = at < 0 ? 0 : text.mid(at + replacesWord.size()).toULongLong(&ok);
            if (ok) replaced = hash;
            // In place for good now: the mark says nothing more.
            ::fremovexattr(fd, temporaryMark);
        }
    }
    ::close(fd);
    return replaced;
}

// MARK: Deletes

std::optional<QString> moveToHiddenName(const Folder& folder, const QString& name, QString& problem) {
    const QString stem = u'.' + name + QLatin1String(deleteInfix);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString aside = stem + randomPart();
        if (renameAt(folder, name, aside, RENAME_NOREPLACE)) return aside;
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

bool putBackUnlessOccupied(const Folder& folder, const QString& from, const QString& name) {
    if (renameAt(folder, from, name, RENAME_NOREPLACE)) return true;
    if (!noSuchRename(errno)) return false;
    return !occupied(folder, name) && renameAt(folder, from, name);
}

// MARK: Whole writes

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes, Stamp* written) {
    // The folder as it is now, held for the whole write.
    const QFileInfo info(path);
    const Folder folder = Folder::open(info.path());
    QString problem;
    const auto version = NewVersion::write(folder, info.fileName(), bytes, problem);
    if (!version) return problem;
    if (version->placeOver() != NewVersion::Placing::placed) return version->problem();
    if (written) *written = version->stamp();
    return std::nullopt;
}

std::optional<QString> finishAtomicWrite(int fd, const QByteArray& temporary, const QByteArray& target,
                                         const QByteArray& bytes) {
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return std::optional<QString>(errorText(error));
    };
    if (const auto error = writeAll(fd, bytes)) return fail(*error);
    // A full disk may only show when the data reaches it.
    if (::fsync(fd) != 0) return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return errorText(error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return errorText(error);
    }
    return std::nullopt;
}

// MARK: The start-up sweep

QStringList removeStaleTemporaryFilesOfLinks(const Folder& folder,
                                             const std::function<bool(QStringView)>& isSavedName,
                                             const LeftoverJudge& unmarked) {
    // A save through a link writes its temporary file beside the file the
    // link names, so a save cut short leaves it in that file's folder.
    struct Linked {
        QString target; // the file's name in its own folder
        QString ours;   // the link's name in ours
    };
    struct TargetFolder {
        Folder held;
        QHash<QString, Linked> byStem; // temporary stem -> names
    };
    QHash<QString, TargetFolder> linksByFolder; // target folder's path
    for (const QString& name : entries(folder)) {
        if (!isSavedName(name)) continue;
        struct stat info {};
        if (!lstatAt(folder, name, info) || !S_ISLNK(info.st_mode)) continue;
        // A dangling link is never saved through: nothing of it to look for.
        QString ignored;
        const auto target = linkTarget(folder, name, ignored);
        if (!target) continue;
        TargetFolder& at = linksByFolder[target->first.path()];
        if (!at.held.isOpen()) at.held = target->first;
        // Its temporary files start with the stem the save gave them, which
        // is the whole name unless that is too long to take the suffix (as
        // long as a marked name or an earlier unmarked one).
        const QByteArray targetName = native(target->second);
        for (const bool marked : {true, false})
            at.byStem.insert(QFile::decodeName(temporaryStem(targetName, marked)), {target->second, name});
    }
    QStringList removed;
    for (auto it = linksByFolder.cbegin(); it != linksByFolder.cend(); ++it) {
        const TargetFolder& at = it.value();
        // Not our folder: what a save of ours provably left there goes, and
        // another file only when the judge, reading it, says so.
        removed += removeTemporaryFiles(
            at.held, [&at](QStringView stem) { return at.byStem.contains(stem.toString()); },
            [&](const QString& name, const TemporaryName& parts) {
                switch (markOf(at.held, name, false)) {
                case SaveMark::own:
                    return true;
                case SaveMark::foreign:
                    return false;
                case SaveMark::none:
                    break;
                }
                const Linked linked = at.byStem.value(parts.stem);
                return unmarked && unmarked(at.held, name, parts.mark, linked.target, linked.ours);
            });
    }
    return removed;
}

QStringList removeStaleTemporaryFiles(const Folder& folder,
                                      const std::function<bool(QStringView)>& isSavedName,
                                      const LeftoverJudge& unmarked,
                                      const InterruptedDelete& interruptedDelete) {
    // The names are ours by the folder's layout, but not every save in it is
    // this instance's: another data folder may link a file here and save
    // through that link now. Its temporary file is locked; a copy of one
    // carrying an earlier save's attribute mark is the user's.
    const auto mayRemove = [&](const QString& name, const TemporaryName& parts) {
        struct stat info {};
        if (!lstatAt(folder, name, info)) return false;
        if (S_ISLNK(info.st_mode)) return true;
        switch (markOf(folder, name, true)) {
        case SaveMark::own:
            return true;
        case SaveMark::foreign:
            return false;
        case SaveMark::none:
            break;
        }
        return !unmarked || unmarked(folder, name, parts.mark, parts.stem, parts.stem);
    };
    if (!interruptedDelete) return removeTemporaryFiles(folder, isSavedName, mayRemove);
    return removeTemporaryFiles(folder, isSavedName, mayRemove, [&](const QString& name) {
        if (const auto saved = interruptedDeleteOf(name, isSavedName))
            interruptedDelete(folder, name, *saved, *saved);
    });
}

namespace {

QStringList
removeTemporaryFiles(const Folder& folder, const std::function<bool(QStringView)>& isSavedName,
                     const std::function<bool(const QString& name, const TemporaryName& parts)>& mayRemove,
                     const std::function<void(const QString&)>& otherName) {
    // "<saved name>.tessik-save-XXXXXX[-<mark>]": what an interrupted atomic
    // save of ours leaves (the saved name's temporaryStem, the whole name in
    // a folder of ours, where every name is short).
    QStringList removed;
    for (const QString& name : entries(folder)) {
        const auto parts = parseTemporaryName(name);
        if (!parts || !isSavedName(parts->stem)) {
            if (otherName) otherName(name);
            continue;
        }
        if (!mayRemove(name, *parts)) continue;
        if (remove(folder, name)) removed << folder.pathOf(name);
    }
    return removed;
}

} // namespace

} // namespace tessik::DataFile
