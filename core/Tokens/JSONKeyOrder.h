#pragma once

// The order in which a JSON text writes the keys of some of its objects.
// QJsonObject keeps its keys sorted, so "the first mode of a variable" as the
// file wrote it is lost once the text is parsed; this reads it again from the
// text itself.

#include <QHash>
#include <QString>
#include <QStringList>

namespace tessik::JSONKeyOrder {

// A member's place in a document as a JSON Pointer: "/" and then the key
// (with "~" written "~0" and "/" written "~1") or the array index, per level.
QString pointerSegment(const QString& key);
QString pointerSegment(qsizetype index);

// For every object that is the value of a member named `memberName`, its keys
// in the order the text writes them (a repeated key at its first place),
// under the object's pointer. Text that does not read as JSON gives what was
// found before the fault; the caller then falls back to the parsed order.
QHash<QString, QStringList> keysOfObjectsNamed(const QString& text, const QString& memberName);
// The same for the objects under any of these names, in one reading.
QHash<QString, QStringList> keysOfObjectsNamed(const QString& text, const QStringList& memberNames);

} // namespace tessik::JSONKeyOrder
