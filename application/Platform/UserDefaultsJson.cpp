/*
 * Converts preference values to tagged JSON and back. encode and decode recurse through arrays and
 * dictionaries, tagging every nested value as well, while encodeDomain and decodeDomain apply them
 * to each top-level key. Decoding is strict: a value whose tag and JSON type disagree is refused
 * rather than converted. A failure inside a container spreads up to its top-level entry, where
 * decodeDomain drops that entry and keeps the others.
 */
#include "UserDefaultsJson.h"

#include "Palettes/JSONCoding.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <limits>

namespace tessik::UserDefaultsJson {
namespace {

QJsonObject tagged(const char* kind, const QJsonValue& value) {
    return QJsonObject{{QLatin1String(kind), value}};
}

QJsonValue encodeReal(double d) {
    // NaN has to be caught before the sign test, since it compares false with everything.
    if (std::isnan(d)) return QStringLiteral("nan");
    if (std::isinf(d)) return d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return d;
}

std::optional<double> decodeReal(const QJsonValue& v) {
    if (v.isDouble()) return v.toDouble();
    // toString gives an empty text for anything that is not a string, so a Boolean or an object
    // falls through to nothing.
    const QString s = v.toString();
    if (s == QLatin1String("nan")) return std::numeric_limits<double>::quiet_NaN();
    if (s == QLatin1String("inf")) return std::numeric_limits<double>::infinity();
    if (s == QLatin1String("-inf")) return -std::numeric_limits<double>::infinity();
    return std::nullopt;
}

} // namespace

QJsonValue encode(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
        return tagged("boolean", value.toBool());
    case QMetaType::LongLong:
        return tagged("integer", qint64(value.toLongLong()));
    case QMetaType::Double:
        return tagged("real", encodeReal(value.toDouble()));
    case QMetaType::QString:
        return tagged("text", value.toString());
    case QMetaType::QByteArray:
        // Base64 is plain ASCII, so Latin-1 carries it unchanged in both directions.
        return tagged("data", QString::fromLatin1(value.toByteArray().toBase64()));
    case QMetaType::QVariantList: {
        QJsonArray array;
        for (const QVariant& element : value.toList())
            array.append(encode(element));
        return tagged("array", array);
    }
    case QMetaType::QVariantMap: {
        QJsonObject object;
        const QVariantMap map = value.toMap();
        for (auto it = map.constBegin(); it != map.constEnd(); ++it)
            object.insert(it.key(), encode(it.value()));
        return tagged("dictionary", object);
    }
    default:
        // Null is not an object, so decode refuses it: an array holding such an element would not
        // read back at all. Values normalised by UserDefaults do not get here.
        return QJsonValue(QJsonValue::Null);
    }
}

std::optional<QVariant> decode(const QJsonValue& json) {
    if (!json.isObject()) return std::nullopt;
    const QJsonObject object = json.toObject();
    // Exactly one member is required, since with two the kind would be ambiguous.
    if (object.size() != 1) return std::nullopt;
    const QString kind = object.constBegin().key();
    const QJsonValue v = object.constBegin().value();
    if (kind == QLatin1String("boolean") && v.isBool()) return QVariant(v.toBool());
    if (kind == QLatin1String("integer") && v.isDouble()) {
        // Whole numbers within 64 bits only; the JSON parser keeps them exact.
        constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
        // toInteger returns the sentinel for a number that is not a whole 64-bit one. For 1.5 the
        // double differs from the sentinel, so it is refused; a stored -9223372036854775808 equals
        // it both ways and is accepted.
        const qint64 n = v.toInteger(sentinel);
        if (n == sentinel && v.toDouble() != double(sentinel)) return std::nullopt;
        return QVariant(qint64(n));
    }
    // The tag decides the kind, not the look of the number: {"real": 2} comes back as the double
    // 2.0.
    if (kind == QLatin1String("real")) {
        if (const auto d = decodeReal(v)) return QVariant(*d);
        return std::nullopt;
    }
    if (kind == QLatin1String("text") && v.isString()) return QVariant(v.toString());
    if (kind == QLatin1String("data") && v.isString()) {
        // Without the abort option, characters outside the alphabet would be skipped and damaged
        // text would decode to wrong bytes.
        const auto result =
            QByteArray::fromBase64Encoding(v.toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!result) return std::nullopt;
        return QVariant(*result);
    }
    if (kind == QLatin1String("array") && v.isArray()) {
        QVariantList list;
        for (const QJsonValue& element : v.toArray()) {
            const auto decoded = decode(element);
            // One bad element refuses the whole array, because leaving it out would shift the
            // positions of those after it.
            if (!decoded) return std::nullopt;
            list.append(*decoded);
        }
        return QVariant(list);
    }
    if (kind == QLatin1String("dictionary") && v.isObject()) {
        QVariantMap map;
        const QJsonObject members = v.toObject();
        for (auto it = members.constBegin(); it != members.constEnd(); ++it) {
            const auto decoded = decode(it.value());
            if (!decoded) return std::nullopt;
            map.insert(it.key(), *decoded);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

// Keys are kept sorted, so the order in which they were set does not show in the text.
// FileDefaultsStorage::persist compares these bytes to skip a write that changes nothing.
QByteArray encodeDomain(const QVariantMap& values) {
    QJsonObject object;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        object.insert(it.key(), encode(it.value()));
    return JSONCoding::write(QJsonDocument(object), QJsonDocument::Indented);
}

std::optional<QVariantMap> decodeDomain(const QByteArray& json, int* skipped) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    QVariantMap values;
    const QJsonObject object = document.object();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // `skipped` is only added to, never reset, so the caller has to start it at zero. An entry
        // counts once however many bad values it contains.
        if (const auto decoded = decode(it.value()))
            values.insert(it.key(), *decoded);
        else if (skipped)
            ++*skipped;
    }
    return values;
}

} // namespace tessik::UserDefaultsJson
