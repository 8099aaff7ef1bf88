/*
 * Holds the stored and displayed forms of the design system settings. toJSON() writes the enums as
 * words through toRawValue, and fromJSON() turns them back by searching the lists that allCurves()
 * and its siblings return, so words and lists have to stay in step. Decoding is all or nothing: a
 * spec comes back whole or not at all. names() supplies the step labels that displayName()
 * shortens to a range.
 */
#include "Palettes/DesignSystemSpec.h"
#include "RawValue.h"

#include "Palettes/JSONCoding.h"

#include <QJsonArray>
#include <algorithm>

namespace tessik::DesignSystemGenerator {

// These words are what a stored spec contains. Renaming one makes fromJSON reject specs saved with
// the old word, so they are no place for display text.
QString toRawValue(Curve curve) {
    switch (curve) {
    case Curve::sevranta:
        return QStringLiteral("sevranta");
    case Curve::linear:
        return QStringLiteral("linear");
    case Curve::tailwind:
        return QStringLiteral("tailwind");
    }
    return {};
}

QString toRawValue(StepNaming naming) {
    switch (naming) {
    case StepNaming::tailwind:
        return QStringLiteral("tailwind");
    case StepNaming::hundreds:
        return QStringLiteral("hundreds");
    case StepNaming::tens:
        return QStringLiteral("tens");
    case StepNaming::numeric:
        return QStringLiteral("numeric");
    }
    return {};
}

QString toRawValue(Gamut gamut) {
    switch (gamut) {
    case Gamut::sRGB:
        return QStringLiteral("sRGB");
    case Gamut::displayP3:
        return QStringLiteral("displayP3");
    }
    return {};
}

// The search covers what allCurves() lists, so a new enumerator needs an entry there as well as a
// word in toRawValue before a spec using it can be read back.
std::optional<Curve> curveFromRawValue(const QString& raw) {
    return caseWithRawValue(allCurves(), raw);
}
std::optional<StepNaming> stepNamingFromRawValue(const QString& raw) {
    return caseWithRawValue(allStepNamings(), raw);
}
std::optional<Gamut> gamutFromRawValue(const QString& raw) {
    return caseWithRawValue(allGamuts(), raw);
}

const std::vector<Curve>& allCurves() {
    static const std::vector<Curve> all{Curve::sevranta, Curve::linear, Curve::tailwind};
    return all;
}

const std::vector<StepNaming>& allStepNamings() {
    static const std::vector<StepNaming> all{StepNaming::tailwind, StepNaming::hundreds, StepNaming::tens,
                                             StepNaming::numeric};
    return all;
}

const std::vector<Gamut>& allGamuts() {
    static const std::vector<Gamut> all{Gamut::sRGB, Gamut::displayP3};
    return all;
}

// Always ten labels, one for each step of a scale: tailwind gives 50, 100, 200 up to 900, hundreds
// 100 to 1000, tens 10 to 100 and numeric 1 to 10. In the tailwind case step 0 is set apart
// because i * 100 would label it 0.
QStringList names(StepNaming naming) {
    QStringList result;
    result.reserve(10);
    for (int i = 0; i < 10; ++i) {
        int value = 0;
        switch (naming) {
        case StepNaming::tailwind:
            value = i == 0 ? 50 : i * 100;
            break;
        case StepNaming::hundreds:
            value = (i + 1) * 100;
            break;
        case StepNaming::tens:
            value = (i + 1) * 10;
            break;
        case StepNaming::numeric:
            value = i + 1;
            break;
        }
        result.append(QString::number(value));
    }
    return result;
}

QString displayName(StepNaming naming) {
    const QStringList n = names(naming);
    return n.first() + QStringLiteral(" \u2013 ") + n.last();
}

QString displayName(Gamut gamut) {
    switch (gamut) {
    case Gamut::sRGB:
        return QStringLiteral("sRGB");
    case Gamut::displayP3:
        return QStringLiteral("Display P3");
    }
    return {};
}

// The parameters share the members' names; inside the parentheses the name means the parameter, so
// the clamp reads the argument: 40 is stored as 24 and 0 as 1.
Spec::Spec(std::vector<ColorValue> seeds, int hueCount, Curve curve, StepNaming steps, bool neutrals,
           Gamut gamut, ScaleRange range)
    : seeds(std::move(seeds)), hueCount(std::clamp(hueCount, 1, 24)), curve(curve), steps(steps),
      neutrals(neutrals), gamut(gamut), range(range) {}

QJsonObject Spec::toJSON() const {
    QJsonArray seedArray;
    for (const ColorValue& seed : seeds)
        seedArray.append(seed.toJSON());
    return QJsonObject{
        {QStringLiteral("seeds"), seedArray},
        {QStringLiteral("hueCount"), hueCount},
        {QStringLiteral("curve"), toRawValue(curve)},
        {QStringLiteral("steps"), toRawValue(steps)},
        {QStringLiteral("neutrals"), neutrals},
        {QStringLiteral("gamut"), toRawValue(gamut)},
        {QStringLiteral("range"), tessik::toRawValue(range)},
    };
}

std::optional<Spec> Spec::fromJSON(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject o = value.toObject();

    const QJsonValue seedsValue = o.value(QLatin1String("seeds"));
    // An empty array passes, and generate() then returns no scales. An element that is no colour
    // rejects the whole spec, since dropping it could make another seed the primary.
    if (!seedsValue.isArray()) return std::nullopt;
    std::vector<ColorValue> seeds;
    for (const QJsonValue& element : seedsValue.toArray()) {
        const auto color = ColorValue::fromJSON(element);
        if (!color) return std::nullopt;
        seeds.push_back(*color);
    }

    // The generator bounds the number of scales it makes; a count past int is as good as the largest.
    const auto hueCount = JSONCoding::readSaturatedInt(o.value(QLatin1String("hueCount")));
    if (!hueCount) return std::nullopt;

    const QJsonValue curveValue = o.value(QLatin1String("curve"));
    const QJsonValue stepsValue = o.value(QLatin1String("steps"));
    if (!curveValue.isString() || !stepsValue.isString()) return std::nullopt;
    const auto curve = curveFromRawValue(curveValue.toString());
    const auto steps = stepNamingFromRawValue(stepsValue.toString());
    if (!curve || !steps) return std::nullopt;

    const QJsonValue neutralsValue = o.value(QLatin1String("neutrals"));
    // Checked by type because toBool() returns false for a value that is no boolean, which would
    // pass for a real setting.
    if (!neutralsValue.isBool()) return std::nullopt;

    // Starts from the member defaults, so gamut stays sRGB and range stays full when the object
    // lacks those keys. It also avoids the clamping constructor: a stored count of 100 stays 100
    // here, and generate() limits it to 64.
    Spec spec;
    spec.seeds = std::move(seeds);
    spec.hueCount = *hueCount; // stored counts are kept as they are, unclamped
    spec.curve = *curve;
    spec.steps = *steps;
    spec.neutrals = neutralsValue.toBool();

    // Missing and wrong are told apart: without the key the default stands, but a value that is no
    // string or an unknown word rejects the spec. The range below follows the same rule.
    if (!JSONCoding::isMissing(o, QLatin1String("gamut"))) {
        const QJsonValue gamutValue = o.value(QLatin1String("gamut"));
        if (!gamutValue.isString()) return std::nullopt;
        const auto gamut = gamutFromRawValue(gamutValue.toString());
        if (!gamut) return std::nullopt;
        spec.gamut = *gamut;
    }
    if (!JSONCoding::isMissing(o, QLatin1String("range"))) {
        const QJsonValue rangeValue = o.value(QLatin1String("range"));
        if (!rangeValue.isString()) return std::nullopt;
        const auto range = scaleRangeFromRawValue(rangeValue.toString());
        if (!range) return std::nullopt;
        spec.range = *range;
    }
    return spec;
}

} // namespace tessik::DesignSystemGenerator
