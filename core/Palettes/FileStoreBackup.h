#pragma once

// The library backup: one JSON file with every top-level palette, the pick
// history and the custom copy formats. The record is FileStore::Backup and
// its operations are members of FileStore (FileStoreBackup.cpp):
//   exportBackup()   the files on disk as a backup; never raises
//   encode()         the backup through the store's JSON writer
//   decodeBackup()   strict reading; raises BackupDecodingError
//   storableParts(), mergedFormats(), mergedHistory()
//                    what an import takes and how it merges; the import
//                    itself is the library's (Library::importBackup)

#include "Palettes/FileStore.h"

#include <stdexcept>

namespace tessik {

// Raised by FileStore::decodeBackup for bytes that are not a whole backup.
class BackupDecodingError : public std::runtime_error {
public:
    BackupDecodingError()
        : std::runtime_error("The data couldn't be read because it isn't in the correct format.") {}
};

} // namespace tessik
