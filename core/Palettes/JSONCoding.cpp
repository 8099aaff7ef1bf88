#include "Palettes/JSONCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::JSONCoding {

namespace {

// QJsonDocument would write NaN and infinity as null, which reads back as a
// different record (or not at all): refuse the whole encoding instead.
void requireFinite(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            throw JSONEncodingError("The record holds a number that is not finite and cannot be written as JSON.");
        break;
    case QJsonValue::Array:
        for (const QJsonValue& element : value.toArray())
            requireFinite(element);
        break;
    case QJsonValue::Object: {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            requireFinite(it.value());
        break;
    }
    default:
        break;
    }
}

bool isHex(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

QByteArray encode(const QJsonObject& object) {
    requireFinite(object);
    // QJsonObject keeps its keys sorted, so the document is written in key order.
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

QByteArray encode(const QJsonArray& array) {
    requireFinite(array);
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

std::optional<QJsonValue> decode(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError) return std::nullopt;
    if (document.isObject()) return QJsonValue(document.object());
    if (document.isArray()) return QJsonValue(document.array());
    return std::nullopt;
}

QString dateText(const QDateTime& date) {
    const QDateTime utc = date.toUTC();
    return utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

QJsonValue date(const QDateTime& date) { return dateText(date); }

std::optional<QDateTime> dateFromText(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(
        "^([0-9]{4})-([0-9]{2})-([0-9]{2})T([0-9]{2}):([0-9]{2}):([0-9]{2})(Z|([+-])([0-9]{2}):([0-9]{2}))$"));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!day.isValid() || !time.isValid()) return std::nullopt;
    int offsetSeconds = 0;
    if (m.captured(7) != QLatin1String("Z")) {
        const int hours = m.captured(9).toInt();
        const int minutes = m.captured(10).toInt();
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (m.captured(8) == QLatin1String("-")) offsetSeconds = -offsetSeconds;
    }
    const QDateTime local(day, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

std::optional<QDateTime> readDate(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return dateFromText(value.toString());
}

QString uuidText(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }

QJsonValue uuid(const QUuid& id) { return uuidText(id); }

std::optional<QUuid> uuidFromText(QStringView text) {
    if (text.size() != 36) return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphenPlace ? text[i] != u'-' : !isHex(text[i])) return std::nullopt;
    }
    return QUuid::fromString(text);
}

std::optional<QUuid> readUUID(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return uuidFromText(value.toString());
}

std::optional<qint64> readInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    // Numbers written without a fraction are kept as 64-bit integers by the
    // parser; going through double would round those above 2^53.
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong) return variant.toLongLong();
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    constexpr double twoTo63 = 9223372036854775808.0;
    if (d < -twoTo63 || d >= twoTo63) return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<int> readInt(const QJsonValue& value) {
    const auto i = readInteger(value);
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max()) return std::nullopt;
    return static_cast<int>(*i);
}

std::optional<int> readSaturatedInt(const QJsonValue& value) {
    const auto i = readInteger(value);
    if (!i) return std::nullopt;
    return static_cast<int>(std::clamp<qint64>(*i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace tessik::JSONCoding
