#pragma once

// Reads the library's files on a worker thread while the toolkit starts, so
// the launch finds them read when it creates the library instead of waiting
// for the disk and the JSON decoding before the tray icon can appear.
//
// Only a launch whose data folder is settled may read ahead: one-time
// migrations that can move a library into place run first otherwise.

#include "Palettes/FileStore.h"

#include <QString>
#include <optional>

namespace tessik::LibraryPrefetch {

// Starts reading the library in `dataDirectory` when an earlier launch set
// the folder up (so nothing is created there), after removing what
// interrupted saves left behind, as the launch does before it reads.
void start(const QString& dataDirectory);

// What the read gave, when one was started for exactly this folder (waiting
// for it if need be); the read's problems go to `report` now, in their
// order. Nothing otherwise, and a read of another folder is dropped.
std::optional<FileStore::Contents> take(const QString& dataDirectory, const FileStore::Diagnostics& report);

} // namespace tessik::LibraryPrefetch
