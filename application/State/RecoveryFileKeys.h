#pragma once

// The keys of a recovery file's "recovery" record: what library and folder
// its kept edits belong to. Written by LibraryRecovery, judged by
// KeptEditsOwner; one list, so the writer and the judge read one format.

#include <QLatin1String>

namespace tessik::RecoveryFileKeys {

inline const QLatin1String recoveryKey("recovery");
inline const QLatin1String libraryKey("library");
inline const QLatin1String libraryIDKey("libraryID");
inline const QLatin1String machineKey("machine");
inline const QLatin1String movedToKey("movedTo");
inline const QLatin1String seenKey("seen");
inline const QLatin1String folderKey("folder");
inline const QLatin1String filesKey("libraryFiles");

} // namespace tessik::RecoveryFileKeys
