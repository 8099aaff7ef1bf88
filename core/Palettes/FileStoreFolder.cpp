// The store's hold on the library it opened: a data folder moved away while
// the program runs (into a synced folder, say) may get a stranger at its
// path, made by a sync client that still knows the folder's old place, or a
// copy of itself that the sync client made and put in its place. The
// store's acts happen in the folder it holds open, and its writes refuse to
// go on while the folder at the path is not the library. The library is
// known by the id in its folder (LibraryIdentity), not by the folder: a copy
// of it put back in its place is the library, and the store reopens its
// hold there.

#include "Palettes/FileStore.h"

#include <QFileInfo>

namespace tessik {

std::optional<QUuid> FileStore::libraryID() const {
    const std::lock_guard lock(m_folderMutex);
    return m_libraryID;
}

std::optional<QUuid> FileStore::claimLibrary() {
    if (const auto id = libraryID()) return id;
    // Only into the folder the store holds, while it is at the path.
    const DataFile::Folder held = folder();
    if (!held.isOpen() || folderReplaced()) return std::nullopt;
    QString problem;
    const auto id = LibraryIdentity::claim(held, &problem);
    if (!problem.isEmpty()) report(problem);
    const std::lock_guard lock(m_folderMutex);
    m_libraryID = id;
    return id;
}

DataFile::Folder FileStore::folder() const {
    std::optional<QUuid> library;
    {
        const std::lock_guard lock(m_folderMutex);
        if (m_folder.isOpen()) return m_folder;
        library = m_libraryID;
    }
    // A data folder that could not be opened at the start (not there yet)
    // is opened once it is there: its saves failed until then, as they
    // always did. A store for a library that was not at its path opens only
    // a folder holding that library.
    DataFile::Folder opened = DataFile::Folder::open(m_baseURL);
    if (library && LibraryIdentity::read(opened) != library) opened = DataFile::Folder();
    const std::lock_guard lock(m_folderMutex);
    if (!m_folder.isOpen()) m_folder = std::move(opened);
    return m_folder;
}

bool FileStore::reopen() const {
    return hold(DataFile::Folder::open(m_baseURL));
}

bool FileStore::hold(DataFile::Folder opened) const {
    if (!opened.isOpen()) return false;
    const std::lock_guard lock(m_folderMutex);
    m_folder = std::move(opened);
    return true;
}

std::optional<QString> FileStore::folderReplaced() const {
    // Only the data folder itself: a folder inside it that goes and comes
    // back (a "palettes" folder removed, then made again) is still within
    // the library the program opened. A data folder that was not there when
    // the store opened it, and had no id, is not looked at: its saves fail,
    // as they always did.
    LibraryIdentity::Known known;
    {
        const std::lock_guard lock(m_folderMutex);
        known.id = m_libraryID;
        if (const auto held = m_folder.identity())
            known.folder = LibraryIdentity::Known::Folder{held->first, held->second};
    }
    // The folder at the path is opened once: judged through that handle (its
    // device and inode, the id file read in it), and that very handle is
    // the one kept. A second open by path could find another folder, put
    // there between the look and the open, and take it unjudged.
    DataFile::Folder atPath = DataFile::Folder::open(m_baseURL);
    switch (LibraryIdentity::judge(atPath, known)) {
    case LibraryIdentity::AtPath::theFolder:
        return std::nullopt;
    case LibraryIdentity::AtPath::anotherCopy:
        // Its files are another version of the library's, like files a sync
        // client changed: each save compares what it finds there (by the
        // bytes: a copy's stamps are all new) and keeps both versions where
        // they differ.
        if (!hold(std::move(atPath))) break;
        report(QStringLiteral("The library is at ") + m_baseURL +
               QStringLiteral(" again, in another folder than the one opened (a copy put back, a backup "
                              "restored); its files are compared before each save"));
        return std::nullopt;
    case LibraryIdentity::AtPath::notTheLibrary:
        break;
    }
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
