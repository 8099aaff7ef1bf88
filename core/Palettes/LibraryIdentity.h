#pragma once

// Which library a data folder holds. A library is known by an id kept in
// its folder ("library-id.json"), written once, when a folder is first
// opened as the library of a run (a new library, or one from before ids),
// and never changed: it travels with the library's files wherever they are
// copied, moved, restored from a backup or mounted. A folder is not known by
// its path, which another folder may take, nor by its device and inode,
// which a copy put back in its place does not keep.

#include "Palettes/DataFile.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace tessik::LibraryIdentity {

inline const QString fileName = QStringLiteral("library-id.json");

// The id the folder holds; nothing when it holds none, or one that does not
// read (`problem`, when given, says why then; empty for none at all).
std::optional<QUuid> read(const QString& folder, QString* problem = nullptr);
// The same, of the folder held open: what is judged is the folder acted on.
std::optional<QUuid> read(const DataFile::Folder& folder, QString* problem = nullptr);

// The id the folder held open holds, given to it first when it has none.
// An id file that does not read is left as it is and gives nothing, as does
// a folder that cannot take the file (`problem` says why): the folder is
// then known by its place alone, as before ids.
std::optional<QUuid> claim(const DataFile::Folder& folder, QString* problem = nullptr);

// What a store knows of the library it opened.
struct Known {
    std::optional<QUuid> id;
    // The folder last found to be the library (device and inode); nothing
    // before one was found.
    struct Folder {
        quint64 device = 0;
        quint64 inode = 0;
        bool operator==(const Folder&) const = default;
    };
    std::optional<Folder> folder;
};

// The folder at the path now; nothing when there is no folder there.
std::optional<Known::Folder> folderAt(const QString& path);

enum class AtPath {
    theFolder,     // the folder last found to be the library
    anotherCopy,   // another folder holding the library's id: a copy, a restore, a mount
    notTheLibrary, // nothing, or a folder without the library's id (empty, or another library)
};
// Judges the folder opened at the path now (DataFile::Folder::open), by its
// handle alone: a folder swapped in after the open is not the one judged,
// and the caller keeps the very handle it judged. Without an id, only the
// folder itself is the library; knowing neither id nor folder (there was no
// folder to open), whatever is there counts as the folder, as it did before.
AtPath judge(const DataFile::Folder& atPath, const Known& known);

} // namespace tessik::LibraryIdentity
