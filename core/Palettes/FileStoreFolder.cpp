// The store's hold on the library it opened: a data folder moved away while
// the program runs (into a synced folder, say) may get a stranger at its
// path, made by a sync client that still knows the folder's old place; the
// store's writes must not go there, where the next launch would find a
// library of only what was written since. A copy of the library put back in
// its place is the library, though: it is known by the id in its folder
// (LibraryIdentity), not by the folder.

#include "Palettes/FileStore.h"

namespace tessik {

std::optional<QUuid> FileStore::libraryID() const {
    const std::lock_guard lock(m_libraryMutex);
    return m_library.id;
}

std::optional<QUuid> FileStore::claimLibrary() {
    const std::lock_guard lock(m_libraryMutex);
    if (m_library.id) return m_library.id;
    // Only into the folder the store opened, while it is at the path.
    if (!m_library.folder ||
        LibraryIdentity::judge(m_baseURL, m_library) != LibraryIdentity::AtPath::theFolder)
        return std::nullopt;
    QString problem;
    m_library.id = LibraryIdentity::claim(m_baseURL, &problem);
    if (!problem.isEmpty()) report(problem);
    return m_library.id;
}

std::optional<QString> FileStore::folderReplaced() const {
    // Only the data folder itself: a folder inside it that goes and comes
    // back (a "palettes" folder removed, then made again) is still within
    // the library the program opened. A data folder that was not there when
    // the store opened it, and had no id, is not looked at: its saves fail,
    // as they always did.
    const std::lock_guard lock(m_libraryMutex);
    switch (LibraryIdentity::judge(m_baseURL, m_library)) {
    case LibraryIdentity::AtPath::theFolder:
        return std::nullopt;
    case LibraryIdentity::AtPath::anotherCopy:
        // The files there are another version of the library's, like files
        // a sync client changed: each save compares what it finds (by its
        // bytes: the stamps of a copy are all new) and keeps both versions
        // where they differ.
        m_library.folder = LibraryIdentity::folderAt(m_baseURL);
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

void FileStore::refuseIfFolderReplaced(const QString& path) const {
    if (!path.startsWith(m_baseURL + QLatin1Char('/'))) return; // not in the data folder (a backup)
    const auto why = folderReplaced();
    if (!why) return;
    const QString message = QStringLiteral("Did not write ") + path + QStringLiteral(": ") + *why;
    report(message);
    throw WriteError(message, *why);
}

} // namespace tessik
