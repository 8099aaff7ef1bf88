#include "UserDefaultsStorage.h"

#include "Foundation/Log.h"
#include "Palettes/DataFile.h"
#include "UserDefaultsJson.h"

#include <QDir>
#include <QFile>

namespace tessik {

DefaultsStorage::~DefaultsStorage() = default;

QVariantMap& DefaultsStorage::cached(const QString& domain) {
    auto it = domains.find(domain);
    if (it == domains.end()) it = domains.insert(domain, load(domain));
    return *it;
}

QVariant DefaultsStorage::value(const QString& domain, const QString& key) {
    return cached(domain).value(key);
}

QVariantMap DefaultsStorage::values(const QString& domain) {
    return cached(domain);
}

void DefaultsStorage::setValue(const QString& domain, const QString& key, const QVariant& value) {
    QVariantMap& map = cached(domain);
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    if (holds > 0)
        held.insert(domain, key);
    else
        persist(domain, map, key);
}

void DefaultsStorage::removeDomain(const QString& domain) {
    domains.insert(domain, QVariantMap());
    held.remove(domain);
    erase(domain);
}

void DefaultsStorage::holdWrites() {
    ++holds;
}

void DefaultsStorage::releaseWrites() {
    if (holds == 0 || --holds > 0) return;
    const QHash<QString, QString> changed = std::exchange(held, {});
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        persist(it.key(), cached(it.key()), it.value());
}

FileDefaultsStorage::FileDefaultsStorage(QString folder) : dir(std::move(folder)) {}

QString FileDefaultsStorage::filePath(const QString& domain) const {
    return dir + QLatin1Char('/') + domain + QLatin1String(".json");
}

QVariantMap FileDefaultsStorage::load(const QString& domain) {
    const QString path = filePath(domain);
    // What a write killed half-way left beside the file, known by its name,
    // goes before the file is read; one a write under way holds locked (of
    // another instance sharing these preferences) stays.
    const QString saved = domain + QLatin1String(".json");
    DataFile::removeStaleTemporaryFiles(DataFile::Folder::open(dir),
                                        [&saved](QStringView name) { return name == saved; });
    const DataFile::ReadResult read = DataFile::read(path);
    if (read.missing) {
        // Nothing stored yet reads as an empty domain: an empty domain needs no file.
        onDisk.insert(domain, UserDefaultsJson::encodeDomain({}));
        return {};
    }
    int skipped = 0;
    const auto values = read.bytes ? UserDefaultsJson::decodeDomain(*read.bytes, &skipped) : std::nullopt;
    if (values && skipped == 0) {
        onDisk.insert(domain, *read.bytes);
        return *values;
    }
    if (values) {
        // The readable entries are used; the file as it was is kept, since the
        // next change writes only those.
        const QString copy = DataFile::asidePath(path);
        if (QFile::copy(path, copy))
            Log::error(QStringLiteral("Some preferences in ") + path +
                       QStringLiteral(" could not be read; the file was copied to ") + copy);
        else
            Log::error(QStringLiteral("Some preferences in ") + path + QStringLiteral(" could not be read"));
        return *values;
    }
    // A fresh file will be written at the first change: the user's settings
    // must not be lost with the damaged one.
    const QString why = read.bytes ? QStringLiteral("not valid") : read.problem;
    if (const auto aside = DataFile::moveAside(path)) {
        Log::error(QStringLiteral("Could not read preferences ") + path + QStringLiteral(" (") + why +
                   QStringLiteral("); moved aside to ") + *aside);
    } else {
        unwritable.insert(domain);
        Log::error(QStringLiteral("Could not read preferences ") + path + QStringLiteral(" (") + why +
                   QStringLiteral(") nor move it aside; it will not be replaced"));
    }
    return {};
}

void FileDefaultsStorage::persist(const QString& domain, const QVariantMap& values, const QString&) {
    if (unwritable.contains(domain)) {
        Log::error(QStringLiteral("Preferences not saved: ") + filePath(domain) +
                   QStringLiteral(" could not be read"));
        return;
    }
    const QByteArray bytes = UserDefaultsJson::encodeDomain(values);
    const auto known = onDisk.constFind(domain);
    if (known != onDisk.cend() && *known == bytes) return;
    if (!QDir().mkpath(dir)) {
        Log::error(QStringLiteral("Could not create the preferences folder ") + dir);
        return;
    }
    // The library's own writer and its rules: a link is written through to
    // the regular file it names, never replaced; a FIFO or device put at the
    // path is refused rather than replaced (the next launch moves it aside).
    const QString path = filePath(domain);
    if (const auto failure = DataFile::writeAtomically(path, bytes)) {
        onDisk.remove(domain);
        Log::error(QStringLiteral("Could not write preferences ") + path + QStringLiteral(": ") + *failure);
        return;
    }
    onDisk.insert(domain, bytes);
}

void FileDefaultsStorage::erase(const QString& domain) {
    onDisk.remove(domain);
    QFile file(filePath(domain));
    if (file.exists() && !file.remove())
        Log::error(QStringLiteral("Could not remove preferences ") + file.fileName() + QStringLiteral(": ") +
                   file.errorString());
}

} // namespace tessik
