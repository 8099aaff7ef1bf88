// The store's part that looks before it writes: what it last read or wrote
// at each path, and the saves that write over nothing they have not seen.

#include "Palettes/FileStore.h"

#include "Palettes/DataFile.h"
#include "Palettes/FileStoreParts.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tessik {

using namespace fileStore;

void FileStore::noteSeen(const QString& path, const DataFile::Stamp& stamp, const QByteArray& bytes) const {
    noteSeen(path, Seen{stamp, hashOf(bytes)});
}

void FileStore::noteSeen(const QString& path, const Seen& seen) const {
    const std::lock_guard lock(m_seenMutex);
    m_seen.insert(path, seen);
}

void FileStore::rememberSeen(const SeenFiles& seen, const QHash<QString, QUuid>& otherNames) const {
    const std::lock_guard lock(m_seenMutex);
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        m_seen.insert(it.key(), it.value());
    for (auto it = otherNames.cbegin(); it != otherNames.cend(); ++it)
        m_otherNames.insert(it.key(), it.value());
}

std::optional<FileStore::Seen> FileStore::seenAt(const QString& path) const {
    const std::lock_guard lock(m_seenMutex);
    if (const auto it = m_seen.constFind(path); it != m_seen.cend()) return *it;
    return std::nullopt;
}

quint64 FileStore::takenIn(const QString& path) const {
    const std::lock_guard lock(m_seenMutex);
    return m_takenIn.value(path);
}

void FileStore::tookIn(const QString& path, const Seen& seen) const {
    // Under the write lock: a save of the path checks its count and what is
    // on disk in one step, never with the one but not the other changed.
    const std::lock_guard writing(m_writeMutex);
    const std::lock_guard lock(m_seenMutex);
    m_seen.insert(path, seen);
    ++m_takenIn[path];
}

std::optional<FileStore::Found> FileStore::changedSinceSeen(const QString& path) const {
    const At file = at(path);
    const auto now = DataFile::stampOf(file.folder, file.name);
    if (!now) return std::nullopt; // nothing to lose: a missing target refuses the save itself
    std::optional<Seen> seen;
    {
        const std::lock_guard lock(m_seenMutex);
        if (const auto it = m_seen.constFind(path); it != m_seen.cend()) seen = *it;
    }
    if (seen && seen->stamp == *now) return std::nullopt;
    DataFile::ReadResult read = DataFile::read(file.folder, file.name, m_maximumFileSize);
    if (!read.bytes) {
        if (read.missing) return std::nullopt; // gone meanwhile
        // A regular file that would not read (too large, growing, no right
        // to read it): not to be written over unseen.
        return Found{std::nullopt, Seen{read.stamp, 0}, read.problem};
    }
    const Seen found{read.stamp, hashOf(*read.bytes)};
    if (seen && seen->hash == found.hash) {
        // The same bytes under a new stamp: put back by a sync client, touched.
        const std::lock_guard lock(m_seenMutex);
        m_seen.insert(path, found);
        return std::nullopt;
    }
    return Found{std::move(read.bytes), found, {}};
}

void FileStore::checkBeforeSaving(const QString& path, quint64 takenInCount, const QString& what,
                                  const OtherVersion& asThisRecord) const {
    if (takenIn(path) != takenInCount) throw OutdatedSave("Outdated save of " + path.toStdString());
    const auto found = changedSinceSeen(path);
    if (!found) return;
    const auto json = found->bytes ? JSONCoding::decode(*found->bytes) : std::nullopt;
    // Half of what another program writes in pieces, say: left as it is
    // until it reads (the next save looks again), and never moved away.
    if (!json) refuseUnreadable(path, found->bytes ? QStringLiteral("not JSON") : found->problem);
    if (auto other = asThisRecord(*json, found->seen)) {
        report(QStringLiteral("Did not save ") + path +
               QStringLiteral(": it changed since it was read or written"));
        throw *other;
    }
    // Not this record at all: what a link names now is the user's (a link
    // to their notes), and a plain file goes aside.
    const At file = at(path);
    struct stat info {};
    const bool isLink = ::fstatat(file.folder.fd(), QFile::encodeName(file.name).constData(), &info,
                                  AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISLNK(info.st_mode);
    if (!isLink) {
        moveAsideUnread(path);
        return;
    }
    const QString reason = path + QStringLiteral(" links to ") + QFileInfo(path).canonicalFilePath() +
                           QStringLiteral(", which is not ") + what;
    const QString message = QStringLiteral("Could not save ") + path + QStringLiteral(": ") + reason;
    report(message);
    throw WriteError(message, reason);
}

std::optional<FileStore::ChangedOnDisk> fileStore::changedPalette(const QString& path,
                                                                  const FileStore::Seen& seen,
                                                                  const QJsonValue& json, const QUuid& id) {
    NameBound::Cuts cuts;
    auto palette = Palette::fromJSON(json, &cuts);
    if (!palette || palette->id != id) return std::nullopt;
    FileStore::ChangedOnDisk changed(path, seen, std::move(palette), std::nullopt);
    changed.setCuts(cuts);
    return changed;
}

void FileStore::saveUnlessChanged(const Palette& palette, quint64 takenInCount) const {
    const QString path = palettePath(palette.id);
    const QByteArray bytes = encodeOrReport(*this, palette.toJSON(), path);
    const std::lock_guard lock(m_writeMutex);
    QByteArray link;
    {
        const std::lock_guard seenLock(m_seenMutex);
        link = m_deletedLinks.take(palette.id);
    }
    const At file = at(path);
    if (!link.isEmpty() && !DataFile::occupied(file.folder, file.name)) {
        if (::symlinkat(link.constData(), file.folder.fd(), QFile::encodeName(file.name).constData()) == 0)
            report(QStringLiteral("Linked ") + path + QStringLiteral(" to ") + QFile::decodeName(link) +
                   QStringLiteral(" again, as it was before its palette was deleted"));
    }
    saveChecked(
        path, takenInCount, QStringLiteral("this palette’s file"),
        [&](const QJsonValue& json, const Seen& seen) -> std::optional<ChangedOnDisk> {
            return changedPalette(path, seen, json, palette.id);
        },
        [&] { return bytes; }, {});
}

void FileStore::saveUnlessChanged(const History& history, quint64 takenInCount) const {
    const QString path = historyPath();
    const QByteArray bytes = encodeOrReport(*this, history.toJSON(), path);
    const std::lock_guard lock(m_writeMutex);
    saveChecked(
        path, takenInCount, QStringLiteral("a history file"),
        [&](const QJsonValue& json, const Seen& seen) -> std::optional<ChangedOnDisk> {
            NameBound::Cuts cuts;
            auto other = History::fromJSON(json, &cuts);
            if (!other) return std::nullopt;
            ChangedOnDisk changed(path, seen, std::nullopt, std::move(other));
            changed.setCuts(cuts);
            return changed;
        },
        [&] { return bytes; }, isReadableHistory);
}

void FileStore::saveCustomFormatsUnlessChanged(const std::vector<ColorFormat>& formats,
                                               const std::optional<std::vector<ColorFormat>>& own,
                                               quint64 takenInCount) const {
    const QString path = formatsPath();
    // Checked, read for the entries the program did not load, and written
    // under one lock: a save that passes the check has seen the file as it
    // is; one made before a version on disk was taken in is outdated by then.
    const std::lock_guard lock(m_writeMutex);
    saveChecked(
        path, takenInCount, QStringLiteral("a formats file"),
        [&](const QJsonValue& json, const Seen& seen) -> std::optional<ChangedOnDisk> {
            if (!isReadableFormatList(json)) return std::nullopt;
            std::vector<ColorFormat> onDisk;
            NameBound::Cuts cuts;
            for (const QJsonValue& element : json.toArray())
                onDisk.push_back(*ColorFormat::fromJSON(element, &cuts));
            ChangedOnDisk changed(path, seen, std::nullopt, std::nullopt, std::move(onDisk));
            changed.setCuts(cuts);
            return changed;
        },
        [&] { return encodeOrReport(*this, customFormatRecords(formats, own), path); }, isReadableFormatList);
}

} // namespace tessik
