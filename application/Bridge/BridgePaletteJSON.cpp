#include "BridgePaletteJSON.h"

#include "Color/CSSColorParser.h"
#include "Palettes/JSONCoding.h"

#include <QDateTime>
#include <QJsonArray>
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
    const QJsonValue name = request.value(QLatin1String("name"));
    return Swatch(QUuid::createUuid(), *color, name.isString() ? trimmedSpacesAndTabs(name.toString()) : QString(),
                  QString(), QDateTime::currentDateTimeUtc());
}

std::optional<Palette> convert(const QJsonObject& request) {
    const QJsonValue nameValue = request.value(QLatin1String("name"));
    const QString name = nameValue.isString() ? trimmedSpacesAndTabs(nameValue.toString()) : QString();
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
    if (name.isEmpty() || (swatches.isEmpty() && children.isEmpty())) return std::nullopt;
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

} // namespace

QString trimmedSpacesAndTabs(const QString& text) {
    auto isSpace = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpace(text[start])) ++start;
    while (end > start && isSpace(text[end - 1])) --end;
    return text.mid(start, end - start);
}

QString hexText(const ColorValue& color) { return QStringLiteral("#") + color.hex(); }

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
    QList<Swatch> chosen;
    const qsizetype childCount = palette.children.size();
    if (childCount > 0) {
        QList<qsizetype> taken;
        if (childCount > 10) {
            for (qsizetype i = 0; i < 10; ++i)
                taken.append(i * childCount / 10);
        } else {
            for (qsizetype i = 0; i < childCount; ++i)
                taken.append(i);
        }
        for (qsizetype index : taken) {
            const QList<Swatch> all = palette.children[index].allSwatches();
            if (!all.isEmpty()) chosen.append(all[all.size() / 2]);
        }
    } else {
        chosen = palette.swatches.mid(0, 10).toList();
    }
    QJsonArray preview;
    for (const Swatch& s : chosen)
        preview.append(hexText(s.color));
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
    return convert(request);
}

} // namespace tessik::BridgePaletteJSON
