#include "Palettes/FileStore.h"

#include "Palettes/DataFile.h"
#include "Palettes/FileStoreParts.h"
#include "Palettes/JSONCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {

using namespace fileStore;

bool fileStore::isReadableFormatList(const QJsonValue& value) {
    if (!value.isArray()) return false;
    const QJsonArray array = value.toArray();
    return std::all_of(array.begin(), array.end(),
                       [](const QJsonValue& element) { return ColorFormat::fromJSON(element).has_value(); });
}

QString fileStore::because(const QString& problem) {
    return problem.isEmpty() ? QString() : QStringLiteral(" (") + problem + u')';
}

FileStore::FileStore(QString baseURL, Diagnostics diagnostics, std::optional<QUuid> library)
    : m_baseURL(std::move(baseURL)), m_diagnostics(std::move(diagnostics)),
      m_maximumFileSize(DataFile::maximumSize) {
    // A folder that is not the library asked for is not ours to set up. Its
    // id is read in the folder opened, so the folder judged is the one held.
    if (library) {
        DataFile::Folder opened = DataFile::Folder::open(m_baseURL);
        if (LibraryIdentity::read(opened) == library) m_folder = std::move(opened);
        m_libraryID = library;
    } else {
        if (!QDir().mkpath(m_baseURL)) report(QStringLiteral("Could not create the folder ") + m_baseURL);
        m_folder = DataFile::Folder::open(m_baseURL);
        m_libraryID = LibraryIdentity::read(m_folder);
    }
    // Each folder is attempted even when an earlier one failed; saves into a
    // missing folder fail later and say so. The folders inside are made in
    // the folder held, not at their paths: a folder put at the data folder's
    // path meanwhile gets none of them.
    if (m_folder.isOpen() || !library)
        for (const QString& name : {QStringLiteral("palettes"), QStringLiteral("tokens")})
            if (!DataFile::makeFolder(m_folder, name))
                report(QStringLiteral("Could not create the folder ") + m_folder.pathOf(name));
}

QString FileStore::defaultBaseURL(const QString& bundleID) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QLatin1Char('/') +
           bundleID;
}

QString FileStore::palettesFolder() const {
    return m_baseURL + QStringLiteral("/palettes");
}
QString FileStore::tokensFolder() const {
    return m_baseURL + QStringLiteral("/tokens");
}
QString FileStore::historyPath() const {
    return m_baseURL + QStringLiteral("/history.json");
}
QString FileStore::formatsPath() const {
    return m_baseURL + QStringLiteral("/formats.json");
}

QString FileStore::palettePath(const QUuid& id) const {
    return palettesFolder() + QLatin1Char('/') + JSONCoding::uuidText(id) + jsonSuffix;
}

QString FileStore::tokenSetPath(const QUuid& id) const {
    return tokensFolder() + QLatin1Char('/') + JSONCoding::uuidText(id) + jsonSuffix;
}

void FileStore::report(const QString& message) const {
    if (m_diagnostics) m_diagnostics(message);
}

// MARK: Writing

namespace {

// Why the folder held is no longer the folder at the path it was opened at;
// nothing while it is.
std::optional<QString> movedAway(const DataFile::Folder& folder) {
    const auto held = folder.identity();
    if (!held) return std::nullopt;
    struct stat info {};
    if (::stat(QFile::encodeName(folder.path()).constData(), &info) == 0 &&
        std::pair{quint64(info.st_dev), quint64(info.st_ino)} == *held)
        return std::nullopt;
    return QStringLiteral("The folder ") + folder.path() +
           QStringLiteral(" was moved while the file was saved, or another folder took its place");
}

} // namespace

void FileStore::moveAsideIfUnreadable(const QString& path,
                                      const std::function<bool(const QJsonValue&)>& isReadable) const {
    // A folder is left for the save to fail on. A link whose target is
    // missing stays too: the target may come back (a synced folder), and the
    // save refuses to go through the link until it has.
    const At file = at(path);
    if (!DataFile::occupied(file.folder, file.name) || DataFile::isDanglingLink(file.folder, file.name))
        return;
    struct stat info {};
    const bool there = ::fstatat(file.folder.fd(), QFile::encodeName(file.name).constData(), &info, 0) == 0;
    if (there && S_ISDIR(info.st_mode)) return;
    if (!there || !S_ISREG(info.st_mode)) {
        // No file anyone writes in pieces: a FIFO, a device, a link loop.
        moveAsideUnread(path);
        return;
    }
    QString problem;
    const auto json = readJSON(path, &problem);
    // Not whole JSON: half of what another program writes in pieces, say.
    if (!json) refuseUnreadable(path, problem);
    // Whole, but no record of this file's kind: nothing of the program's is
    // lost, and what it holds is kept aside.
    if (!isReadable(*json)) moveAsideUnread(path);
}

void FileStore::moveAsideUnread(const QString& path) const {
    // The file could not be loaded, so the caller's data does not include it:
    // writing over it would lose whatever it holds.
    const At file = at(path);
    const auto aside = DataFile::moveAside(file.folder, file.name);
    if (!aside) {
        const QString message = QStringLiteral("Could not move the unreadable file ") + path +
                                QStringLiteral(" aside; it was not replaced");
        report(message);
        throw WriteError(message, QStringLiteral("An unreadable file could not be moved aside"));
    }
    report(QStringLiteral("Moved the unreadable file ") + path + QStringLiteral(" aside to ") + *aside);
}

void FileStore::refuseUnreadable(const QString& path, const QString& problem) const {
    const QString reason =
        path + QStringLiteral(" cannot be read (") + problem +
        QStringLiteral("), perhaps as another program is still writing it, so Tessik leaves "
                       "it as it is and reads it again before its next save (if the file is damaged, "
                       "move it elsewhere)");
    const QString message = QStringLiteral("Did not save ") + path + QStringLiteral(": ") + reason;
    report(message);
    throw WriteError(message, reason);
}

void FileStore::writeBytes(const QByteArray& bytes, const QString& path,
                           const std::function<bool(const QJsonValue&)>& keepsReadable) const {
    const std::lock_guard lock(m_writeMutex);
    writeBytesLocked(bytes, path, keepsReadable);
}

void FileStore::writeBytesLocked(const QByteArray& bytes, const QString& path,
                                 const std::function<bool(const QJsonValue&)>& keepsReadable) const {
    refuseIfFolderReplaced(path);
    if (!fitsInAFile(bytes)) {
        // Written, it would be skipped as unreadable at the next launch; the old file stays.
        const QString reason =
            QStringLiteral("Larger than the %1 bytes a data file may hold").arg(m_maximumFileSize);
        const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
        report(message);
        throw WriteError(message, reason);
    }
    if (keepsReadable) moveAsideIfUnreadable(path, keepsReadable);
    place(bytes, path, false);
}

bool FileStore::place(const QByteArray& bytes, const QString& path, bool checked) const {
    using Placing = DataFile::NewVersion::Placing;
    const auto fail = [&](const QString& problem) {
        const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + problem;
        report(message);
        throw WriteError(message, problem);
    };
    refuseIfFolderReplaced(path);
    QString problem;
    // A checked save knows what it is to replace, and its temporary file's
    // name says so: a kill between the exchange and the look at what came
    // out then leaves what the next start's sweep can tell from another's
    // version. The name also says what it holds itself, so a kill before the
    // rename leaves a file the sweep knows as the save's own.
    std::optional<quint64> replacing;
    if (checked)
        if (const auto seen = seenAt(path)) replacing = quint64(seen->hash);
    const size_t written = hashOf(bytes);
    // Every act of this save happens in this one folder, held open: a swap of
    // folders meanwhile leaves the save where it began.
    const At file = at(path);
    const auto version =
        DataFile::NewVersion::write(file.folder, file.name, bytes, problem, replacing, written);
    if (!version) fail(problem);
    const DataFile::Folder& folder = version->folder();
    const QString& target = version->targetName();
    Placing placing = Placing::unsupported;
    if (!checked) {
        if (m_seams.beforePlacing) m_seams.beforePlacing(version->target());
        placing = version->placeOver();
    } else {
        // The look before writing took time (the encoding, the write, the
        // flush): another version may have landed since. The rename itself
        // says what it replaced, and that is compared.
        const bool present = DataFile::occupied(folder, target);
        const bool isFile = present && DataFile::stampOf(folder, target).has_value();
        if (m_seams.beforePlacing) m_seams.beforePlacing(version->target());
        if (present && !isFile)
            // No file of ours (a folder): the rename says why, as it always did.
            placing = version->placeOver();
        else if (m_seams.withoutExchange)
            ; // as on a file system without renameat2's flags
        else if (!present)
            placing = version->placeIfAbsent();
        else
            placing = version->exchange();
        if (placing == Placing::displaced) {
            if (m_seams.afterExchange) m_seams.afterExchange();
            if (!holdsSeen(path, folder, version->temporaryName())) {
                // Another version: back in its place at once (a reader in that
                // moment may see ours; nothing of theirs is lost).
                if (!version->swapBack())
                    fail(QStringLiteral(
                             "it changed while it was saved, and the other version could not be put "
                             "back (") +
                         version->problem() + QStringLiteral("); it is kept beside it"));
                return false;
            }
            version->dropDisplaced();
            placing = Placing::placed;
        }
        if (placing == Placing::occupied) return false;
        if (placing == Placing::unsupported) {
            // No exchange on this file system: look again immediately before
            // the rename, which leaves the shortest window there is.
            if (present ? changedSinceSeen(path).has_value() : DataFile::occupied(folder, target))
                return false;
            placing = version->placeOver();
        }
    }
    if (placing != Placing::placed) fail(version->problem());
    // In place, in the folder the save began in. When that is no longer the
    // folder at its path (the data folder, or the folder a link leads to),
    // the library found there has not got this version: the save counts as
    // refused, its edit stays pending, and what the store has seen of the
    // file stays what that folder last held, for the next save to compare.
    std::optional<QString> away = isInDataFolder(path) ? folderReplaced() : std::nullopt;
    if (!away) away = movedAway(folder);
    if (away) {
        const QString message = QStringLiteral("Did not save ") + path + QStringLiteral(": ") + *away;
        report(message);
        throw WriteError(message, *away);
    }
    // Taken in place: the rename moved the status-change time.
    noteSeen(path, Seen{version->stamp(), written});
    return true;
}

bool FileStore::holdsSeen(const QString& path, const DataFile::Folder& folder, const QString& name) const {
    const std::optional<Seen> seen = seenAt(path);
    if (!seen) return false; // nothing seen there: anything found is someone else's
    // Every save of the library comes here, so the bytes are read into room
    // this thread keeps (fresh memory for each save cost a third of the
    // save's time); room for an unusually large file is given back.
    thread_local QByteArray scratch;
    struct stat info {};
    if (!readRegularFile(folder, name, m_maximumFileSize, scratch, info)) return false;
    // The rename that moved it here moved its status-change time, so its
    // stamp never equals the one seen: only the bytes can tell.
    const bool same = hashOf(scratch) == seen->hash;
    constexpr qsizetype keptRoom = 16 * 1024 * 1024;
    if (scratch.capacity() > keptRoom) scratch = QByteArray();
    return same;
}

void FileStore::saveChecked(const QString& path, quint64 takenInCount, const QString& what,
                            const OtherVersion& asThisRecord, const std::function<QByteArray()>& bytes,
                            const std::function<bool(const QJsonValue&)>& keepsReadable) const {
    // A version that lands while this one is written goes back in place;
    // the check then finds it and says what it is.
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        refuseIfFolderReplaced(path);
        checkBeforeSaving(path, takenInCount, what, asThisRecord);
        const QByteArray encoded = bytes();
        if (!fitsInAFile(encoded)) {
            const QString reason =
                QStringLiteral("Larger than the %1 bytes a data file may hold").arg(m_maximumFileSize);
            const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
            report(message);
            throw WriteError(message, reason);
        }
        if (keepsReadable) moveAsideIfUnreadable(path, keepsReadable);
        if (place(encoded, path, true)) return;
        if (attempt == attempts) {
            const QString reason = QStringLiteral("It kept changing while it was saved");
            const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
            report(message);
            throw WriteError(message, reason);
        }
    }
}

std::optional<QString> FileStore::writeOwnFile(const QString& path, const QByteArray& bytes) const {
    try {
        place(bytes, path, false);
    } catch (const WriteError& error) {
        return error.reason();
    }
    return std::nullopt;
}

bool FileStore::removeOwnFile(const QString& path) const {
    const At file = at(path);
    return DataFile::remove(file.folder, file.name) || errno == ENOENT;
}

bool FileStore::ownFileThere(const QString& path) const {
    const At file = at(path);
    return DataFile::occupied(file.folder, file.name);
}

DataFile::ReadResult FileStore::readOwnFile(const QString& path) const {
    const At file = at(path);
    return DataFile::read(file.folder, file.name, m_maximumFileSize);
}

std::optional<QString> FileStore::moveOwnFileAside(const QString& path) const {
    const At file = at(path);
    return DataFile::moveAside(file.folder, file.name);
}

void FileStore::write(const QJsonObject& record, const QString& path) const {
    writeBytes(encodeOrReport(*this, record, path), path);
}

void FileStore::write(const QJsonArray& records, const QString& path) const {
    writeBytes(encodeOrReport(*this, records, path), path);
}

void FileStore::save(const Palette& palette) const {
    write(palette.toJSON(), palettePath(palette.id));
}

void FileStore::save(const TokenSet& set) const {
    write(set.toJSON(), tokenSetPath(set.id));
}

void FileStore::save(const History& history) const {
    const QString path = historyPath();
    writeBytes(encodeOrReport(*this, history.toJSON(), path), path, isReadableHistory);
}

QJsonArray FileStore::customFormatRecords(const std::vector<ColorFormat>& formats,
                                          const std::optional<std::vector<ColorFormat>>& own) const {
    QJsonArray array;
    QSet<QString> saved;
    for (const ColorFormat& format : formats) {
        array.append(format.toJSON());
        saved.insert(format.id);
    }
    // The program's list holds only what it loaded and what the user made
    // since. The rest of the file is the user's, and goes back as it is,
    // where it was: a template over the limit that the launch left out (the
    // user is told it stays in the file), the same trimmed by hand meanwhile,
    // an entry added by hand.
    const auto stored = readJSONFile(formatsPath());
    if (!stored || !isReadableFormatList(*stored)) return array;
    const QJsonArray old = stored->toArray();
    QSet<QString> loadable;
    for (const QJsonValue& element : old) {
        const ColorFormat format = *ColorFormat::fromJSON(element);
        if (ColorFormat::templateFits(format.templateText)) loadable.insert(format.id);
    }
    for (qsizetype i = 0; i < old.size(); ++i) {
        const ColorFormat format = *ColorFormat::fromJSON(old[i]);
        bool kept;
        if (own)
            // What the program last read or wrote is its own, and its list
            // says what becomes of it; anything else was put there by hand
            // (an entry the list holds as it is needs no second copy).
            kept = std::find(own->cbegin(), own->cend(), format) == own->cend() &&
                   std::find(formats.cbegin(), formats.cend(), format) == formats.cend();
        else
            // The program saves the entry of this id that it loaded; one it
            // could not load stays beside it.
            kept = !saved.contains(format.id) ||
                   (!ColorFormat::templateFits(format.templateText) && loadable.contains(format.id));
        if (kept) array.insert(std::min(i, array.size()), old[i]);
    }
    return array;
}

void FileStore::saveCustomFormatsForTesting(const std::vector<ColorFormat>& formats,
                                            const std::optional<std::vector<ColorFormat>>& own) const {
    const QString path = formatsPath();
    // Read and written under one lock, so that no other save comes between.
    const std::lock_guard lock(m_writeMutex);
    const QJsonArray array = customFormatRecords(formats, own);
    writeBytesLocked(encodeOrReport(*this, array, path), path, isReadableFormatList);
}

std::vector<ColorFormat> FileStore::customFormatsAsSaved(const std::vector<ColorFormat>& formats,
                                                         const std::vector<ColorFormat>& own) const {
    QJsonArray array;
    {
        const std::lock_guard lock(m_writeMutex);
        array = customFormatRecords(formats, own);
    }
    std::vector<ColorFormat> list;
    for (const QJsonValue& element : array)
        if (auto format = ColorFormat::fromJSON(element)) list.push_back(std::move(*format));
    return list;
}
// MARK: Deleting

void FileStore::deletePalette(const QUuid& id) const {
    const QString path = palettePath(id);
    const std::lock_guard lock(m_writeMutex);
    refuseIfFolderReplaced(path);
    const At file = at(path);
    if (const QByteArray link = DataFile::linkText(file.folder, file.name); !link.isEmpty()) {
        // A palette linked into a synced folder comes back through its link;
        // the file the link names is the user's and stays.
        if (!DataFile::remove(file.folder, file.name) && errno != ENOENT) {
            const QString problem = QString::fromLocal8Bit(std::strerror(errno));
            const QString message =
                QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + problem;
            report(message);
            throw WriteError(message, problem);
        }
        const std::lock_guard seenLock(m_seenMutex);
        m_deletedLinks.insert(id, link);
    } else if (auto changed = removeChecked(path, id)) {
        throw *changed;
    }
    // The file the palette was loaded from under another name would bring it
    // back at the next start. Only what the store loaded as this palette is
    // looked at (and read): a copy it left out, or one a sync client made
    // since, is not its own.
    QStringList others;
    {
        const std::lock_guard seenLock(m_seenMutex);
        for (auto it = m_otherNames.cbegin(); it != m_otherNames.cend(); ++it)
            if (it.value() == id && m_seen.contains(it.key())) others.append(it.key());
    }
    for (const QString& other : others) {
        const At otherFile = at(other);
        const auto json = readJSONFile(other);
        struct stat info {};
        const bool isLink = ::fstatat(otherFile.folder.fd(), QFile::encodeName(otherFile.name).constData(),
                                      &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                            S_ISLNK(info.st_mode);
        if (json && json->isObject() &&
            JSONCoding::readUUID(json->toObject().value(QLatin1String("id"))) == id && !isLink) {
            try {
                removeChecked(other, id);
            } catch (const WriteError&) {
                // Reported; the palette's own file is gone, which is the delete.
            }
        }
        const std::lock_guard seenLock(m_seenMutex);
        if (!m_seen.contains(other)) m_otherNames.remove(other);
    }
}

std::optional<FileStore::ChangedOnDisk> FileStore::removeChecked(const QString& path, const QUuid& id) const {
    const At file = at(path);
    if (!DataFile::occupied(file.folder, file.name)) {
        const std::lock_guard lock(m_seenMutex);
        m_seen.remove(path);
        return std::nullopt;
    }
    const auto asThisPalette = [&](const QByteArray& bytes,
                                   const Seen& seen) -> std::optional<ChangedOnDisk> {
        const auto json = JSONCoding::decode(bytes);
        return json ? changedPalette(path, seen, *json, id) : std::nullopt;
    };
    bool seen;
    {
        const std::lock_guard lock(m_seenMutex);
        seen = m_seen.contains(path);
    }
    if (!seen) {
        // Never read or written here: not the program's to remove.
        report(QStringLiteral("Did not delete ") + path +
               QStringLiteral(": it was not read or written as this palette"));
        const DataFile::ReadResult read = DataFile::read(file.folder, file.name, m_maximumFileSize);
        return read.bytes ? asThisPalette(*read.bytes, Seen{read.stamp, hashOf(*read.bytes)}) : std::nullopt;
    }
    // Another program may be writing the file in pieces: moved aside, its
    // remaining bytes would follow it under the hidden name. It stays, and
    // so does the palette.
    if (const auto found = changedSinceSeen(path))
        if (!found->bytes || !JSONCoding::decode(*found->bytes)) {
            const QString reason = path + QStringLiteral(" cannot be read (") +
                                   (found->bytes ? QStringLiteral("not JSON") : found->problem) +
                                   QStringLiteral("), perhaps as another program is still writing it");
            const QString message = QStringLiteral("Did not delete ") + path + QStringLiteral(": ") + reason;
            report(message);
            throw WriteError(message, reason);
        }
    // Moved out of the way first, so that nothing lands in the file between
    // the comparison and the removal.
    QString problem;
    const auto aside = DataFile::moveToHiddenName(file.folder, file.name, problem);
    if (!aside) {
        const QString message = QStringLiteral("Could not delete ") + path + QStringLiteral(": ") + problem;
        report(message);
        throw WriteError(message, problem);
    }
    const QString asidePath = file.folder.pathOf(*aside);
    if (holdsSeen(path, file.folder, *aside)) {
        if (!DataFile::remove(file.folder, *aside))
            report(QStringLiteral("Could not delete ") + asidePath + QStringLiteral(": ") +
                   QString::fromLocal8Bit(std::strerror(errno)));
        const std::lock_guard lock(m_seenMutex);
        m_seen.remove(path);
        return std::nullopt;
    }
    // Another version, from elsewhere: it stays where it was.
    const DataFile::ReadResult read = DataFile::read(file.folder, *aside, m_maximumFileSize);
    if (!DataFile::putBackUnlessOccupied(file.folder, *aside, file.name)) {
        report(QStringLiteral("Did not delete ") + path +
               QStringLiteral(": it changed since it was read or written; ") +
               QStringLiteral("that version is kept at ") + asidePath +
               QStringLiteral(" as another took its place"));
        return std::nullopt;
    }
    report(QStringLiteral("Did not delete ") + path +
           QStringLiteral(": it changed since it was read or written"));
    // The stamp read aside: the rename back moved the status-change time,
    // which sends the next look to the bytes, never past a change.
    return read.bytes ? asThisPalette(*read.bytes, Seen{read.stamp, hashOf(*read.bytes)}) : std::nullopt;
}

void FileStore::deleteTokenSet(const QUuid& id) const {
    // A missing file is what a delete wants; anything else is worth reporting.
    const QString path = tokenSetPath(id);
    const At file = at(path);
    if (!DataFile::remove(file.folder, file.name) && errno != ENOENT)
        report(QStringLiteral("Could not delete ") + path + QStringLiteral(": ") +
               QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace tessik
