#include "Foundation/UserFileWrite.h"

#include "Palettes/DataFile.h"

namespace tessik {

std::optional<QString> writeUserFile(const QString& path, const QByteArray& bytes) {
    // The program's one atomic writer, with its rules for links, modes and
    // attributes; a new file gets the user's usual rights.
    return DataFile::writeAtomically(path, bytes, nullptr, DataFile::NewFileRights::asUmaskSays);
}

} // namespace tessik
