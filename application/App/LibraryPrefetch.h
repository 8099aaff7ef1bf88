#pragma once

// Reads the library's files on a worker thread while the toolkit starts, so
// the launch goes on without waiting for the disk and the JSON decoding: the
// library takes the contents when the read says it has finished.
//
// Only a launch whose data folder is settled may read ahead: one-time
// migrations that can move a library into place run first otherwise.

#include "Palettes/FileStore.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace tessik::LibraryPrefetch {

// Starts reading the library in `dataDirectory` when an earlier launch set
// the folder up (so nothing is created there), after removing what
// interrupted saves left behind, as the launch does before it reads.
// `beforeRead`, when given, runs on the worker first (tests hold the read back with it).
void start(const QString& dataDirectory, std::function<void()> beforeRead = {});

// Whether a read of exactly this folder was started and not yet taken.
bool isPending(const QString& dataDirectory);

// Calls `done` on `context`'s thread once the pending read has finished (on
// a later turn of its event loop, also when it has finished already); never
// when there is no read, or when `context` is gone by then.
void whenRead(QObject* context, std::function<void()> done);

// What the read gave, when one was started for exactly the folder `held`
// (the launch's store's: its path, and the very folder held there), waiting
// for it if need be; the read's problems go to `report` now, in their
// order. Nothing otherwise, and a read of another folder is dropped.
std::optional<FileStore::Contents> take(const DataFile::Folder& held, const FileStore::Diagnostics& report);

} // namespace tessik::LibraryPrefetch
