#include "RenameMigration.h"

#include "Foundation/Log.h"
#include "Platform/SingleInstance.h"
#include "Platform/UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>
#include <filesystem>
#include <memory>
#include <system_error>

namespace tessik::RenameMigration {
namespace {

namespace fs = std::filesystem;

const QString migratedKey = QStringLiteral("migratedBundleID");
const QString formerProductMarker = QStringLiteral("migratedFromSevranta");

fs::path toPath(const QString& path) {
    return fs::path(path.toStdString());
}

// An item of any kind (a dangling link included) sits at the path.
bool itemExists(const QString& path) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(toPath(path), error);
    return !error && fs::exists(status);
}

// A missing folder is empty. A folder whose listing fails (no permission, not
// a folder) may hold the user's data: it counts as not empty. The lock file
// earlier versions kept there is no data.
bool isEmptyOrMissing(const QString& path) {
    if (!itemExists(path)) return true;
    std::error_code error;
    fs::directory_iterator it(toPath(path), error);
    if (error) return false;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error || it->path().filename() != toPath(SingleInstance::formerLockFileName)) return false;
    }
    return !error;
}

bool hasPreferences(const UserDefaults& defaults, const QString& bundleID) {
    const std::unique_ptr<UserDefaults> suite = defaults.suite(bundleID);
    return suite && !suite->dictionaryRepresentation().isEmpty();
}

void moveLibrary(const QString& oldFolder, const QString& newFolder, const QString& legacyID) {
    if (!itemExists(oldFolder) || !isEmptyOrMissing(newFolder)) return;
    std::error_code error;
    // rmdir only ever removes an empty folder: if something appeared in the
    // meantime it stays, and the move below fails harmlessly.
    if (itemExists(newFolder)) {
        // A lock file an earlier version left goes with the library, then
        // the emptied folder makes room. The lock this process holds on the
        // emptied folder follows the library (SingleInstance::followFolder).
        const QString lock = QDir(newFolder).filePath(SingleInstance::formerLockFileName);
        if (itemExists(lock))
            fs::rename(toPath(lock), toPath(QDir(oldFolder).filePath(SingleInstance::formerLockFileName)),
                       error);
        QDir().rmdir(newFolder);
    } else {
        QDir().mkpath(QFileInfo(newFolder).absolutePath());
    }
    fs::rename(toPath(oldFolder), toPath(newFolder), error);
    if (!error) Log::info(QStringLiteral("migrated library from ") + legacyID);
}

void copyPreferences(UserDefaults& defaults, const QString& legacyID) {
    const std::unique_ptr<UserDefaults> legacy = defaults.suite(legacyID);
    if (!legacy) return;
    const QVariantMap present = defaults.dictionaryRepresentation();
    const QVariantMap old = legacy->dictionaryRepresentation();
    int copied = 0;
    for (auto it = old.constBegin(); it != old.constEnd(); ++it) {
        if (present.contains(it.key()) || it.key() == formerProductMarker) continue;
        defaults.set(it.key(), it.value());
        ++copied;
    }
    if (copied > 0)
        Log::info(QStringLiteral("migrated ") + QString::number(copied) +
                  QStringLiteral(" preferences from ") + legacyID);
}

} // namespace

const QStringList& legacyBundleIDs() {
    static const QStringList ids{QStringLiteral("studio.kestrel.tessik"),
                                 QStringLiteral("studio.kestrel.sevranta")};
    return ids;
}

Folders Folders::standard(const QString& bundleID) {
    Folders folders;
    folders.support = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    const QString override = qEnvironmentVariable("TESSIK_DATA_DIR");
    folders.current = override.isEmpty() ? QDir(folders.support).filePath(bundleID) : override;
    return folders;
}

bool isDone(UserDefaults& defaults) {
    return defaults.boolValue(migratedKey);
}

void run(const QString& newBundleID, UserDefaults& defaults, const Folders& folders) {
    if (isDone(defaults)) return;
    // Before anything else: whatever happens below, this never runs again.
    defaults.setBool(migratedKey, true);
    if (folders.support.isEmpty()) return;

    const QDir support(folders.support);
    QString chosen;
    for (const QString& id : legacyBundleIDs()) {
        if (id == newBundleID) continue;
        if (itemExists(support.filePath(id)) || hasPreferences(defaults, id)) {
            chosen = id;
            break;
        }
    }
    if (chosen.isEmpty()) return;

    moveLibrary(support.filePath(chosen), folders.current, chosen);
    copyPreferences(defaults, chosen);
}

void run(const QString& newBundleID, UserDefaults& defaults) {
    run(newBundleID, defaults, Folders::standard(newBundleID));
}

} // namespace tessik::RenameMigration
