#include "State/KeptEditsOwner.h"
#include "State/RecoveryFileKeys.h"

#include "Palettes/JSONCoding.h"
#include "Palettes/LibraryIdentity.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QSysInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace tessik {

namespace {
using namespace RecoveryFileKeys;
const QLatin1String palettesPrefix("palettes/");

std::optional<FolderMark> markOf(int at, const char* path, int flags) {
    struct statx info {};
    if (::statx(at, path, flags, STATX_TYPE | STATX_INO | STATX_BTIME, &info) != 0 || !S_ISDIR(info.stx_mode))
        return std::nullopt;
    FolderMark mark{quint64(makedev(info.stx_dev_major, info.stx_dev_minor)), quint64(info.stx_ino), 0};
    if (info.stx_mask & STATX_BTIME)
        mark.bornNs = qint64(info.stx_btime.tv_sec) * 1'000'000'000 + qint64(info.stx_btime.tv_nsec);
    return mark;
}

// The id a small JSON file of the id file's shape holds.
std::optional<QUuid> idIn(const QString& path) {
    const DataFile::ReadResult read = DataFile::read(path, 4096);
    const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
    if (!json || !json->isObject()) return std::nullopt;
    return JSONCoding::readUUID(json->toObject().value(QLatin1String("id")));
}

// Ids in the folder's other "library-id….json" files: the conflict copies a
// sync client makes ("library-id (conflict).json" and the like).
QList<QUuid> conflictCopyIDs(const QString& folder) {
    QList<QUuid> ids;
    const QString stem = QFileInfo(LibraryIdentity::fileName).completeBaseName();
    // Matched by hand: a name filter would compile a regular expression at every launch.
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name == LibraryIdentity::fileName || !name.startsWith(stem) || !name.endsWith(u".json")) continue;
        if (const auto id = idIn(folder + u'/' + name)) ids << *id;
    }
    return ids;
}

// The folder holds one of the files the library had.
bool holdsFileOf(const QString& folder, const KeptEditsOwner& owner) {
    for (const QString& name : owner.files)
        if (name.startsWith(palettesPrefix) && !name.contains(QLatin1String("..")) &&
            DataFile::occupied(folder + u'/' + name))
            return true;
    return false;
}
} // namespace

bool FolderMark::sameAs(const FolderMark& other) const {
    return device == other.device && inode == other.inode &&
           (bornNs == 0 || other.bornNs == 0 || bornNs == other.bornNs);
}

QJsonObject FolderMark::toJSON() const {
    // 64-bit values as decimal text, which JSON numbers (doubles) would round.
    return QJsonObject{{QStringLiteral("device"), QString::number(device)},
                       {QStringLiteral("inode"), QString::number(inode)},
                       {QStringLiteral("bornNs"), QString::number(bornNs)}};
}

std::optional<FolderMark> FolderMark::fromJSON(const QJsonValue& value) {
    const QJsonObject object = value.toObject();
    bool device = false, inode = false, born = false;
    FolderMark mark{object.value(QStringLiteral("device")).toString().toULongLong(&device),
                    object.value(QStringLiteral("inode")).toString().toULongLong(&inode),
                    object.value(QStringLiteral("bornNs")).toString().toLongLong(&born)};
    if (!device || !inode || !born) return std::nullopt;
    return mark;
}

std::optional<FolderMark> FolderMark::at(const QString& path) {
    return markOf(AT_FDCWD, QFile::encodeName(path).constData(), 0);
}

std::optional<FolderMark> FolderMark::of(const DataFile::Folder& folder) {
    if (!folder.isOpen() || folder.fd() < 0 || folder.fd() == AT_FDCWD) return std::nullopt;
    return markOf(folder.fd(), "", AT_EMPTY_PATH);
}

QString KeptEditsOwner::thisMachine() {
    return QString::fromLatin1(QSysInfo::machineUniqueId());
}

KeptEditsOwner KeptEditsOwner::from(const QJsonObject& recovery) {
    KeptEditsOwner owner;
    owner.recordsOwner = recovery.contains(libraryKey) || recovery.contains(libraryIDKey);
    owner.id = JSONCoding::readUUID(recovery.value(libraryIDKey));
    owner.library = recovery.value(libraryKey).toString();
    owner.movedTo = recovery.value(movedToKey).toString();
    owner.machine = recovery.value(machineKey).toString();
    owner.folder = FolderMark::fromJSON(recovery.value(folderKey));
    for (const QJsonValue& name : recovery.value(filesKey).toArray())
        owner.files << name.toString();
    // Files of earlier versions name no palette files but the ones edited.
    const QJsonObject seen = recovery.value(seenKey).toObject();
    for (auto it = seen.constBegin(); it != seen.constEnd(); ++it)
        if (it.value().isObject()) owner.files << it.key();
    return owner;
}

bool KeptEditsOwner::names(const QString& path, const std::optional<FolderMark>& mark) const {
    if (path == library) return true;
    if (!movedTo.isEmpty() && (movedTo == path || movedTo == QFileInfo(path).canonicalFilePath()))
        return true;
    return folder && mark && folder->sameAs(*mark);
}

LibraryAtLaunch LibraryAtLaunch::judge(const QString& fallbackFolder, const QString& dataFolder) {
    const QString path = QFileInfo(dataFolder).absoluteFilePath();
    QString problem;
    const std::optional<QUuid> here = LibraryIdentity::read(dataFolder, &problem);
    const std::optional<FolderMark> mark = FolderMark::at(dataFolder);
    // Looked for only once a recovery file asks: a launch without one lists nothing.
    std::optional<QList<QUuid>> conflicted;
    const auto inConflictCopy = [&](const QUuid& id) {
        if (!conflicted) conflicted = mark ? conflictCopyIDs(dataFolder) : QList<QUuid>();
        return conflicted->contains(id);
    };
    const QString machine = KeptEditsOwner::thisMachine();

    struct Kept {
        QString file;
        KeptEditsOwner owner;
        QDateTime modified;
    };
    QList<Kept> all;
    QList<Kept> mine;             // made for this folder
    bool heldElsewhere = false;   // the id it holds names another folder's edits
    std::optional<Kept> awayFrom; // made for this path, and this folder is not that library
    const QDir fallback(fallbackFolder);
    for (const QString& name : fallback.entryList(QDir::Files)) {
        if (!name.startsWith(QLatin1String("recovery-")) || !name.endsWith(QLatin1String(".json"))) continue;
        const QString file = fallback.filePath(name);
        const DataFile::ReadResult read = DataFile::read(file);
        const auto json = read.bytes ? JSONCoding::decode(*read.bytes) : std::nullopt;
        if (!json || !json->isObject()) continue;
        Kept kept{file, KeptEditsOwner::from(json->toObject().value(recoveryKey).toObject()),
                  QFileInfo(file).lastModified()};
        // Without an id a file is found by the digest of its path (LibraryRecovery).
        if (!kept.owner.id || kept.owner.machine != machine) continue;
        all << kept;
        const bool namesHere = kept.owner.names(path, mark);
        if (here == kept.owner.id) {
            if (namesHere)
                mine << kept;
            else
                heldElsewhere = true;
            continue;
        }
        // Another id, or none that reads: the library still, where the
        // folder shows it is.
        const bool sameFolder = mark && kept.owner.folder && kept.owner.folder->sameAs(*mark);
        const bool recognised =
            namesHere && (inConflictCopy(*kept.owner.id) ||
                          (!here && mark && (sameFolder || holdsFileOf(path, kept.owner))));
        if (recognised)
            mine << kept;
        else if (kept.owner.library == path && (!awayFrom || kept.modified > awayFrom->modified))
            awayFrom = kept;
    }

    LibraryAtLaunch found;
    for (const Kept& kept : std::as_const(mine)) {
        found.keptHere << kept.file;
        if (kept.owner.id != here && !found.formerIDs.contains(*kept.owner.id))
            found.formerIDs << *kept.owner.id;
    }
    if (!mine.isEmpty() && !here) {
        // The newest file's library is the one written back, unless another
        // folder's edits name it too: then the folder gets an id of its own.
        const Kept* newest = &mine.constFirst();
        for (const Kept& kept : std::as_const(mine))
            if (kept.modified > newest->modified) newest = &kept;
        found.kind = Kind::idBack;
        found.id = newest->owner.id;
        for (const Kept& kept : std::as_const(all))
            if (kept.owner.id == found.id && !kept.owner.names(path, mark)) found.id = QUuid::createUuid();
        found.detail = problem.isEmpty() ? QStringLiteral("no library id") : problem;
        return found;
    }
    if (heldElsewhere) {
        found.kind = Kind::ownLibrary;
        found.id = here;
        found.formerIDs << *here;
        for (const Kept& kept : std::as_const(all))
            if (kept.owner.id == here && !kept.owner.names(path, mark)) found.detail = kept.owner.library;
        return found;
    }
    if (!mine.isEmpty() || !awayFrom) return found;
    found.kind = Kind::away;
    found.id = awayFrom->owner.id;
    found.keptIn = awayFrom->file;
    found.keptHere << awayFrom->file;
    found.lastPlace = awayFrom->owner.movedTo;
    found.lastPlaceHoldsIt =
        !found.lastPlace.isEmpty() && LibraryIdentity::read(found.lastPlace) == awayFrom->owner.id;
    found.stranger = !mark               ? Stranger::noFolder
                     : here              ? Stranger::anotherLibrary
                     : problem.isEmpty() ? Stranger::noID
                                         : Stranger::unreadableID;
    found.detail = problem;
    return found;
}

} // namespace tessik
