#pragma once

// Writing a file where the user asked for one (an export, a backup). The
// bytes go to a new file beside the target, are flushed to disk, and the new
// file is renamed over the target in one step: a write that fails half-way
// (a full disk, the file-size limit) leaves the old file as it was and no
// partial file behind. Every write, the flush and the close are checked,
// and a failure is told with the system's own reason ("No space left on
// device", "File too large").
//
// The write is DataFile::writeAtomically, the rule every file the program
// writes keeps: a link is followed to the regular file it names (a link to
// nothing is refused, not replaced); a replaced file keeps its mode and its
// "user." extended attributes; a device, FIFO, socket or folder at the path
// is refused: renaming over it would replace the device node, and writing
// into a FIFO could wait for a reader for ever. A new file gets the user's
// usual rights (the umask's).
//
// Writing past the file-size limit also raises SIGXFSZ, which ends the
// process unless it is ignored; the program ignores it at start-up, so the
// write fails with "File too large" instead.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tessik {

// Nothing when the file was written, else why it was not.
std::optional<QString> writeUserFile(const QString& path, const QByteArray& bytes);

} // namespace tessik
