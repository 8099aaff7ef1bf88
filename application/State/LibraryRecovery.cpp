#include "State/LibraryRecovery.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "Palettes/FileStoreBackup.h"
#include "Platform/Notices.h"
#include "State/Library.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <exception>

namespace tessik {
namespace {

// unsavedEdits() leaves out the history with no entries and a limit of 0.
bool holdsHistory(const FileStore::Backup& unsaved) {
    return unsaved.history.limit > 0 || !unsaved.history.entries.isEmpty();
}

bool holdsNothing(const FileStore::Backup& unsaved) {
    return unsaved.palettes.isEmpty() && !holdsHistory(unsaved) && unsaved.customFormats.empty();
}

// "1 palette (Synced), the pick history and the custom formats".
QString described(const FileStore::Backup& unsaved) {
    QStringList parts;
    if (const qsizetype count = unsaved.palettes.size(); count > 0) {
        QStringList names;
        for (const Palette& palette : unsaved.palettes)
            names << palette.name;
        parts << QStringLiteral("%1 palette%2 (%3)")
                     .arg(count)
                     .arg(count == 1 ? QString() : QStringLiteral("s"))
                     .arg(names.join(QStringLiteral(", ")));
    }
    if (holdsHistory(unsaved)) parts << QStringLiteral("the pick history");
    if (!unsaved.customFormats.empty()) parts << QStringLiteral("the custom formats");
    const QString last = parts.takeLast();
    return parts.isEmpty() ? last : parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace

LibraryRecovery::LibraryRecovery(Library& library, QString fallbackFolder, QObject* parent)
    : QObject(parent), library(library), fallbackFolder(std::move(fallbackFolder)) {
    connect(&library, &Library::fileWritten, this, &LibraryRecovery::follow);
}

QString LibraryRecovery::path() const { return library.store().baseURL() + QStringLiteral("/recovery.json"); }

QString LibraryRecovery::fallbackPath() const {
    // One preferences folder serves every data folder (TESSIK_DATA_DIR).
    const QString folder = QFileInfo(library.store().baseURL()).absoluteFilePath();
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex();
    return fallbackFolder + QStringLiteral("/recovery-") + QString::fromLatin1(digest.left(16)) +
           QStringLiteral(".json");
}

std::optional<QString> LibraryRecovery::keepUnsaved() {
    const FileStore::Backup unsaved = library.unsavedEdits();
    if (holdsNothing(unsaved)) {
        if (kept || DataFile::occupied(path()) || DataFile::occupied(fallbackPath())) {
            QFile::remove(path());
            QFile::remove(fallbackPath());
        }
        kept = false;
        return std::nullopt;
    }
    QByteArray bytes;
    try {
        bytes = library.store().encode(unsaved);
    } catch (const std::exception& error) {
        Log::error(QStringLiteral("could not keep what the library could not save: ") +
                   QString::fromUtf8(error.what()));
        return std::nullopt;
    }
    for (const QString& target : {path(), fallbackPath()}) {
        if (target == fallbackPath()) QDir().mkpath(fallbackFolder);
        if (const auto problem = DataFile::writeAtomically(target, bytes)) {
            Log::error(QStringLiteral("could not keep what the library could not save in ") + target +
                       QStringLiteral(": ") + *problem);
            continue;
        }
        // Only one of the two is current.
        if (target == path()) QFile::remove(fallbackPath());
        kept = true;
        Log::info(QStringLiteral("kept what the library could not save (") + described(unsaved) +
                  QStringLiteral(") in ") + target);
        return target;
    }
    return std::nullopt;
}

void LibraryRecovery::follow() {
    if (kept) keepUnsaved();
}

std::optional<QString> LibraryRecovery::restore() {
    FileStore& store = library.store();
    QStringList told;
    QStringList restoredFrom;
    QStringList what;
    for (const QString& source : {path(), fallbackPath()}) {
        if (!DataFile::occupied(source)) continue;
        const DataFile::ReadResult read = DataFile::read(source, store.maximumFileSize());
        std::optional<FileStore::Backup> unsaved;
        try {
            if (read.bytes) unsaved = store.decodeBackup(*read.bytes);
        } catch (const BackupDecodingError&) {
        }
        if (!unsaved) {
            // Kept aside, where nothing writes over it, for the user to look at.
            const std::optional<QString> aside = DataFile::moveAside(source);
            Log::error(QStringLiteral("could not read the recovery file ") + source);
            told << QStringLiteral("Tessik kept changes it could not save in a file it cannot read now; it is in ") +
                        aside.value_or(source) + QStringLiteral(".");
            continue;
        }
        library.restoreUnsaved(*unsaved);
        restoredFrom << source;
        what << described(*unsaved);
        Log::info(QStringLiteral("restored what the library could not save, from ") + source);
    }
    if (!restoredFrom.isEmpty()) {
        QString sentence = QStringLiteral("When Tessik last quit, it could not save ") +
                           what.join(QStringLiteral("; ")) + QStringLiteral(". ");
        if (library.everyEditIsOnDisk()) {
            for (const QString& source : restoredFrom)
                QFile::remove(source);
            sentence += QStringLiteral("They are back in the library and on disk now.");
        } else {
            // Written anew, as what is still not on disk now.
            const std::optional<QString> keptIn = keepUnsaved();
            sentence += QStringLiteral("They are back in the library but not on disk yet; until they are, Tessik "
                                       "keeps them in ") +
                        keptIn.value_or(restoredFrom.constFirst()) + QStringLiteral(".");
        }
        told.prepend(sentence);
    }
    if (told.isEmpty()) return std::nullopt;
    return told.join(QLatin1Char(' '));
}

void LibraryRecovery::restoreAndTell(Notices& notices) {
    const std::optional<QString> text = restore();
    if (!text) return;
    Alert alert;
    alert.message = QStringLiteral("Tessik brought back changes it could not save");
    alert.informativeText = *text;
    notices.show(noticeKey, alert);
}

} // namespace tessik
