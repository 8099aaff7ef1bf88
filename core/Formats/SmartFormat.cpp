/*
 * Maps an application identifier to the id of a copy format. A lookup tries the exact identifier
 * and then keys that end in a dot as prefixes, and yields only an id, which the caller has to
 * resolve to a format. The rules travel as a JSON object or as compact bytes, and reading either
 * form gives a complete set of rules or nothing.
 */
#include "SmartFormat.h"

#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"

#include <QHashFunctions>
#include <QJsonDocument>

namespace tessik {

SmartFormatRules::SmartFormatRules(bool isEnabled_, QMap<QString, QString> rules_)
    : isEnabled(isEnabled_), rules(std::move(rules_)) {}

// The values are format ids, here the built-in with the template "#{ARGB}". A default-constructed
// SmartFormatRules has an empty map, so these rules apply only where a caller puts them in.
const QMap<QString, QString>& SmartFormatRules::defaultRules() {
    // Keyed by the id the frontmost application carries on the Linux desktop
    // (its GTK application id, desktop-file id or window class): the Android
    // IDE's windows have the class "jetbrains-studio". An IDE that exists on
    // no Linux desktop has no rule: it could never be frontmost here.
    static const QMap<QString, QString> map{
        {QStringLiteral("jetbrains-studio"), QStringLiteral("android-argb")},
    };
    return map;
}

// Two keys can share one display name, as with Android Studio, so a name does not lead back to a
// single identifier.
const QMap<QString, QString>& SmartFormatRules::knownNames() {
    static const QMap<QString, QString> map{
        {QStringLiteral("com.figma.Desktop"), QStringLiteral("Figma")},
        {QStringLiteral("com.bohemiancoding.sketch3"), QStringLiteral("Sketch")},
        {QStringLiteral("com.adobe.Photoshop"), QStringLiteral("Photoshop")},
        {QStringLiteral("com.adobe.illustrator"), QStringLiteral("Illustrator")},
        {QStringLiteral("com.framerx.Framer"), QStringLiteral("Framer")},
        {QStringLiteral("com.apple.dt.Xcode"), QStringLiteral("Xcode")},
        {QStringLiteral("com.google.android.studio"), QStringLiteral("Android Studio")},
        {QStringLiteral("jetbrains-studio"), QStringLiteral("Android Studio")},
        {QStringLiteral("com.microsoft.VSCode"), QStringLiteral("Visual Studio Code")},
        {QStringLiteral("com.todesktop.230313mzl4w4u92"), QStringLiteral("Cursor")},
        {QStringLiteral("com.jetbrains."), QStringLiteral("JetBrains IDEs")},
        {QStringLiteral("com.sublimetext."), QStringLiteral("Sublime Text")},
        {QStringLiteral("com.googlecode.iterm2"), QStringLiteral("iTerm")},
        {QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal")},
        {QStringLiteral("com.apple.Keynote"), QStringLiteral("Keynote")},
        {QStringLiteral("com.tinyspeck.slackmacgap"), QStringLiteral("Slack")},
        {QStringLiteral("notion.id"), QStringLiteral("Notion")},
        {QStringLiteral("com.linear"), QStringLiteral("Linear")},
    };
    return map;
}

// The id is returned as stored, without checking that such a format exists. ColorFormat::find()
// turns an unknown one into Hex.
std::optional<QString> SmartFormatRules::formatIDForBundleID(const std::optional<QString>& bundleID) const {
    if (!isEnabled || !bundleID) return std::nullopt;
    const QString& id = *bundleID;
    if (const auto it = rules.constFind(id); it != rules.constEnd()) return *it;
    // Two different keys of one length cannot both prefix the same identifier,
    // so the longest applicable prefix is unique.
    const QString* best = nullptr;
    qsizetype bestLength = -1;
    // With the keys "com." and "com.jetbrains.", the identifier "com.jetbrains.clion" matches
    // both, and length 14 beats 4. A key without the final dot, such as "com.linear", matches only
    // exactly.
    for (auto it = rules.constBegin(); it != rules.constEnd(); ++it) {
        const QString& key = it.key();
        if (key.endsWith(u'.') && id.startsWith(key) && key.size() > bestLength) {
            // Points into the map, which this const method does not change, so the pointer holds
            // until the copy on return.
            best = &it.value();
            bestLength = key.size();
        }
    }
    if (!best) return std::nullopt;
    return *best;
}

QJsonObject SmartFormatRules::toJSON() const {
    QJsonObject map;
    for (auto it = rules.constBegin(); it != rules.constEnd(); ++it)
        map.insert(it.key(), it.value());
    return QJsonObject{{"isEnabled", isEnabled}, {"rules", map}};
}

std::optional<SmartFormatRules> SmartFormatRules::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue enabled = o.value(QLatin1String("isEnabled"));
    const QJsonValue map = o.value(QLatin1String("rules"));
    if (!enabled.isBool() || !map.isObject()) return std::nullopt;
    SmartFormatRules result(enabled.toBool(), {});
    const QJsonObject entries = map.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // One value that is not a string rejects the whole set, so no partly read rules are
        // returned.
        if (!it.value().isString()) return std::nullopt;
        // An identifier is shown where no application names it: bounded as a name is.
        result.rules.insert(NameBound::cut(it.key()), it.value().toString());
    }
    return result;
}

QByteArray SmartFormatRules::toJSONData() const {
    return JSONCoding::write(QJsonDocument(toJSON()), QJsonDocument::Compact);
}

// Empty or malformed bytes fail in the parser; valid JSON with an array at the top fails the
// object test. Both give nothing.
std::optional<SmartFormatRules> SmartFormatRules::fromJSONData(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return fromJSON(doc.object());
}

std::size_t qHash(const SmartFormatRules& r, std::size_t seed) noexcept {
    // The global scope is spelled out because the qHash declared in this namespace hides the
    // overload for bool.
    std::size_t h = ::qHash(r.isEnabled, seed);
    // QMap iterates in key order, so equal maps feed the same sequence whatever the order of
    // insertion. Each result seeds the next step.
    for (auto it = r.rules.constBegin(); it != r.rules.constEnd(); ++it)
        h = qHashMulti(h, it.key(), it.value());
    return h;
}

} // namespace tessik
