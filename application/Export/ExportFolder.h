#pragma once

// Where the export sheet's save panel starts: the folder of the last export
// while it still exists, else the user's documents folder when there is
// one, else the home folder. Never the program's working folder, which may
// be anything (a source checkout, "/").

#include <QString>

namespace tessik::ExportFolder {

// The preference that remembers the folder of the last export.
inline constexpr char preferenceKey[] = "exportDirectory";

// The first of the three that is an existing folder; `home` when none is.
QString startFolder(const QString& remembered, const QString& documents, const QString& home);

} // namespace tessik::ExportFolder
