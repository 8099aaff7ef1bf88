#pragma once

// Writing the whole library to one backup file and merging a backup back
// in, with the one-line results the Library pane shows. No widgets: the file
// panels come from the platform's shared panels, so tests answer them.

#include <QDateTime>
#include <QString>
#include <optional>

namespace tessik {

class AppSettings;
class Clock;
class Library;

class BackupFlow {
public:
    BackupFlow(Library& library, AppSettings& settings, const Clock& clock);

    // "Tessik backup <yyyy-MM-dd>.json", the date taken in UTC.
    static QString proposedFileName(const QDateTime& now);
    // "Imported 3 palettes and 1 recent picks."
    static QString importedMessage(qsizetype palettes, qsizetype recentPicks);

    // Asks where to save, then writes the backup there. The result line, or
    // nothing when the panel was cancelled.
    std::optional<QString> exportBackup();
    // Asks for a backup, then merges it into the library. The result line,
    // or nothing when the panel was cancelled.
    std::optional<QString> importBackup();

    // The two steps after the panel, for a chosen path.
    QString exportTo(const QString& path);
    QString importFrom(const QString& path);

private:
    Library& library;
    AppSettings& settings;
    const Clock& clock;
};

} // namespace tessik
