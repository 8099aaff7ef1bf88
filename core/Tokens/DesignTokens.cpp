/*
 * Converts colour tokens and token sets to JSON objects and back. Reading is all or nothing: a
 * value of the wrong type gives nullopt, and a set passes each array element to the token reader
 * and fails with it. Writing uses the same key names, so a key renamed on one side must be renamed
 * on the other or stored sets stop loading.
 */
#include "Tokens/DesignTokens.h"

#include "Palettes/JSONCoding.h"

#include <QJsonArray>

namespace tessik {

std::optional<DesignToken> DesignToken::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue set = o.value(QLatin1String("set"));
    if (!name.isString() || !set.isString()) return std::nullopt;
    const auto color = ColorValue::fromJSON(o.value(QLatin1String("color")));
    if (!color) return std::nullopt;
    return DesignToken(name.toString(), *color, set.toString());
}

QJsonObject DesignToken::toJSON() const {
    // The group is left out, so a token that has one compares unequal to itself once read back.
    return QJsonObject{{QStringLiteral("name"), name},
                       {QStringLiteral("color"), color.toJSON()},
                       {QStringLiteral("set"), set}};
}

std::optional<TokenSet> TokenSet::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();
    const auto id = JSONCoding::readUUID(o.value(QLatin1String("id")));
    const QJsonValue name = o.value(QLatin1String("name"));
    const QJsonValue tokens = o.value(QLatin1String("tokens"));
    const auto importedAt = JSONCoding::readDate(o.value(QLatin1String("importedAt")));
    // Must come before the dereferences below. An empty name or an empty token array still passes.
    if (!id || !name.isString() || !tokens.isArray() || !importedAt) return std::nullopt;

    TokenSet result(*id, name.toString(), std::nullopt, {}, *importedAt);
    // Without the key the path stays nullopt; a number there rejects the whole set.
    if (!JSONCoding::isMissing(o, QLatin1String("sourcePath"))) {
        const QJsonValue sourcePath = o.value(QLatin1String("sourcePath"));
        if (!sourcePath.isString()) return std::nullopt;
        result.sourcePath = sourcePath.toString();
    }
    for (const QJsonValue& element : tokens.toArray()) {
        auto token = DesignToken::fromJSON(element);
        if (!token) return std::nullopt;
        // Appending keeps the array's order, and tokens with equal names all stay.
        result.tokens.append(std::move(*token));
    }
    return result;
}

QJsonObject TokenSet::toJSON() const {
    QJsonArray array;
    for (const DesignToken& token : tokens)
        array.append(token.toJSON());
    QJsonObject o{
        {QStringLiteral("id"), JSONCoding::uuid(id)},
        {QStringLiteral("name"), name},
        {QStringLiteral("tokens"), array},
        {QStringLiteral("importedAt"), JSONCoding::date(importedAt)},
    };
    // No path means no key, while an empty path is still written.
    if (sourcePath) o.insert(QStringLiteral("sourcePath"), *sourcePath);
    return o;
}

} // namespace tessik
