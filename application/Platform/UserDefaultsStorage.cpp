#include "UserDefaultsStorage.h"

#include "Foundation/Log.h"
#include "UserDefaultsJson.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace tessik {

DefaultsStorage::~DefaultsStorage() = default;

QVariantMap& DefaultsStorage::cached(const QString& domain) {
    auto it = domains.find(domain);
    if (it == domains.end())
        it = domains.insert(domain, load(domain));
    return *it;
}

QVariant DefaultsStorage::value(const QString& domain, const QString& key) { return cached(domain).value(key); }

QVariantMap DefaultsStorage::values(const QString& domain) { return cached(domain); }

void DefaultsStorage::setValue(const QString& domain, const QString& key, const QVariant& value) {
    QVariantMap& map = cached(domain);
    if (value.isValid())
        map.insert(key, value);
    else
        map.remove(key);
    persist(domain, map, key);
}

void DefaultsStorage::removeDomain(const QString& domain) {
    domains.insert(domain, QVariantMap());
    erase(domain);
}

FileDefaultsStorage::FileDefaultsStorage(QString folder) : dir(std::move(folder)) {}

QString FileDefaultsStorage::filePath(const QString& domain) const {
    return dir + QLatin1Char('/') + domain + QLatin1String(".json");
}

QVariantMap FileDefaultsStorage::load(const QString& domain) {
    QFile file(filePath(domain));
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly)) {
        Log::error(QStringLiteral("Could not read preferences ") + file.fileName() + QStringLiteral(": ") +
                   file.errorString());
        return {};
    }
    const auto values = UserDefaultsJson::decodeDomain(file.readAll());
    if (!values) {
        Log::error(QStringLiteral("Preferences file is not valid and was ignored: ") + file.fileName());
        return {};
    }
    return *values;
}

void FileDefaultsStorage::persist(const QString& domain, const QVariantMap& values, const QString&) {
    if (!QDir().mkpath(dir)) {
        Log::error(QStringLiteral("Could not create the preferences folder ") + dir);
        return;
    }
    QSaveFile file(filePath(domain));
    if (!file.open(QIODevice::WriteOnly) || file.write(UserDefaultsJson::encodeDomain(values)) < 0 ||
        !file.commit()) {
        Log::error(QStringLiteral("Could not write preferences ") + file.fileName() + QStringLiteral(": ") +
                   file.errorString());
    }
}

void FileDefaultsStorage::erase(const QString& domain) {
    QFile file(filePath(domain));
    if (file.exists() && !file.remove())
        Log::error(QStringLiteral("Could not remove preferences ") + file.fileName() + QStringLiteral(": ") +
                   file.errorString());
}

} // namespace tessik
