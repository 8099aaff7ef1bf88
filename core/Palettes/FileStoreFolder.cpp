// The store's hold on the folder it opened: a data folder moved away while
// the program runs (into a synced folder, say) may get a stranger at its
// path, made by a sync client that still knows the folder's old place, or a
// copy of itself that the sync client made and put in its place. The
// store's acts happen in the folder it holds open, and its writes refuse to
// go on while the folder at the path is another one.

#include "Palettes/FileStore.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace tessik {

DataFile::Folder FileStore::folder() const {
    const std::lock_guard lock(m_folderMutex);
    // A data folder that could not be opened at the start (not there yet)
    // is opened once it is there: its saves failed until then, as they always did.
    if (!m_folder.isOpen()) m_folder = DataFile::Folder::open(m_baseURL);
    return m_folder;
}

bool FileStore::reopen() {
    DataFile::Folder opened = DataFile::Folder::open(m_baseURL);
    if (!opened.isOpen()) return false;
    const std::lock_guard lock(m_folderMutex);
    m_folder = std::move(opened);
    return true;
}

std::optional<QString> FileStore::folderReplaced() const {
    // Only the data folder itself: a folder inside it that goes and comes
    // back (a "palettes" folder removed, then made again) is still within
    // the library the program opened. A data folder that was not there when
    // the store opened it is not looked at: its saves fail, as they always did.
    std::optional<std::pair<quint64, quint64>> held;
    {
        const std::lock_guard lock(m_folderMutex);
        held = m_folder.identity();
    }
    if (!held) return std::nullopt;
    struct stat info {};
    if (::stat(QFile::encodeName(m_baseURL).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        std::pair{quint64(info.st_dev), quint64(info.st_ino)} == *held)
        return std::nullopt;
    return QStringLiteral("The library folder is no longer at ") + m_baseURL +
           QStringLiteral(" (it was moved, or another folder took its place)");
}

bool FileStore::isInDataFolder(const QString& path) const {
    return path.startsWith(m_baseURL + QLatin1Char('/'));
}

void FileStore::refuseIfFolderReplaced(const QString& path) const {
    if (!isInDataFolder(path)) return; // not in the data folder (a backup)
    const auto why = folderReplaced();
    if (!why) return;
    const QString message = QStringLiteral("Did not write ") + path + QStringLiteral(": ") + *why;
    report(message);
    throw WriteError(message, *why);
}

FileStore::At FileStore::at(const QString& path) const {
    if (!isInDataFolder(path)) {
        // Another folder of the user's (a backup's): held from here to the act's end.
        const QFileInfo info(path);
        return At{DataFile::Folder::open(info.path()), info.fileName()};
    }
    // Each folder on the way is opened relative to the one above it, from
    // the data folder the store holds: the act is in that folder, whatever
    // is at its path now.
    const QStringList parts = path.sliced(m_baseURL.size() + 1).split(QLatin1Char('/'));
    DataFile::Folder held = folder();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        held = held.child(parts[i]);
    return At{held, parts.last()};
}

} // namespace tessik
