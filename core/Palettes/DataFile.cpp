#include "Palettes/DataFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

bool lstatPath(const QString& path, struct stat& info) {
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// The value of temporaryMark on the file `info` describes.
QByteArray markNaming(const struct stat& info) {
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

const QByteArray replacesWord(" replaces ");

// Locks the new temporary file `fd` and marks it as a save of ours (see
// temporaryMark), with the hash of the version it is to replace when the
// save knows it. The lock lives as long as the descriptor returned, a
// second one on the same open file, which the caller closes after the
// rename: closing `fd` itself must not free the file for a sweep before it
// has its name. -1 when the file could not be locked and so is not marked
// (a file system without locks or attributes): the sweep then leaves it.
int markAsSaveUnderWay(int fd, std::optional<quint64> replacing) {
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
    const int holder = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (holder < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        QByteArray mark = markNaming(info);
        if (replacing) mark += replacesWord + QByteArray::number(*replacing);
        ::fsetxattr(fd, temporaryMark, mark.constData(), size_t(mark.size()), 0);
    }
    return holder;
}

// The file a mark names: its text up to what it says it replaces.
QByteArray namedBy(const QByteArray& mark) {
    const qsizetype at = mark.indexOf(replacesWord);
    return at < 0 ? mark : mark.left(at);
}

// Who a temporary file's mark says made it. `own`: a save of ours that died
// before its version went in (marked as itself, or by an earlier version
// with "1" where the folder is ours, and locked by nobody). `none`: no mark
// and no lock, so no save of ours under way made it: another version a
// rename swapped out at a kill, a save on a file system without attributes,
// or a file of the user's; what it holds decides. `foreign`: a save under
// way holds it, it is a copy carrying another file's mark, or it is no
// regular file. Opened without following a link and without blocking.
enum class SaveMark { own, none, foreign };

SaveMark markOf(const QString& path, bool ourFolder) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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
// `mayRemove` hears each temporary file with the saved name it belongs to.
QStringList removeTemporaryFiles(const QString& folder, const std::function<bool(QStringView)>& isSavedName,
                                 const std::function<bool(const QString&, const QString&)>& mayRemove,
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

Stamp Stamp::of(const struct stat& info) {
    return Stamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                 qint64(info.st_mtim.tv_sec) * 1'000'000'000 + qint64(info.st_mtim.tv_nsec),
                 qint64(info.st_ctim.tv_sec) * 1'000'000'000 + qint64(info.st_ctim.tv_nsec)};
}

std::optional<Stamp> stampOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return Stamp::of(info);
}

bool occupied(const QString& path) {
    struct stat info {};
    return lstatPath(path, info);
}

bool isDanglingLink(const QString& path) {
    struct stat info {};
    if (!lstatPath(path, info) || !S_ISLNK(info.st_mode)) return false;
    return ::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT;
}

ReadResult read(const QString& path, qint64 limit) {
    ReadResult result;
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // A dangling link is something at the path, not nothing.
        result.missing = error == ENOENT && !occupied(path);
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

QByteArray temporaryStem(const QByteArray& fileName) {
    const qsizetype room = nameMostBytes - qsizetype(sizeof temporaryInfix - 1) - 6;
    if (fileName.size() <= room) return fileName;
    // Never inside a character: a continuation byte (10xxxxxx) starts none.
    qsizetype end = room;
    while (end > 0 && (quint8(fileName[end]) & 0xC0) == 0x80)
        --end;
    return fileName.first(end);
}

QByteArray temporaryTemplate(const QByteArray& target) {
    const qsizetype folderEnd = target.lastIndexOf('/') + 1;
    return target.first(folderEnd) + temporaryStem(target.sliced(folderEnd)) + temporaryInfix + "XXXXXX";
}

QString asidePath(const QString& path) {
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; occupied(aside); ++n)
        aside = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return aside;
}

std::optional<QString> moveAside(const QString& path) {
    const QString aside = asidePath(path);
    // rename(2) moves a link itself, never what it points to.
    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(aside).constData()) != 0)
        return std::nullopt;
    return aside;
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

} // namespace

namespace {

// Copies the "user." attributes of the file at `from` to `fd`, our mark
// aside. What cannot be copied (a file system without attributes, a value
// too large) is left out: the save itself matters more.
void copyUserAttributes(const QString& from, int fd) {
    const int source =
        ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

} // namespace

std::unique_ptr<NewVersion> NewVersion::write(const QString& path, const QByteArray& bytes, QString& problem,
                                              std::optional<quint64> replacing) {
    // The file a link names is the one replaced, as an editor would; the link stays.
    QString target = path;
    struct stat linkInfo {};
    if (lstatPath(path, linkInfo) && S_ISLNK(linkInfo.st_mode)) {
        const QString resolved = QFileInfo(path).canonicalFilePath();
        if (resolved.isEmpty()) {
            // The target is gone (a synced folder not there yet, a removed
            // file) or cannot be reached. Saving over the link itself would
            // put a plain file in its place, and the two copies would never
            // meet again: the save fails instead and the link stays.
            struct stat info {};
            const int error = ::stat(QFile::encodeName(path).constData(), &info) == 0 ? ENOENT : errno;
            problem = path + QStringLiteral(" links to ") + QFileInfo(path).symLinkTarget() +
                      QStringLiteral(", which ") +
                      (error == ENOENT ? QStringLiteral("is missing")
                                       : QStringLiteral("cannot be reached (") + errorText(error) + u')');
            return nullptr;
        }
        // Renaming over anything but a regular file would replace it: a
        // device node (run as root, a system device), a FIFO, a socket.
        struct stat info {};
        if (::stat(QFile::encodeName(resolved).constData(), &info) == 0) {
            if (S_ISDIR(info.st_mode)) {
                problem = errorText(EISDIR);
                return nullptr;
            }
            if (!S_ISREG(info.st_mode)) {
                problem = path + QStringLiteral(" links to ") + resolved +
                          QStringLiteral(", which is not a regular file");
                return nullptr;
            }
        }
        target = resolved;
    }
    QByteArray temporary = temporaryTemplate(QFile::encodeName(target));
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = errorText(errno);
        return nullptr;
    }
    std::unique_ptr<NewVersion> version(new NewVersion);
    version->m_target = target;
    version->m_temporary = QFile::decodeName(temporary);
    // Kept open past the rename: the lock holds the file from the sweep, and
    // the stamp of the file in place is read from it.
    version->m_keeper = markAsSaveUnderWay(fd, replacing);
    const bool marked = version->m_keeper >= 0;
    if (!marked) version->m_keeper = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    const auto fail = [&](int error) {
        problem = errorText(error);
        return nullptr; // the destructor removes the temporary file
    };
    struct stat old {};
    const bool replaces = ::stat(QFile::encodeName(target).constData(), &old) == 0 && S_ISREG(old.st_mode);
    if (const auto error = writeAll(fd, bytes)) {
        ::close(fd);
        return fail(*error);
    }
    // A replaced file keeps its user attributes (a sync client keeps its ids
    // there) and its permissions; a new one is the user's alone.
    if (replaces) copyUserAttributes(target, fd);
    // The mark stays until the version is in place (settle()), so a kill
    // before then leaves a file the sweep knows as a save of ours, and one
    // after leaves, under the temporary name, only what the rename swapped
    // out. A mode without the owner's write bit would leave no right to
    // take it off then: there it goes now.
    version->m_marked = marked;
    if (marked && replaces && !(old.st_mode & S_IWUSR)) {
        ::fremovexattr(fd, temporaryMark);
        version->m_marked = false;
    }
    if (replaces) ::fchmod(fd, old.st_mode & 07777);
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
    // What is at the temporary path now: this version when it never went in
    // place (or was swapped back out), which goes; another version that a
    // rename swapped out and nobody took back, which is kept.
    const QByteArray native = QFile::encodeName(m_temporary);
    struct stat here {
    }, mine{};
    if (::lstat(native.constData(), &here) == 0) {
        // Without a descriptor (none was left to take) this version is told
        // by where it stands: at the temporary path unless swapped out.
        const bool isMine =
            m_keeper >= 0 ? ::fstat(m_keeper, &mine) == 0 && sameFile(here, mine) : !m_displacedHere;
        if (isMine)
            ::unlink(native.constData());
        else
            ::rename(native.constData(), QFile::encodeName(asidePath(m_target)).constData());
    }
    if (m_keeper >= 0) ::close(m_keeper);
    if (m_displacedKeeper >= 0) ::close(m_displacedKeeper);
}

NewVersion::Placing NewVersion::failedWith(int error) {
    if (noSuchRename(error)) return Placing::unsupported;
    m_problem = errorText(error);
    return Placing::failed;
}

void NewVersion::settle() {
    if (m_marked && m_keeper >= 0) ::fremovexattr(m_keeper, temporaryMark);
    m_marked = false;
}

NewVersion::Placing NewVersion::exchange() {
    // What is swapped out stands under the temporary name, unmarked, until
    // it goes back or is dropped: locked meanwhile, so that no sweep of
    // another instance (linking the same file) takes it for a leftover.
    if (m_displacedKeeper < 0)
        m_displacedKeeper = ::open(QFile::encodeName(m_target).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (m_displacedKeeper >= 0) ::flock(m_displacedKeeper, LOCK_EX | LOCK_NB);
    if (::renameat2(AT_FDCWD, QFile::encodeName(m_temporary).constData(), AT_FDCWD,
                    QFile::encodeName(m_target).constData(), RENAME_EXCHANGE) == 0) {
        m_displacedHere = true;
        return Placing::displaced;
    }
    const int error = errno;
    // Nothing at the target any more: removed between the look and the rename.
    if (error == ENOENT && !occupied(m_target)) return Placing::occupied;
    return failedWith(error);
}

NewVersion::Placing NewVersion::placeIfAbsent() {
    if (::renameat2(AT_FDCWD, QFile::encodeName(m_temporary).constData(), AT_FDCWD,
                    QFile::encodeName(m_target).constData(), RENAME_NOREPLACE) == 0)
        return Placing::placed;
    const int error = errno;
    if (error == EEXIST) return Placing::occupied;
    return failedWith(error);
}

NewVersion::Placing NewVersion::placeOver() {
    if (::rename(QFile::encodeName(m_temporary).constData(), QFile::encodeName(m_target).constData()) == 0)
        return Placing::placed;
    m_problem = errorText(errno);
    return Placing::failed;
}

bool NewVersion::swapBack() {
    if (::renameat2(AT_FDCWD, QFile::encodeName(m_temporary).constData(), AT_FDCWD,
                    QFile::encodeName(m_target).constData(), RENAME_EXCHANGE) != 0) {
        m_problem = errorText(errno);
        return false;
    }
    // What came out of the target is removed when it is this version, and
    // kept aside when another version landed there meanwhile.
    m_displacedHere = false;
    return true;
}

void NewVersion::dropDisplaced() {
    if (m_displacedHere) ::unlink(QFile::encodeName(m_temporary).constData());
    m_displacedHere = false;
}

Stamp NewVersion::stamp() const {
    struct stat info {};
    return m_keeper >= 0 && ::fstat(m_keeper, &info) == 0 ? Stamp::of(info) : Stamp{};
}

std::optional<quint64> takeUnsettledMark(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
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

std::optional<QString> moveToHiddenName(const QString& path, QString& problem) {
    const QFileInfo info(path);
    const QString stem = info.path() + QStringLiteral("/.") + info.fileName() + QLatin1String(deleteInfix);
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString aside = stem;
        for (int i = 0; i < 6; ++i)
            aside += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))]);
        const QByteArray from = QFile::encodeName(path), to = QFile::encodeName(aside);
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
            return aside;
        int error = errno;
        if (noSuchRename(error)) {
            // No such rename here: the name is random and was free a moment ago.
            if (!occupied(aside)) {
                if (::rename(from.constData(), to.constData()) == 0) return aside;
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

bool putBackUnlessOccupied(const QString& from, const QString& path) {
    const QByteArray source = QFile::encodeName(from), target = QFile::encodeName(path);
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    const int error = errno;
    if (!noSuchRename(error)) return false;
    return !occupied(path) && ::rename(source.constData(), target.constData()) == 0;
}

std::optional<QString> writeAtomically(const QString& path, const QByteArray& bytes, Stamp* written) {
    QString problem;
    const auto version = NewVersion::write(path, bytes, problem);
    if (!version) return problem;
    if (version->placeOver() != NewVersion::Placing::placed) return version->problem();
    version->settle();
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

QStringList removeStaleTemporaryFilesOfLinks(const QString& folder,
                                             const std::function<bool(QStringView)>& isSavedName,
                                             const LeftoverJudge& unmarked) {
    // A save through a link writes its temporary file beside the file the
    // link names, so a save cut short leaves it in that file's folder.
    struct Linked {
        QString target; // the file's name in its own folder
        QString ours;   // the link's name in ours
    };
    QHash<QString, QHash<QString, Linked>> linksByFolder; // target folder -> temporary stem -> names
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        if (!isSavedName(name)) continue;
        const QString path = dir.filePath(name);
        struct stat info {};
        if (!lstatPath(path, info) || !S_ISLNK(info.st_mode)) continue;
        // A dangling link is never saved through: nothing of it to look for.
        const QFileInfo target(QFileInfo(path).canonicalFilePath());
        if (target.filePath().isEmpty()) continue;
        // Its temporary files start with the stem the save gave them, which
        // is the whole name unless that is too long to take the suffix.
        const QString stem = QFile::decodeName(temporaryStem(QFile::encodeName(target.fileName())));
        linksByFolder[target.path()].insert(stem, {target.fileName(), name});
    }
    QStringList removed;
    for (auto it = linksByFolder.cbegin(); it != linksByFolder.cend(); ++it) {
        const QHash<QString, Linked>& names = it.value();
        const QDir targetFolder(it.key());
        // Not our folder: what a save of ours provably left there goes, and
        // an unmarked file only when the judge, reading it, says so.
        removed += removeTemporaryFiles(
            it.key(), [&names](QStringView name) { return names.contains(name.toString()); },
            [&](const QString& path, const QString& savedName) {
                switch (markOf(path, false)) {
                case SaveMark::own:
                    return true;
                case SaveMark::foreign:
                    return false;
                case SaveMark::none:
                    break;
                }
                const Linked linked = names.value(savedName);
                return unmarked && unmarked(path, targetFolder.filePath(linked.target), linked.ours);
            });
    }
    return removed;
}

QStringList removeStaleTemporaryFiles(const QString& folder,
                                      const std::function<bool(QStringView)>& isSavedName,
                                      const LeftoverJudge& unmarked,
                                      const InterruptedDelete& interruptedDelete) {
    // The names are ours by the folder's layout, but not every save in it is
    // this instance's: another data folder may link a file here and save
    // through that link now. Its temporary file is locked; a marked copy of
    // one is the user's.
    const QDir dir(folder);
    const auto mayRemove = [&](const QString& path, const QString& savedName) {
        struct stat info {};
        if (!lstatPath(path, info)) return false;
        if (S_ISLNK(info.st_mode)) return true;
        switch (markOf(path, true)) {
        case SaveMark::own:
            return true;
        case SaveMark::foreign:
            return false;
        case SaveMark::none:
            break;
        }
        return !unmarked || unmarked(path, dir.filePath(savedName), savedName);
    };
    if (!interruptedDelete) return removeTemporaryFiles(folder, isSavedName, mayRemove);
    return removeTemporaryFiles(folder, isSavedName, mayRemove, [&](const QString& name) {
        if (const auto saved = interruptedDeleteOf(name, isSavedName))
            interruptedDelete(dir.filePath(name), dir.filePath(*saved), *saved);
    });
}

namespace {

QStringList removeTemporaryFiles(const QString& folder, const std::function<bool(QStringView)>& isSavedName,
                                 const std::function<bool(const QString&, const QString&)>& mayRemove,
                                 const std::function<void(const QString&)>& otherName) {
    // "<saved name>.tessik-save-XXXXXX": what an interrupted atomic save of
    // ours leaves (the saved name's temporaryStem, the whole name in a
    // folder of ours, where every name is short).
    const QLatin1String infix(temporaryInfix);
    const auto isTemporary = [&](QStringView name) {
        constexpr qsizetype random = 6;
        const qsizetype suffix = infix.size() + random;
        if (name.size() <= suffix || name.sliced(name.size() - suffix, infix.size()) != infix) return false;
        for (const QChar c : name.last(random))
            if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
                return false;
        return isSavedName(name.first(name.size() - suffix));
    };
    QStringList removed;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::System | QDir::Hidden, QDir::Name)) {
        if (!isTemporary(name)) {
            if (otherName) otherName(name);
            continue;
        }
        const QString path = dir.filePath(name);
        if (!mayRemove(path, name.first(name.size() - infix.size() - 6))) continue;
        if (::unlink(QFile::encodeName(path).constData()) == 0) removed << path;
    }
    return removed;
}

} // namespace

} // namespace tessik::DataFile
