#pragma once

// Per-application copy formats: which format a picked colour is copied in,
// chosen by the identifier of the application that was in front.

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QString>
#include <optional>

namespace tessik {

struct SmartFormatRules {
    bool isEnabled = true;
    // Application identifier, or a prefix of identifiers ending in ".", to a format id.
    QMap<QString, QString> rules;

    SmartFormatRules() = default;
    SmartFormatRules(bool isEnabled, QMap<QString, QString> rules);

    // The rules a fresh installation starts with.
    static const QMap<QString, QString>& defaultRules();
    // Display names of well-known applications, keyed like `rules`.
    static const QMap<QString, QString>& knownNames();

    // An exact rule first, then the longest prefix rule (a key ending in ".");
    // case-sensitive. Nothing when disabled or when no identifier is given.
    std::optional<QString> formatIDForBundleID(const std::optional<QString>& bundleID) const;

    // {"isEnabled": Boolean, "rules": {identifier: format id}}, both keys required.
    QJsonObject toJSON() const;
    static std::optional<SmartFormatRules> fromJSON(const QJsonValue& value);
    // The compact JSON data kept in the preferences.
    QByteArray toJSONData() const;
    static std::optional<SmartFormatRules> fromJSONData(const QByteArray& data);

    bool operator==(const SmartFormatRules&) const = default;
};

std::size_t qHash(const SmartFormatRules& rules, std::size_t seed = 0) noexcept;

} // namespace tessik
