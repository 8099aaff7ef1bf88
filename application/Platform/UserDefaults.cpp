/*
 * Gives typed access to one preference domain; the values themselves live in a storage shared with
 * suites and write holds. What goes in through set is first reduced by normalised to a small set
 * of exact type ids. The strict readers then compare those ids instead of converting, so a number
 * is not handed out as text. boolValue is the lenient reader and interprets numbers and texts as
 * well.
 */
#include "UserDefaults.h"

#include "Foundation/Log.h"
#include "UserDefaultsStorage.h"

#include <QDir>
#include <limits>

namespace tessik {

UserDefaults& UserDefaults::standard() {
    // Built on the first call and kept until exit. The folder is worked out at that moment, so a
    // later change of XDG_CONFIG_HOME does not move it.
    static UserDefaults defaults(std::make_shared<FileDefaultsStorage>(configFolder()),
                                 QStringLiteral("app.tessik"));
    return defaults;
}

QString UserDefaults::configFolder() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative path would make the folder depend on the working directory, so it counts as
    // unset.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) base = QDir::homePath() + QLatin1String("/.config");
    return base + QLatin1String("/app.tessik");
}

UserDefaults::UserDefaults(std::shared_ptr<DefaultsStorage> storage_, QString domain_)
    : storage(std::move(storage_)), domain(std::move(domain_)) {}

// Shares ownership of the storage, so the release in the destructor stays valid even if `defaults`
// is destroyed first. The storage counts holds: with two nested, only the end of the last one
// persists the changes.
UserDefaults::HeldWrites::HeldWrites(const UserDefaults& defaults) : storage(defaults.storage) {
    storage->holdWrites();
}

UserDefaults::HeldWrites::~HeldWrites() {
    storage->releaseWrites();
}

bool UserDefaults::isValidDomainName(const QString& name) {
    // The name becomes a file name: nothing that could leave the folder.
    return !name.isEmpty() && !name.startsWith(QLatin1Char('.')) && !name.contains(QLatin1Char('/')) &&
           !name.contains(QLatin1Char('\\')) && !name.contains(QChar(0));
}

std::unique_ptr<UserDefaults> UserDefaults::suite(const QString& name) const {
    // The constructor takes any name unchecked, so the check has to come before it.
    if (!isValidDomainName(name)) return nullptr;
    return std::make_unique<UserDefaults>(storage, name);
}

std::optional<QVariant> UserDefaults::normalised(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return value;
    // Readers match LongLong exactly, so an int kept as it came would read as absent. Every value
    // of these types fits in qint64.
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::SChar:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return QVariant(qint64(value.toLongLong()));
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong: {
        const qulonglong n = value.toULongLong();
        // The cast below would turn larger numbers negative: 9223372036854775807 is kept,
        // 9223372036854775808 is refused.
        if (n > qulonglong(std::numeric_limits<qint64>::max())) return std::nullopt;
        return QVariant(qint64(n));
    }
    case QMetaType::Float:
        // Widening is exact, so the float's own rounding becomes visible: 0.1f is kept as about
        // 0.100000001490116.
        return QVariant(double(value.toFloat()));
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return QVariant(list);
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& element : value.toList()) {
            const auto n = normalised(element);
            // One element without a store form refuses the whole list, at any depth of nesting, so
            // a list is never stored with gaps. An empty list passes.
            if (!n) return std::nullopt;
            list.append(*n);
        }
        return QVariant(list);
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        if (value.typeId() == QMetaType::QVariantMap) {
            const QVariantMap source = value.toMap();
            for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
                const auto n = normalised(it.value());
                if (!n) return std::nullopt;
                map.insert(it.key(), *n);
            }
        } else {
            // A hash leaves as a map, because UserDefaultsJson::encode handles maps but not
            // hashes.
            const QVariantHash source = value.toHash();
            for (auto it = source.constBegin(); it != source.constEnd(); ++it) {
                const auto n = normalised(it.value());
                if (!n) return std::nullopt;
                map.insert(it.key(), *n);
            }
        }
        return QVariant(map);
    }
    default:
        return std::nullopt;
    }
}

QVariant UserDefaults::object(const QString& key) const {
    return storage->value(domain, key);
}

QVariantMap UserDefaults::dictionaryRepresentation() const {
    return storage->values(domain);
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    const auto n = normalised(value);
    // An invalid QVariant ends here too, so set cannot be used to remove a key; the value stored
    // before stays.
    if (!n) {
        Log::error(QStringLiteral("Preference \"") + key +
                   QStringLiteral("\" not stored: unsupported value type ") +
                   QString::fromLatin1(value.typeName() ? value.typeName() : "invalid"));
        return;
    }
    storage->setValue(domain, key, *n);
}

void UserDefaults::setStringArray(const QString& key, const QStringList& value) {
    set(key, QVariant(value));
}

void UserDefaults::remove(const QString& key) {
    // Bypasses set on purpose: normalised would refuse the invalid QVariant that tells the storage
    // to drop the key.
    storage->setValue(domain, key, QVariant());
}

void UserDefaults::removePersistentDomain(const QString& name) {
    if (isValidDomainName(name)) storage->removeDomain(name);
}

bool UserDefaults::boolValue(const QString& key) const {
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        // Fractions count as true, so 0.5 is true although it would truncate to zero.
        return v.toDouble() != 0.0;
    case QMetaType::QString: {
        const QString s = v.toString().trimmed();
        if (s.isEmpty()) return false;
        const QChar first = s.front().toLower();
        if (first == QLatin1Char('y') || first == QLatin1Char('t')) return true;
        qsizetype i = 0;
        // Skips one sign and then leading zeros; the next character must be 1 to 9. "-007" stops
        // at the 7 and is true, "0" and "+" run off the end and are false, and "0.5" stops at the
        // point and is false.
        if (s[i] == QLatin1Char('+') || s[i] == QLatin1Char('-')) ++i;
        while (i < s.size() && s[i] == QLatin1Char('0'))
            ++i;
        return i < s.size() && s[i] >= QLatin1Char('1') && s[i] <= QLatin1Char('9');
    }
    default:
        return false;
    }
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QString) return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QByteArray) return std::nullopt;
    return v.toByteArray();
}

std::optional<QStringList> UserDefaults::stringArray(const QString& key) const {
    const QVariant v = object(key);
    // An empty stored list gives an empty QStringList, not nothing. A single element that is not
    // text, as in ["a", 1], makes the whole result nothing.
    if (v.typeId() != QMetaType::QVariantList) return std::nullopt;
    QStringList result;
    for (const QVariant& element : v.toList()) {
        if (element.typeId() != QMetaType::QString) return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

std::optional<qint64> UserDefaults::integerForTesting(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::LongLong) return std::nullopt;
    return v.toLongLong();
}

} // namespace tessik
