/*
 * Builds a design system from seed colours on a grid of hues and ten lightness steps in OKLCH.
 * generate() takes a lightness curve and a chroma shape, spreads hue slots from the first seed,
 * lets later seeds claim slots, then fills and names the scales; palette() labels the steps and
 * wraps the scales in a Palette tree. Curve, shape and a scale's colours correspond by index. The
 * shared state is the fitted model in Fit::shared(), built once and then read.
 */
#include "Palettes/DesignSystemGenerator.h"

#include "Color/CSSColorParser.h"
#include "Color/NamedColors.h"
#include "Palettes/SevrantaPalette.h"

#include <QSet>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace tessik::DesignSystemGenerator {

namespace {

// The 9.0 divisors below, the arrays in Fit, the tailwind list and the loop in names() spell this
// count out on their own, so a change here has to be made there too.
constexpr int kSteps = 10;
constexpr double kDegrees = std::numbers::pi / 180.0;

// Hues wrap, so the shorter way round counts: 350 and 10 differ by 340 directly, which becomes 360
// - 340 = 20.
double circularDistance(double h1, double h2) {
    const double d = std::abs(normalizeHue(h1) - normalizeHue(h2));
    return std::min(d, 360 - d);
}

// Highest in the middle and falling in a straight line to both ends: steps 4 and 5 get 1 - 1.7 *
// 0.056, about 0.91, while steps 0 and 9 get 0.15.
std::vector<double> tentShape() {
    std::vector<double> shape(kSteps);
    for (int i = 0; i < kSteps; ++i)
        shape[i] = std::max(1 - 1.7 * std::abs(i / 9.0 - 0.5), 0.15);
    return shape;
}

Fit computeFit() {
    // The built-in palette's neutrals would drag the chroma model towards grey.
    static const QSet<QString> excluded{QStringLiteral("Charcoal"), QStringLiteral("Metal"),
                                        QStringLiteral("Haiti")};
    Fit fit;
    std::array<double, kSteps> lightnessSum{}, shapeSum{};
    double peakSum = 0;
    int n = 0;
    for (const SevrantaPalette::Scale& scale : SevrantaPalette::scales) {
        const QString name = QString::fromUtf8(scale.name.data(), static_cast<qsizetype>(scale.name.size()));
        if (excluded.contains(name)) continue;
        ++n;
        std::vector<OKLab> labs;
        for (std::string_view hex : scale.hexes) {
            if (const auto color = CSSColorParser::parseHex(
                    QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size()))))
                labs.push_back(color->oklab());
        }
        if (labs.size() != static_cast<std::size_t>(kSteps)) continue;
        double peak = 0;
        for (const OKLab& lab : labs)
            peak = std::max(peak, std::hypot(lab.a, lab.b));
        // Chroma goes in as a share of the scale's own peak, so that a vivid and a muted scale
        // weigh alike in the shape: 0.1 in a scale peaking at 0.2 adds 0.5.
        for (int k = 0; k < kSteps; ++k) {
            lightnessSum[k] += labs[k].l;
            shapeSum[k] += std::hypot(labs[k].a, labs[k].b) / peak;
        }
        peakSum += peak;
    }
    if (n == 0) return fit;
    for (int k = 0; k < kSteps; ++k) {
        fit.lightness[k] = lightnessSum[k] / n;
        fit.chromaShape[k] = shapeSum[k] / n;
    }
    fit.peakChroma = peakSum / n;
    return fit;
}

ColorValue fromOKLCH(double l, double c, double hueDegrees) {
    const double h = hueDegrees * kDegrees;
    return ColorValue::oklab({l, c * std::cos(h), c * std::sin(h)}, 1);
}

ColorValue intoGamut(const ColorValue& color, Gamut gamut) {
    return gamut == Gamut::displayP3 ? color.gamutMappedToP3() : color.gamutMappedToSRGB();
}

QString capitalised(const QString& text) {
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& word : words) {
        if (word.isEmpty()) continue;
        word = word.left(1).toUpper() + word.mid(1).toLower();
    }
    return words.join(QLatin1Char(' '));
}

struct HueEntry {
    double hue;
    const char* name;
};

// The order settles ties in hueName: hue 5 lies 11 away from both Rose at 16 and Pink at 354, and
// Rose wins by coming first.
constexpr std::array<HueEntry, 17> kHueNames{{
    {16, "Rose"},
    {25, "Red"},
    {47, "Orange"},
    {70, "Amber"},
    {86, "Yellow"},
    {130, "Lime"},
    {150, "Green"},
    {163, "Emerald"},
    {182, "Teal"},
    {215, "Cyan"},
    {237, "Sky"},
    {260, "Blue"},
    {277, "Indigo"},
    {293, "Violet"},
    {304, "Purple"},
    {322, "Fuchsia"},
    {354, "Pink"},
}};

struct HueSlot {
    double hue = 0;
    std::optional<ColorValue> seed;
};

} // namespace

const Fit& Fit::shared() {
    static const Fit fit = computeFit();
    return fit;
}

std::vector<double> lightness(Curve curve) {
    switch (curve) {
    case Curve::sevranta: {
        const auto& values = Fit::shared().lightness;
        return {values.begin(), values.end()};
    }
    case Curve::linear: {
        std::vector<double> values(kSteps);
        for (int i = 0; i < kSteps; ++i)
            values[i] = 0.97 - 0.79 * i / 9.0;
        return values;
    }
    case Curve::tailwind:
        return {0.971, 0.932, 0.882, 0.809, 0.707, 0.623, 0.546, 0.488, 0.424, 0.379};
    }
    return {};
}

std::vector<double> chromaShape(Curve curve) {
    if (curve == Curve::sevranta) {
        const auto& values = Fit::shared().chromaShape;
        return {values.begin(), values.end()};
    }
    return tentShape();
}

QString hueName(double hue) {
    const double h = normalizeHue(hue);
    const HueEntry* best = &kHueNames[0];
    double bestDistance = circularDistance(h, best->hue);
    for (const HueEntry& entry : kHueNames) {
        const double d = circularDistance(h, entry.hue);
        if (d < bestDistance) {
            bestDistance = d;
            best = &entry;
        }
    }
    return QString::fromLatin1(best->name);
}

// On the tailwind curve a lightness of 0.6 is 0.023 from 0.623 and 0.054 from 0.546, so the result
// is 5.
int nearestStep(const ColorValue& color, const std::vector<double>& curve) {
    if (curve.empty()) return 5;
    const double l = color.oklch().l;
    int best = 0;
    double bestDistance = std::abs(curve[0] - l);
    for (std::size_t i = 1; i < curve.size(); ++i) {
        const double d = std::abs(curve[i] - l);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

std::vector<double> lightnessCurve(const Spec& spec, const ColorValue& primary) {
    std::vector<double> curve = lightness(spec.curve);
    if (spec.range != ScaleRange::around) return remap(spec.range, curve, primary);
    // A flat curve has no span to rescale, and last - first below would divide by zero.
    if (curve.empty() || curve.front() == curve.back()) return curve;
    // Half the curve's span, centred on the primary, pushed back inside the curve's own span.
    const double first = curve.front(), last = curve.back();
    const double span = (first - last) / 2;
    const double lp = primary.oklch().l;
    // Limits the light end to first, then the dark end to last, moving the window without
    // shrinking it. On the linear curve (0.97 to 0.18, span 0.395) a primary at 0.5 gives 0.6975
    // to 0.3025, one at 0.9 gives 0.97 to 0.575 and one at 0.2 gives 0.575 to 0.18. This relies on
    // first being the lighter end.
    const double newDark = std::max(last, std::min(lp + span / 2, first) - span);
    const double newLight = newDark + span;
    for (double& v : curve)
        v = newLight + (newDark - newLight) * (v - first) / (last - first);
    return curve;
}

double peakChroma(const ColorValue& seed, int step, const std::vector<double>& shape) {
    const double c = seed.oklch().c;
    // Inverts the model, in which a step's chroma is peak times shape: 0.12 at a step of shape 0.6
    // implies a peak of 0.2. The floor of 0.05 keeps a tiny shape value from blowing the peak up.
    if (c >= 0.03 && step >= 1 && step <= 8 && static_cast<std::size_t>(step) < shape.size())
        return std::max(0.02, c / std::max(shape[static_cast<std::size_t>(step)], 0.05));
    return Fit::shared().peakChroma;
}

std::vector<Scale> generate(const Spec& spec) {
    if (spec.seeds.empty()) return {};
    const ColorValue& primary = spec.seeds.front();
    const std::vector<double> curve = lightnessCurve(spec, primary);
    const std::vector<double> shape = chromaShape(spec.curve);
    const double h0 = primary.oklch().h;

    // A count of zero or below leaves no hue slots, and the result is then just the neutrals, if
    // asked for.
    const int hueCount = std::clamp(spec.hueCount, 0, maxGeneratedHueScales);
    std::vector<HueSlot> hueSlots(static_cast<std::size_t>(hueCount));
    for (int k = 0; k < hueCount; ++k)
        hueSlots[k].hue = normalizeHue(h0 + k * 360.0 / hueCount);
    if (!hueSlots.empty()) hueSlots.front().seed = primary;

    // Later seeds are placed in list order, each in the nearest free slot, so an earlier seed may
    // take the slot a later one lies closer to. Once the slots run out, the remaining seeds are
    // dropped.
    for (std::size_t s = 1; s < spec.seeds.size(); ++s) {
        const ColorValue& seed = spec.seeds[s];
        const double seedHue = seed.oklch().h;
        HueSlot* chosen = nullptr;
        double chosenDistance = 0;
        for (HueSlot& slot : hueSlots) {
            if (slot.seed) continue;
            const double d = circularDistance(slot.hue, seedHue);
            if (!chosen || d < chosenDistance) {
                chosen = &slot;
                chosenDistance = d;
            }
        }
        if (!chosen) break;
        chosen->hue = seedHue;
        chosen->seed = seed;
    }

    const double defaultPeak = peakChroma(primary, nearestStep(primary, curve), shape);

    std::vector<Scale> hueScales;
    hueScales.reserve(hueSlots.size());
    for (const HueSlot& slot : hueSlots) {
        double peak = defaultPeak, ratio = 1;
        int h = 0;
        if (slot.seed) {
            h = nearestStep(*slot.seed, curve);
            peak = peakChroma(*slot.seed, h, shape);
            const OKLab lab = slot.seed->oklab();
            // The seed's real chroma against the model's at step h. It is normally 1 when
            // peakChroma derived the peak from the seed, and differs when the fitted peak stood
            // in, as for a nearly grey seed.
            ratio = std::hypot(lab.a, lab.b) / std::max(peak * shape[static_cast<std::size_t>(h)], 0.001);
        }
        Scale scale;
        scale.colors.reserve(kSteps);
        // With a ratio of 0.4 the factor on a seeded slot is 0.4 at step h, 0.6 one step away, 0.8
        // two away and 1 from three on.
        for (int i = 0; i < kSteps; ++i) {
            double chroma = peak * shape[static_cast<std::size_t>(i)];
            // Match the seed's chroma at its own step, easing back to the model three steps away.
            if (slot.seed) chroma *= ratio + (1 - ratio) * std::min(std::abs(i - h) / 3.0, 1.0);
            scale.colors.push_back(
                intoGamut(fromOKLCH(curve[static_cast<std::size_t>(i)], chroma, slot.hue), spec.gamut));
        }
        if (slot.seed) {
            // The seed replaces the computed colour, untouched by the curve and the gamut mapping,
            // so the scale holds it exactly.
            scale.colors[static_cast<std::size_t>(h)] = *slot.seed;
            scale.seedIndex = h;
        }
        hueScales.push_back(std::move(scale));
    }

    QSet<QString> used;
    for (Scale& scale : hueScales) {
        // The name comes from the finished sixth colour, since a seed or gamut mapping may have
        // moved it off the slot's hue. A hue name already taken gives way to the nearest named
        // colour, then to a number, as in "Teal 2"; slot order decides who gets the plain name.
        const ColorValue& probe = scale.colors[5];
        QString candidate = hueName(probe.oklch().h);
        if (used.contains(candidate)) candidate = capitalised(NamedColors::nearest(probe).name);
        QString chosen = candidate;
        for (int n = 2; used.contains(chosen); ++n)
            chosen = candidate + QLatin1Char(' ') + QString::number(n);
        used.insert(chosen);
        scale.name = chosen;
    }

    if (!spec.neutrals) return hueScales;

    Scale gray{QStringLiteral("Gray"), {}, std::nullopt};
    Scale slate{QStringLiteral("Slate"), {}, std::nullopt};
    // Both neutrals take the primary's hue at very low chroma: Gray a flat 0.003, Slate 0.012 plus
    // a part that follows the shape, so 0.019 where the shape is 0.5.
    for (int i = 0; i < kSteps; ++i) {
        const double l = curve[static_cast<std::size_t>(i)];
        gray.colors.push_back(intoGamut(fromOKLCH(l, 0.003, h0), spec.gamut));
        slate.colors.push_back(
            intoGamut(fromOKLCH(l, 0.012 + 0.014 * shape[static_cast<std::size_t>(i)], h0), spec.gamut));
    }
    std::vector<Scale> result;
    result.reserve(hueScales.size() + 2);
    result.push_back(std::move(gray));
    result.push_back(std::move(slate));
    for (Scale& scale : hueScales)
        result.push_back(std::move(scale));
    return result;
}

Palette palette(const Spec& spec, const QString& name) {
    const QStringList stepNames = names(spec.steps);
    const std::vector<Scale> scales = generate(spec);
    const QDateTime now = QDateTime::currentDateTimeUtc();

    QList<Palette> children;
    children.reserve(static_cast<qsizetype>(scales.size()));
    for (const Scale& scale : scales) {
        QList<Swatch> swatches;
        // Colours and labels are paired by index, and the shorter list ends the loop.
        const qsizetype n =
            std::min<qsizetype>(static_cast<qsizetype>(scale.colors.size()), stepNames.size());
        for (qsizetype i = 0; i < n; ++i)
            swatches.push_back(Swatch(QUuid::createUuid(), scale.colors[static_cast<std::size_t>(i)],
                                      stepNames[i], QString(), now));
        children.push_back(Palette(QUuid::createUuid(), scale.name, QString(), swatches, {}, now, now));
    }
    const QString note =
        QString::number(spec.hueCount) +
        QStringLiteral(" hues \u00d7 10 shades on one shared lightness curve. Generated by Tessik.");
    return Palette(QUuid::createUuid(), name, note, {}, children, now, now, std::nullopt, std::nullopt,
                   PaletteRecipe{spec});
}

} // namespace tessik::DesignSystemGenerator
