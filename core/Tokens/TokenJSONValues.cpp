/*
 * Sorts single JSON values by the keys they carry and the kinds of value behind them, and turns an
 * r, g, b object into a colour. Nothing is kept between calls, so an answer depends on the
 * argument alone. The walk branches on formOf, and isLeaf asks the same question for its depth
 * limit. Both rest on the tests for colour and alias objects, so changing either test also moves
 * the line between a token and a group.
 */
#include "Tokens/TokenJSONValues.h"

#include "Color/ColorSpaces.h"

#include <algorithm>
#include <cmath>

namespace tessik::TokenJSON {

bool isColorObject(const QJsonValue& value) {
    if (!value.isObject()) return false;
    const QJsonObject o = value.toObject();
    return o.value(QLatin1String("r")).isDouble() && o.value(QLatin1String("g")).isDouble() &&
           o.value(QLatin1String("b")).isDouble();
}

bool isAliasObject(const QJsonValue& value) {
    if (!value.isObject()) return false;
    const QJsonObject o = value.toObject();
    return o.value(QLatin1String("name")).isString() && !o.contains(QLatin1String("r"));
}

std::optional<ColorValue> colorObject(const QJsonObject& o) {
    const QJsonValue rv = o.value(QLatin1String("r")), gv = o.value(QLatin1String("g")),
                     bv = o.value(QLatin1String("b"));
    if (!rv.isDouble() || !gv.isDouble() || !bv.isDouble()) return std::nullopt;
    double r = rv.toDouble(), g = gv.toDouble(), b = bv.toDouble();
    // The largest component settles the scale for all three: 255, 0.5, 0 becomes 1, about 0.002,
    // 0, while 1, 1, 1 stays white.
    if (std::max({r, g, b}) > 1) {
        r /= 255;
        g /= 255;
        b /= 255;
    }
    double alpha = 1;
    const QJsonValue av = o.value(QLatin1String("a"));
    if (av.isDouble()) {
        alpha = av.toDouble();
        // Alpha has a scale test of its own: 128 becomes about 0.5 even beside components on 0 to
        // 1. The clamp then brings a negative alpha to 0.
        if (alpha > 1) alpha /= 255;
    }
    alpha = std::clamp(alpha, 0.0, 1.0);
    const ColorValue color(Transfer::srgbToLinear(r), Transfer::srgbToLinear(g), Transfer::srgbToLinear(b),
                           alpha, ColorProfile::sRGB);
    // A huge component (1e300) turns infinite through the transfer curve; such
    // a colour could never be saved, so it is no colour.
    if (!std::isfinite(color.lr) || !std::isfinite(color.lg) || !std::isfinite(color.lb) || std::isnan(alpha))
        return std::nullopt;
    return color;
}

bool isColorType(const QJsonValue& type) {
    // A missing type arrives as an undefined value, which is no string, and so passes.
    return !type.isString() || type.toString().toLower() == QLatin1String("color");
}

bool isVariableAlias(const QJsonObject& o) {
    return o.value(QLatin1String("type")).toString() == QLatin1String("VARIABLE_ALIAS");
}

bool isColourSpaceObject(const QJsonValue& value) {
    // Anything but an object converts to an empty one here, so it answers false without a test of
    // its own.
    const QJsonObject o = value.toObject();
    return o.contains(QLatin1String("colorSpace")) && o.contains(QLatin1String("components"));
}

bool isWrapperKey(const QString& key) {
    return key == QLatin1String("collections") || key == QLatin1String("modes") ||
           key == QLatin1String("variables") || key == QLatin1String("meta");
}

bool isCollection(const QJsonObject& o) {
    return o.contains(QLatin1String("modes")) || o.value(QLatin1String("variables")).isArray() ||
           o.value(QLatin1String("variables")).isObject();
}

Form formOf(const QJsonObject& o) {
    const bool hasValue = o.contains(QLatin1String("value"));
    // Tested before the token forms: {"name": "bg", "value": "#fff"} is a variable, though its
    // "value" alone would make it a token.
    if (o.value(QLatin1String("name")).isString() && (hasValue || o.contains(QLatin1String("valuesByMode"))))
        return Form::variable;
    const bool hasDollarValue = o.contains(QLatin1String("$value"));
    if (!hasDollarValue && !hasValue) return Form::group;
    // A token's value that is a plain object makes the token a group.
    const QJsonValue value = o.value(hasDollarValue ? QLatin1String("$value") : QLatin1String("value"));
    // {"value": {"r": 1, "g": 0, "b": 0}} is a token; {"value": {"dark": "#000"}} is a group, so
    // the walk goes on to what is inside it.
    return value.isObject() && !isColorObject(value) && !isAliasObject(value) ? Form::group : Form::token;
}

QJsonValue tokenType(const QJsonObject& o) {
    return o.contains(QLatin1String("$type")) ? o.value(QLatin1String("$type"))
                                              : o.value(QLatin1String("type"));
}

bool isLeaf(const QJsonValue& value) {
    return value.isObject() && formOf(value.toObject()) != Form::group;
}

} // namespace tessik::TokenJSON
