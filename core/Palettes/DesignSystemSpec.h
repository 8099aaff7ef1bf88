#pragma once

// The settings of a design system before it is generated, and the scales that
// come out of it. The spec is stored in a palette's recipe so a generated
// palette can be reopened in its generator.

#include "Color/ColorValue.h"
#include "Palettes/ScaleRange.h"

#include <QJsonObject>
#include <QStringList>
#include <optional>
#include <vector>

namespace tessik::DesignSystemGenerator {

enum class Curve { sevranta, linear, tailwind };
enum class StepNaming { tailwind, hundreds, tens, numeric };
enum class Gamut { sRGB, displayP3 };

QString toRawValue(Curve curve);
QString toRawValue(StepNaming naming);
QString toRawValue(Gamut gamut);
std::optional<Curve> curveFromRawValue(const QString& raw);
std::optional<StepNaming> stepNamingFromRawValue(const QString& raw);
std::optional<Gamut> gamutFromRawValue(const QString& raw);
const std::vector<Curve>& allCurves();
const std::vector<StepNaming>& allStepNamings();
const std::vector<Gamut>& allGamuts();

QStringList names(StepNaming naming);   // ten step labels
QString displayName(StepNaming naming); // "50 – 900"
QString displayName(Gamut gamut);       // "sRGB", "Display P3"

struct Spec {
    std::vector<ColorValue> seeds;
    int hueCount = 1;
    Curve curve = Curve::sevranta;
    StepNaming steps = StepNaming::tailwind;
    bool neutrals = false;
    Gamut gamut = Gamut::sRGB;
    ScaleRange range = ScaleRange::full;

    Spec() = default;
    // Clamps hueCount into 1 ... 24; decoding does not.
    Spec(std::vector<ColorValue> seeds, int hueCount, Curve curve, StepNaming steps, bool neutrals,
         Gamut gamut = Gamut::sRGB, ScaleRange range = ScaleRange::full);

    QJsonObject toJSON() const;
    static std::optional<Spec> fromJSON(const QJsonValue& value);
    bool operator==(const Spec&) const = default;
};

struct Scale {
    QString name;
    std::vector<ColorValue> colors; // ten entries, step 0 lightest
    std::optional<int> seedIndex;
    bool operator==(const Scale&) const = default;
};

} // namespace tessik::DesignSystemGenerator
