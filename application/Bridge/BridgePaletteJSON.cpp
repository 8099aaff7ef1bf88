#include "BridgePaletteJSON.h"

#include "Color/CSSColorParser.h"
#include "Palettes/EnteredText.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NameBound.h"

#include <QDateTime>
#include <QJsonArray>
#include <algorithm>
#include <cmath>

namespace tessik::BridgePaletteJSON {
namespace {

double unit(double value) {
    if (std::isnan(value) || value < 0) return 0;
    return value > 1 ? 1 : value;
}

std::optional<Swatch> swatch(const QJsonObject& request) {
    const QJsonValue hex = request.value(QLatin1String("hex"));
    if (!hex.isString()) return std::nullopt;
    std::optional<ColorValue> color = CSSColorParser::parse(hex.toString());
    if (!color) return std::nullopt;
    const QJsonValue alpha = request.value(QLatin1String("alpha"));
    if (alpha.isDouble()) color->alpha = unit(alpha.toDouble());
    // Whole: entered with the tree's other names (palette()).
    const QJsonValue name = request.value(QLatin1String("name"));
    return Swatch(QUuid::createUuid(), *color, name.isString() ? name.toString() : QString(), QString(),
                  QDateTime::currentDateTimeUtc());
}

// Names of palettes, groups and swatches come whole: they are cut once the
// tree is whole, where groups, and swatches of one group, the cut would make
// equal are told apart, and then trimmed (palette()). A palette or group
// whose name enters as nothing is refused here.
std::optional<Palette> convert(const QJsonObject& request) {
    const QJsonValue nameValue = request.value(QLatin1String("name"));
    const QString name = nameValue.isString() ? nameValue.toString() : QString();
    QList<Swatch> swatches;
    if (const auto elements = arrayOfObjects(request.value(QLatin1String("swatches"))))
        for (const QJsonValue& element : *elements)
            if (auto s = swatch(element.toObject())) swatches.append(*s);
    QList<Palette> children;
    if (const auto groups = arrayOfObjects(request.value(QLatin1String("groups")))) {
        for (const QJsonValue& element : *groups) {
            if (auto child = convert(element.toObject())) children.append(*child);
        }
    }
    if (NameBound::entered(name).isEmpty() || (swatches.isEmpty() && children.isEmpty())) return std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return Palette(QUuid::createUuid(), name, QString(), swatches, children, now, now);
}

// Whether groups nest past the limit (the request itself is level 1). Such a
// tree is refused as a whole rather than cut short.
bool nestsTooDeep(const QJsonObject& request, int depth) {
    if (depth > maximumPaletteDepth) return true;
    const auto groups = arrayOfObjects(request.value(QLatin1String("groups")));
    if (!groups) return false;
    for (const QJsonValue& element : *groups)
        if (nestsTooDeep(element.toObject(), depth + 1)) return true;
    return false;
}

// The swatch at `index` of the tree's swatches in the order allSwatches()
// gives them (a node's own, then each child's); null past the end.
const Swatch* swatchAt(const Palette& palette, qsizetype index) {
    if (index < palette.swatches.size()) return &palette.swatches[index];
    index -= palette.swatches.size();
    for (const Palette& child : palette.children) {
        const qsizetype count = child.totalCount();
        if (index < count) return swatchAt(child, index);
        index -= count;
    }
    return nullptr;
}

// Every name of a tree held to the rule (NameBound::bound), as entered: the
// cut is done, so this trims.
void enterNames(Palette& palette) {
    palette.name = NameBound::entered(palette.name);
    for (qsizetype i = 0; i < palette.swatches.size(); ++i)
        if (const QString name = NameBound::entered(palette.swatches.at(i).name);
            name != palette.swatches.at(i).name)
            palette.swatches.mutableAt(i).name = name;
    for (Palette& child : palette.children)
        enterNames(child);
}

} // namespace

QString requestName(const QJsonValue& value) {
    return value.isString() ? NameBound::entered(value.toString()) : QString();
}

QString hexText(const ColorValue& color) {
    return QStringLiteral("#") + color.hex();
}

std::optional<double> integralNumber(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double d = value.toDouble();
    if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
    return d;
}

std::optional<QJsonArray> arrayOfObjects(const QJsonValue& value) {
    if (!value.isArray()) return std::nullopt;
    const QJsonArray array = value.toArray();
    for (const QJsonValue& element : array)
        if (!element.isObject()) return std::nullopt;
    return array;
}

QJsonObject json(const Swatch& swatch) {
    const RGB rgb = swatch.color.srgb();
    QJsonObject object{
        {QStringLiteral("id"), JSONCoding::uuidText(swatch.id)},
        {QStringLiteral("hex"), hexText(swatch.color)},
        {QStringLiteral("alpha"), swatch.color.alpha},
        {QStringLiteral("rgb"), QJsonObject{{QStringLiteral("r"), unit(rgb.r)},
                                            {QStringLiteral("g"), unit(rgb.g)},
                                            {QStringLiteral("b"), unit(rgb.b)}}},
    };
    if (!swatch.name.isEmpty()) object.insert(QStringLiteral("name"), swatch.name);
    return object;
}

QJsonObject json(const Palette& palette) {
    QJsonArray swatches;
    for (const Swatch& s : palette.swatches)
        swatches.append(json(s));
    QJsonArray children;
    for (const Palette& child : palette.children)
        children.append(json(child));
    QJsonObject object{
        {QStringLiteral("id"), JSONCoding::uuidText(palette.id)},
        {QStringLiteral("name"), palette.name},
        {QStringLiteral("swatches"), swatches},
        {QStringLiteral("children"), children},
    };
    if (!palette.note.isEmpty()) object.insert(QStringLiteral("note"), palette.note);
    return object;
}

QJsonObject listEntry(const Palette& palette) {
    // The colours are read where they are: the list is written for every
    // palette, and copying a group's swatches to pick one cost more than the rest.
    QJsonArray preview;
    const qsizetype childCount = palette.children.size();
    if (childCount > 0) {
        const qsizetype taken = std::min<qsizetype>(childCount, 10);
        for (qsizetype i = 0; i < taken; ++i) {
            const Palette& child = palette.children[childCount > 10 ? i * childCount / 10 : i];
            if (const Swatch* middle = swatchAt(child, child.totalCount() / 2))
                preview.append(hexText(middle->color));
        }
    } else {
        for (qsizetype i = 0; i < std::min<qsizetype>(palette.swatches.size(), 10); ++i)
            preview.append(hexText(palette.swatches[i].color));
    }
    return QJsonObject{
        {QStringLiteral("id"), JSONCoding::uuidText(palette.id)},
        {QStringLiteral("name"), palette.name},
        {QStringLiteral("count"), qint64(palette.totalCount())},
        {QStringLiteral("groups"), qint64(childCount)},
        {QStringLiteral("preview"), preview},
    };
}

std::optional<Palette> palette(const QJsonObject& request) {
    if (nestsTooDeep(request, 1)) return std::nullopt;
    std::optional<Palette> converted = convert(request);
    if (converted) {
        NameBound::bound(*converted);
        enterNames(*converted);
    }
    return converted;
}

} // namespace tessik::BridgePaletteJSON
