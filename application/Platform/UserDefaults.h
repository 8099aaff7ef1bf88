#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace tessik {

class DefaultsStorage;

// A typed preference store: one named domain of a storage. Each value keeps
// its kind, which the preferences' reading rules depend on:
//   Boolean (bool), Integer (qint64), Real (double), Text (QString),
//   Data (QByteArray), Array (QVariantList) and Dictionary (QVariantMap).
// Every change is written at once. Used on the main thread only.
class UserDefaults {
public:
    enum class Kind { Boolean, Integer, Real, Text, Data, Array, Dictionary };

    // The application's own domain "app.tessik", stored as JSON files in
    // configFolder().
    static UserDefaults& standard();
    // $XDG_CONFIG_HOME/app.tessik (when that variable holds an absolute path),
    // else ~/.config/app.tessik.
    static QString configFolder();

    UserDefaults(std::shared_ptr<DefaultsStorage> storage, QString domain);

    const QString& domainName() const { return domain; }
    // Another domain of the same storage ("suite"); nothing when the name
    // cannot be a domain (empty, a path, a hidden name).
    std::unique_ptr<UserDefaults> suite(const QString& name) const;
    static bool isValidDomainName(const QString& name);
    // The value in its store form: integers of every width become qint64,
    // floats double, string lists arrays of text. Nothing for other types.
    static std::optional<QVariant> normalised(const QVariant& value);

    // The stored value, an invalid QVariant when absent.
    QVariant object(const QString& key) const;
    bool containsForTesting(const QString& key) const { return object(key).isValid(); }
    QVariantMap dictionaryRepresentation() const;

    // Stores a value of one of the kinds; values of other types are refused
    // (logged, nothing stored).
    void set(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { set(key, QVariant(value)); }
    void setInteger(const QString& key, qint64 value) { set(key, QVariant(value)); }
    void setReal(const QString& key, double value) { set(key, QVariant(value)); }
    void setText(const QString& key, const QString& value) { set(key, QVariant(value)); }
    void setData(const QString& key, const QByteArray& value) { set(key, QVariant(value)); }
    void setStringArray(const QString& key, const QStringList& value);
    void remove(const QString& key);

    // Removes every key of the named domain of this storage.
    void removePersistentDomain(const QString& name);

    // The store's Boolean reading: a Boolean as is, a number when it is not
    // zero, a text starting with y, t or a non-zero digit; false otherwise
    // and when absent.
    bool boolValue(const QString& key) const;
    // Strict readers: nothing unless the stored value is of that kind.
    std::optional<QString> string(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QStringList> stringArray(const QString& key) const;
    std::optional<qint64> integerForTesting(const QString& key) const;

    // Holds the writes of this storage (every domain) while it lives; see
    // DefaultsStorage::holdWrites.
    class HeldWrites {
    public:
        explicit HeldWrites(const UserDefaults& defaults);
        ~HeldWrites();
        HeldWrites(const HeldWrites&) = delete;
        HeldWrites& operator=(const HeldWrites&) = delete;

    private:
        std::shared_ptr<DefaultsStorage> storage;
    };

private:
    std::shared_ptr<DefaultsStorage> storage;
    QString domain;
};

} // namespace tessik
