#pragma once

// The one JSON writer and the shared readers of the library files and the
// backup. Every stored file goes through encode(): pretty-printed, object keys
// sorted, dates as ISO 8601 in UTC to the whole second, UUIDs as upper-case
// text without braces, integers as integers, U+FEFF as the escape "\ufeff"
// (so that a text beginning with it reads back whole), a lone surrogate as
// U+FFFD (JSON readers refuse it). Non-finite numbers are refused rather
// than silently written as null.

#include <QByteArray>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUuid>
#include <optional>
#include <stdexcept>

namespace tessik {

// Raised when a record cannot be encoded (a NaN or infinite number anywhere).
class JSONEncodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace JSONCoding {

// Pretty-printed JSON with sorted keys; throws JSONEncodingError when any
// number in the value is NaN or infinite.
QByteArray encode(const QJsonObject& object);
QByteArray encode(const QJsonArray& array);

// The document as QJsonDocument writes it, but with every lone surrogate,
// which it writes as a "\udXXX" escape that strict readers (jq, browsers'
// and Python's) refuse, as U+FFFD. Every JSON text the program writes, to
// its files, its preferences, the bridge or another program, goes through
// this, whatever text reaches it.
QByteArray write(const QJsonDocument& document, QJsonDocument::JsonFormat format);

// Parses a whole document; nothing on invalid JSON. The top level may be an
// object or an array.
std::optional<QJsonValue> decode(const QByteArray& bytes);

// "2025-01-31T09:30:00Z": UTC, sub-seconds dropped.
QString dateText(const QDateTime& date);
QJsonValue date(const QDateTime& date);
// ISO 8601 internet date-time with "Z" or a "+hh:mm" offset, whole seconds
// only; the result is in UTC.
std::optional<QDateTime> dateFromText(const QString& text);
std::optional<QDateTime> readDate(const QJsonValue& value);

// Canonical upper-case hyphenated text, no braces.
QString uuidText(const QUuid& id);
QJsonValue uuid(const QUuid& id);
// Accepts only the 36-character hyphenated form (either case); braces,
// missing hyphens and other lengths are refused.
std::optional<QUuid> uuidFromText(QStringView text);
std::optional<QUuid> readUUID(const QJsonValue& value);

// An integral number that fits in 64 bits. Integers written as integers read
// back exactly over the whole 64-bit range; a number stored as a fraction is
// refused.
std::optional<qint64> readInteger(const QJsonValue& value);
// As readInteger, restricted to the range of int.
std::optional<int> readInt(const QJsonValue& value);
// As readInteger, with a value beyond the range of int brought to its nearest
// end: for counts and limits whose callers clamp them further anyway, so that
// a huge stored number does not make the whole record unreadable.
std::optional<int> readSaturatedInt(const QJsonValue& value);

// A key whose value is JSON null counts as missing.
inline bool isMissing(const QJsonObject& object, QLatin1String key) {
    const QJsonValue v = object.value(key);
    return v.isUndefined() || v.isNull();
}

} // namespace JSONCoding
} // namespace tessik
