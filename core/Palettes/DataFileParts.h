#pragma once

// What the parts of DataFile share: the acts on a name relative to a folder
// held open, and the small rules more than one part keeps. Internal to
// DataFile's own files.

#include "Palettes/DataFile.h"

#include <QByteArray>
#include <QString>
#include <optional>
#include <utility>

struct stat;

namespace tessik::DataFile::detail {

QString errorText(int error);
QByteArray native(const QString& name);

// The handle for an *at call; -1 with errno set to why the folder is not
// open, so the call fails with that reason.
int handleOf(const Folder& folder);
bool lstatAt(const Folder& folder, const QString& name, struct stat& info);
bool statAt(const Folder& folder, const QString& name, struct stat& info);
int openAt(const Folder& folder, const QString& name, int flags, unsigned mode = 0);
bool renameAt(const Folder& folder, const QString& from, const QString& to, unsigned flags = 0);

bool sameFile(const struct stat& a, const struct stat& b);
// The file system (or the kernel) has no exchanging or non-replacing rename.
bool noSuchRename(int error);

// "<name>.unreadable-<UTC time>", numbered when that is taken in the folder.
QString asideName(const Folder& folder, const QString& name);

// A hash as the 16 hexadecimal digits a temporary name carries.
QString hashText(quint64 hash);
// A random part for a name: letters and digits.
QString randomPart();

// Where a save through the link `name` in `folder` writes: the folder of the
// file the link names (resolved through the handle, so a relative link is
// read in the folder held) and that file's name. Nothing, with why in
// `problem`, when the link leads nowhere a save may go.
std::optional<std::pair<Folder, QString>> linkTarget(const Folder& folder, const QString& name,
                                                     QString& problem);

} // namespace tessik::DataFile::detail
