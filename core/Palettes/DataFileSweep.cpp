#include "Palettes/DataFile.h"
#include "Palettes/DataFileParts.h"

#include <QFile>
#include <QHash>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// The start-up sweep's scan: which leftovers of stopped saves and deletes
// a folder holds, and which of them may go.

namespace tessik::DataFile {

using namespace detail;

namespace {

// The value of temporaryMark on the file `info` describes.
QByteArray markNaming(const struct stat& info) {
    return QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
}

const QByteArray replacesWord(" replaces ");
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

// What a leftover's save mark says of it: ours to remove, another's to
// keep, or nothing, and the folder's own judge decides.
std::optional<bool> removableByMark(const Folder& folder, const QString& name, bool inOwnFolder) {
    switch (markOf(folder, name, inOwnFolder)) {
    case SaveMark::own:
        return true;
    case SaveMark::foreign:
        return false;
    case SaveMark::none:
        break;
    }
    return std::nullopt;
}

} // namespace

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
                if (const auto byMark = removableByMark(at.held, name, false)) return *byMark;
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
        if (const auto byMark = removableByMark(folder, name, true)) return *byMark;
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
