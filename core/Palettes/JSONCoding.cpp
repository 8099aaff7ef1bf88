#include "Palettes/JSONCoding.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QTimeZone>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessik::JSONCoding {

namespace {

// QJsonDocument would write NaN and infinity as null, which reads back as a
// different record (or not at all): refuse the whole encoding instead.
void requireFinite(const QJsonValue& value) {
    switch (value.type()) {
    case QJsonValue::Double:
        if (!std::isfinite(value.toDouble()))
            throw JSONEncodingError(
                "The record holds a number that is not finite and cannot be written as JSON.");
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

// A text without escapes is decoded in one piece, and that decoding takes a
// U+FEFF at its start for a byte-order mark and drops it: a name or note
// that begins with one would lose it at the next launch. Written as the
// escape it reads back. Outside strings the document is ASCII, so the bytes
// of U+FEFF only ever stand inside one.
QByteArray escapingByteOrderMarks(QByteArray json) {
    static const QByteArray mark("\xef\xbb\xbf");
    if (json.contains(mark)) json.replace(mark, QByteArrayLiteral("\\ufeff"));
    return json;
}

// The four hexadecimal digits of an escape name a surrogate: D800 to DFFF.
bool isSurrogateEscape(const char* hex) {
    const auto digit = [](char c) { return isHex(QLatin1Char(c)); };
    const char second = char(hex[1] | 0x20); // lower case
    return (hex[0] | 0x20) == 'd' && ((second >= '8' && second <= '9') || (second >= 'a' && second <= 'f')) &&
           digit(hex[2]) && digit(hex[3]);
}

// QJsonDocument writes a pair of surrogates as its character's UTF-8 and a
// lone one as an escape, so every surrogate escape in its text is a lone
// one. Outside strings the text holds no backslash, and inside one a
// backslash always begins an escape: read left to right, escape by escape,
// a name that holds the six letters "\ud800" itself is never taken for one.
QByteArray withoutLoneSurrogates(QByteArray json) {
    if (!json.contains("\\ud") && !json.contains("\\uD")) return json;
    char* bytes = json.data();
    const qsizetype size = json.size();
    for (qsizetype i = 0; i + 1 < size; ++i) {
        if (bytes[i] != '\\') continue;
        if (bytes[i + 1] == 'u' && i + 5 < size && isSurrogateEscape(bytes + i + 2)) {
            std::memcpy(bytes + i + 2, "fffd", 4);
            i += 5;
        } else {
            ++i; // the escaped character, a backslash included
        }
    }
    return json;
}

} // namespace

QByteArray write(const QJsonDocument& document, QJsonDocument::JsonFormat format) {
    return withoutLoneSurrogates(document.toJson(format));
}

QByteArray encode(const QJsonObject& object) {
    requireFinite(object);
    // QJsonObject keeps its keys sorted, so the document is written in key order.
    return escapingByteOrderMarks(write(QJsonDocument(object), QJsonDocument::Indented));
}

QByteArray encode(const QJsonArray& array) {
    requireFinite(array);
    return escapingByteOrderMarks(write(QJsonDocument(array), QJsonDocument::Indented));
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

QJsonValue date(const QDateTime& date) {
    return dateText(date);
}

// "yyyy-MM-ddTHH:mm:ss" then "Z" or "+HH:mm"/"-HH:mm", ASCII digits only. Read
// by hand rather than by a regular expression: every swatch of the library
// has a date, and the library loads before anything shows.
std::optional<QDateTime> dateFromText(const QString& text) {
    const qsizetype length = text.size();
    if (length != 20 && length != 25) return std::nullopt;
    bool digitsOK = true;
    const auto number = [&](qsizetype at, int width) {
        int value = 0;
        for (qsizetype i = at; i < at + width; ++i) {
            const char16_t c = text[i].unicode();
            if (c < u'0' || c > u'9') digitsOK = false;
            value = value * 10 + int(c - u'0');
        }
        return value;
    };
    const auto is = [&](qsizetype at, char16_t c) { return text[at].unicode() == c; };
    if (!is(4, u'-') || !is(7, u'-') || !is(10, u'T') || !is(13, u':') || !is(16, u':')) return std::nullopt;
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const QTime time(number(11, 2), number(14, 2), number(17, 2));
    int offsetSeconds = 0;
    if (length == 20) {
        if (!is(19, u'Z')) return std::nullopt;
    } else {
        if ((!is(19, u'+') && !is(19, u'-')) || !is(22, u':')) return std::nullopt;
        const int hours = number(20, 2);
        const int minutes = number(23, 2);
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = (hours * 60 + minutes) * 60;
        if (is(19, u'-')) offsetSeconds = -offsetSeconds;
    }
    if (!digitsOK || !day.isValid() || !time.isValid()) return std::nullopt;
    const QDateTime local(day, time, Qt::OffsetFromUTC, offsetSeconds);
    if (!local.isValid()) return std::nullopt;
    return local.toUTC();
}

std::optional<QDateTime> readDate(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    return dateFromText(value.toString());
}

QString uuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QJsonValue uuid(const QUuid& id) {
    return uuidText(id);
}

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
    if (!i || *i < std::numeric_limits<int>::min() || *i > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*i);
}

std::optional<int> readSaturatedInt(const QJsonValue& value) {
    const auto i = readInteger(value);
    if (!i) return std::nullopt;
    return static_cast<int>(
        std::clamp<qint64>(*i, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace tessik::JSONCoding
