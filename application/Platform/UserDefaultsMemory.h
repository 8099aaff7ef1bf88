#pragma once

#include "UserDefaultsStorage.h"

#include <QList>
#include <QPair>

namespace tessik {

// Test double: domains kept in memory only. It records every write so tests
// can tell that a value was written even when it did not change.
class MemoryDefaultsStorage final : public DefaultsStorage {
public:
    // (domain, key) of each write, in order; a removed domain appears with an
    // empty key.
    QList<QPair<QString, QString>> writes;

    // Seeds a domain as if an earlier run had left these values; call before
    // the domain is first read.
    void seed(const QString& domain, const QVariantMap& values) { seeded.insert(domain, values); }

protected:
    QVariantMap load(const QString& domain) override { return seeded.value(domain); }
    void persist(const QString& domain, const QVariantMap&, const QString& key) override {
        writes.append({domain, key});
    }
    void erase(const QString& domain) override {
        writes.append({domain, QString()});
        seeded.remove(domain);
    }

private:
    QHash<QString, QVariantMap> seeded;
};

} // namespace tessik
