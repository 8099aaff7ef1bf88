#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace tessik {

// Where the preference domains live. Values are already normalised to the
// store's kinds (see UserDefaults). One storage may hold many domains; every
// UserDefaults over the same storage and domain sees the same values.
class DefaultsStorage {
public:
    virtual ~DefaultsStorage();

    QVariant value(const QString& domain, const QString& key);
    QVariantMap values(const QString& domain);
    // An invalid QVariant removes the key. Each change is persisted at once.
    void setValue(const QString& domain, const QString& key, const QVariant& value);
    // Forgets the whole domain, persisted form included.
    void removeDomain(const QString& domain);

    // While writes are held, changes are kept in memory (and read back as
    // usual) and each changed domain is persisted once when the last hold is
    // released: a sequence of changes then waits for the disk once.
    void holdWrites();
    void releaseWrites();

protected:
    // What a domain holds when first used in this run.
    virtual QVariantMap load(const QString& domain) = 0;
    // key: the key whose change is being persisted.
    virtual void persist(const QString& domain, const QVariantMap& values, const QString& key) = 0;
    virtual void erase(const QString& domain) = 0;

private:
    QVariantMap& cached(const QString& domain);
    QHash<QString, QVariantMap> domains;
    int holds = 0;
    // The domains changed while held, with the last key changed in each.
    QHash<QString, QString> held;
};

// One JSON file per domain, <folder>/<domain>.json, each rewritten whole and
// atomically at every change, so a crash never leaves half a file. A change
// that leaves the file's bytes as they are (removing a key that is not
// there, storing the value a key already holds) writes nothing: every write
// waits for the disk, and launch makes such changes.
class FileDefaultsStorage final : public DefaultsStorage {
public:
    explicit FileDefaultsStorage(QString folder);
    QString filePath(const QString& domain) const;

protected:
    QVariantMap load(const QString& domain) override;
    void persist(const QString& domain, const QVariantMap& values, const QString& key) override;
    void erase(const QString& domain) override;

private:
    QString dir;
    // Domains whose file could neither be read nor moved aside: never overwritten.
    QSet<QString> unwritable;
    // Each domain's file as last read or written in this run.
    QHash<QString, QByteArray> onDisk;
};

} // namespace tessik
