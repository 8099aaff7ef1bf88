#include "BackupFlow.h"

#include "Foundation/Clock.h"
#include "Foundation/UserFileWrite.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStore.h"
#include "Palettes/NameBound.h"
#include "Platform/Dialogs.h"
#include "Platform/SaveFilePanel.h"
#include "Settings/AppSettings.h"
#include "State/Library.h"

#include <QFileInfo>
#include <exception>

namespace tessik {
namespace {

const QString jsonFilter = QStringLiteral("JSON (*.json)");

QString describe(const std::exception& error) {
    return QString::fromUtf8(error.what());
}

// Why a chosen file could not be read, as one sentence.
QString unreadable(const QString& path, const DataFile::ReadResult& read) {
    const QString name = QStringLiteral("“") + QFileInfo(path).fileName() + QStringLiteral("”");
    if (read.missing)
        return QStringLiteral("The file ") + name +
               QStringLiteral(" couldn’t be opened because there is no such file.");
    return QStringLiteral("The file ") + name + QStringLiteral(" couldn’t be opened (") + read.problem +
           QStringLiteral(").");
}

} // namespace

BackupFlow::BackupFlow(Library& library, AppSettings& settings, const Clock& clock)
    : library(library), settings(settings), clock(clock) {}

QString BackupFlow::proposedFileName(const QDateTime& now) {
    return QStringLiteral("Tessik backup ") + now.toUTC().date().toString(Qt::ISODate) +
           QStringLiteral(".json");
}

QString BackupFlow::importedMessage(qsizetype palettes, qsizetype recentPicks) {
    return QStringLiteral("Imported %1 palette%2 and %3 recent picks.")
        .arg(palettes)
        .arg(palettes == 1 ? QString() : QStringLiteral("s"))
        .arg(recentPicks);
}

std::optional<QString> BackupFlow::exportBackup() {
    SaveFileRequest request;
    request.title = QStringLiteral("Export Backup");
    request.proposedName = proposedFileName(clock.now());
    request.nameFilters = {jsonFilter};
    request.defaultSuffix = QStringLiteral("json");
    const std::optional<QString> path = SaveFilePanel::shared().run(request);
    if (!path || path->isEmpty()) return std::nullopt;
    return exportTo(*path);
}

QString BackupFlow::exportTo(const QString& path) {
    FileStore& store = library.store();
    try {
        // What the library shows, also what waits in the save delay or could
        // not be written (a link whose target is away).
        const QByteArray bytes = store.encode(library.backup());
        // Written beside the target and renamed over it at the end, so a
        // failure half-way leaves no partial file that looks like a backup.
        if (const std::optional<QString> problem = writeUserFile(path, bytes))
            return QStringLiteral("Export failed: ") + *problem;
    } catch (const std::exception& error) {
        return QStringLiteral("Export failed: ") + describe(error);
    }
    return QStringLiteral("Saved to ") + QFileInfo(path).fileName() + QStringLiteral(".");
}

std::optional<QString> BackupFlow::importBackup() {
    OpenPanel panel;
    panel.title = QStringLiteral("Import Backup");
    panel.prompt = QStringLiteral("Import");
    panel.nameFilters = {jsonFilter};
    const QList<QUrl> chosen = Dialogs::shared().runOpenPanel(panel);
    if (chosen.isEmpty() || !chosen.constFirst().isLocalFile()) return std::nullopt;
    return importFrom(chosen.constFirst().toLocalFile());
}

QString BackupFlow::importFrom(const QString& path) {
    FileStore& store = library.store();
    FileStore::Backup backup;
    FileStore::ImportNotes notes;
    // Names and notes longer than they may be are cut as the backup is read.
    NameBound::Cuts cuts;
    try {
        // The library's own reader: only a regular file of bounded size, and
        // opening never blocks, so a FIFO or a device is refused at once.
        const DataFile::ReadResult read = DataFile::read(path, store.maximumFileSize());
        if (!read.bytes) return QStringLiteral("Import failed: ") + unreadable(path, read);
        backup = store.decodeBackup(*read.bytes, &cuts);
        // Merged into the library, which writes what changed: reading the
        // files back instead would drop what could not be written.
        notes = library.importBackup(backup);
    } catch (const std::exception& error) {
        return QStringLiteral("Import failed: ") + describe(error);
    }

    const qsizetype kept = library.history().entries.size();
    if (settings.historyLimit() < kept) settings.setHistoryLimit(kept);

    const qsizetype palettes = backup.palettes.size() + (backup.tokenSets ? backup.tokenSets->size() : 0);
    const QString imported = importedMessage(palettes - notes.palettesLeftOut.size(),
                                             backup.history.entries.size() - notes.historyEntriesLeftOut);
    // What was left out so that every file written reads back, said after
    // the count, and then how many names were cut.
    QString message = notes.isEmpty() ? imported : imported + QLatin1Char(' ') + notes.message();
    if (cuts.any()) message += QLatin1Char(' ') + NameBound::cutSentence(cuts);
    return message;
}

} // namespace tessik
