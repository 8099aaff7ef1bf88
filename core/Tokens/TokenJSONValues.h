#pragma once

// What the values of a design-token JSON document stand for: colour objects
// ({"r", "g", "b"}), references by name, a design tool's aliases, colours
// written in a colour space (recognised, not read), and the three forms an
// object takes (a design tool's variable, a token, or a group of either).
// Pure functions.

#include "Color/ColorValue.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace tessik::TokenJSON {

// {"r", "g", "b"}, all numbers.
bool isColorObject(const QJsonValue& value);
// An object with a text "name" and no "r": a reference to that name.
bool isAliasObject(const QJsonValue& value);
// The colour of a colour object: components on 0 to 1, or on 0 to 255 when
// any is above 1; alpha likewise. Nothing for components that are no colour.
std::optional<ColorValue> colorObject(const QJsonObject& o);
// No type, or one that reads "color" in any case.
bool isColorType(const QJsonValue& type);
// A design tool's alias: {"type": "VARIABLE_ALIAS", "id": …} or with a "name".
bool isVariableAlias(const QJsonObject& o);
// A colour as the current W3C format writes it: {"colorSpace": "srgb",
// "components": [1, 0, 0], "alpha": 1, "hex": "#ff0000"}. Such a value is not
// read (its token is walked as a group); it is only recognised, so that the
// import can say why the token was left out.
bool isColourSpaceObject(const QJsonValue& value);
// Keys whose object or array is walked as if its members stood in its place.
bool isWrapperKey(const QString& key);
// An object that holds a collection's modes or variables is one (a mode
// that lists its own variables excepted).
bool isCollection(const QJsonObject& o);

// A variable, a token, or neither (then a group).
enum class Form { variable, token, group };
Form formOf(const QJsonObject& o);
// A token's "$type", else its "type".
QJsonValue tokenType(const QJsonObject& o);
// A variable or a token: what the walk reads however deep it stands.
bool isLeaf(const QJsonValue& value);

} // namespace tessik::TokenJSON
