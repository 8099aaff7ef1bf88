// The store's hold on the folders it opened: a data folder moved away while
// the program runs (into a synced folder, say) may get a stranger at its
// path, made by a sync client that still knows the folder's old place; the
// store's writes must not go there, where the next launch would find a
// library of only what was written since.

#include "Palettes/FileStore.h"

#include <QFile>

#include <sys/stat.h>

namespace tessik {

std::optional<FileStore::FolderIdentity> FileStore::identityOf(const QString& folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderIdentity{quint64(info.st_dev), quint64(info.st_ino)};
}

void FileStore::rememberFolders() {
    m_baseIdentity = identityOf(m_baseURL);
}

std::optional<QString> FileStore::folderReplaced() const {
    // Only the data folder itself: a folder inside it that goes and comes
    // back (a "palettes" folder removed, then made again) is still within
    // the library the program opened. A data folder that was not there when
    // the store opened it is not looked at: its saves fail, as they always did.
    if (!m_baseIdentity || identityOf(m_baseURL) == m_baseIdentity) return std::nullopt;
    return QStringLiteral("The library folder is no longer at ") + m_baseURL +
           QStringLiteral(" (it was moved, or another folder took its place)");
}

void FileStore::refuseIfFolderReplaced(const QString& path) const {
    if (!path.startsWith(m_baseURL + QLatin1Char('/'))) return; // not in the data folder (a backup)
    const auto why = folderReplaced();
    if (!why) return;
    const QString message = QStringLiteral("Did not write ") + path + QStringLiteral(": ") + *why;
    report(message);
    throw WriteError(message, *why);
}

} // namespace tessik
