#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QVariant>
#include <QVariantMap>
#include <optional>

// The file form of a preference domain. JSON alone would lose kinds the
// reading rules depend on (an integer 1 and a Boolean true, a real 2.0 and an
// integer 2, bytes and text), so every value is written as a one-member
// object naming its kind:
//   {"boolean": true}  {"integer": 42}  {"real": 0.5}  {"text": "hex"}
//   {"data": "<base64>"}  {"array": [..]}  {"dictionary": {"k": ..}}
// Non-finite reals, which JSON has no number for, are written as the texts
// "nan", "inf" and "-inf".
namespace tessik::UserDefaultsJson {

QJsonValue encode(const QVariant& value);
// Nothing for a value of no known kind.
std::optional<QVariant> decode(const QJsonValue& json);

// The whole domain as an object of key -> tagged value, indented.
QByteArray encodeDomain(const QVariantMap& values);
// Nothing when the text is not a JSON object; entries that don't decode are
// left out and counted in `skipped`.
std::optional<QVariantMap> decodeDomain(const QByteArray& json, int* skipped = nullptr);

} // namespace tessik::UserDefaultsJson
