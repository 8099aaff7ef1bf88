/*
 * Turns each range choice into its raw text, its labels and its numbers, and moves a list of
 * lightness values into the chosen range. remap() asks endpoints() for the two ends. These are
 * fixed for full and soft, while for around they are worked out from the seed's own lightness,
 * chroma and hue. For that band, ScaleRangeSearch::lightness() walks each end until the colour
 * fits sRGB. Nothing is kept between calls apart from one constant table.
 */
#include "ScaleRange.h"
#include "RawValue.h"

#include <QHashFunctions>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik {

QString toRawValue(ScaleRange range) {
    switch (range) {
    case ScaleRange::full:
        return QStringLiteral("full");
    case ScaleRange::soft:
        return QStringLiteral("soft");
    case ScaleRange::around:
        return QStringLiteral("around");
    }
    return {};
}

std::optional<ScaleRange> scaleRangeFromRawValue(const QString& raw) {
    return caseWithRawValue(allScaleRanges(), raw);
}

// The count is part of the type, so a new case needs the 3 changed here and in the header, besides
// a branch in each switch.
const std::array<ScaleRange, 3>& allScaleRanges() {
    static const std::array<ScaleRange, 3> all{ScaleRange::full, ScaleRange::soft, ScaleRange::around};
    return all;
}

QString displayName(ScaleRange range) {
    switch (range) {
    case ScaleRange::full:
        return QStringLiteral("Full");
    case ScaleRange::soft:
        return QStringLiteral("No blacks");
    case ScaleRange::around:
        return QStringLiteral("Around the color");
    }
    return {};
}

QString detail(ScaleRange range) {
    switch (range) {
    case ScaleRange::full:
        return QStringLiteral(
            "White to near-black, the Tailwind convention. The darkest steps are text colors.");
    case ScaleRange::soft:
        return QStringLiteral("White to a deep shade that still reads as the color. Nothing turns black.");
    case ScaleRange::around:
        return QStringLiteral("Your color in the middle: a few tints up, a few shades down.");
    }
    return {};
}

double chromaFalloff(ScaleRange range) {
    switch (range) {
    case ScaleRange::full:
        return 0.85;
    case ScaleRange::soft:
        return 0.6;
    case ScaleRange::around:
        return 0.1;
    }
    return 0;
}

ScaleEndpoints endpoints(ScaleRange range, const ColorValue& seed) {
    switch (range) {
    case ScaleRange::full:
        return {0.97, 0.18};
    case ScaleRange::soft:
        return {0.97, 0.4};
    case ScaleRange::around:
        break;
    }
    const OKLCH o = seed.oklch();
    const double l = o.l;
    // The band reaches 0.3 each way, less when the seed is nearer to 0.975 or 0.15, but at least
    // 0.06. A seed at 0.6 gets 0.3, one at 0.9 gets 0.075.
    const double span = std::max(0.06, std::min({0.3, 0.975 - l, l - 0.15}));
    // Tints and shades carry about a third of the seed's chroma; the band
    // stops where even that no longer fits the gamut.
    const double held = 0.35 * o.c;
    const double top = ScaleRangeSearch::lightness(std::min(l + span, 0.985), l + 0.06, held, o.h);
    const double bottom = ScaleRangeSearch::lightness(std::max(l - span, 0.12), l - 0.06, held, o.h);
    // The shorter side sets both, which keeps the seed in the middle: 0.6 with ends found at 0.3
    // and 0.8 gives 0.4 to 0.8. A grey seed at 0.99 has its top capped at 0.985, so half is -0.005
    // and the ends swap.
    const double half = std::min(l - bottom, top - l);
    return {l + half, l - half};
}

std::vector<double> remap(ScaleRange range, const std::vector<double>& values, const ColorValue& seed) {
    // Equal first and last values would divide by zero in the map below; a single value is such a
    // list too.
    if (range == ScaleRange::full || values.empty() || values.front() == values.back()) return values;
    const double first = values.front();
    const double last = values.back();
    ScaleEndpoints ends = endpoints(range, seed);
    // Soft keeps the list's own light end and moves only the rest: in a list from 0.97 to 0.18,
    // the value 0.575 lies halfway and becomes 0.685, halfway to 0.4.
    if (range == ScaleRange::soft) ends.lightest = first;
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values)
        out.push_back(ends.lightest + (ends.darkest - ends.lightest) * (v - first) / (last - first));
    return out;
}

std::size_t qHash(ScaleRange range, std::size_t seed) noexcept {
    return ::qHash(toRawValue(range), seed);
}

namespace ScaleRangeSearch {

double lightness(double start, double target, double chroma, double hue) {
    // Written as a negated test so that a NaN chroma returns here as well.
    if (!(chroma > 0.002)) return start;
    // A NaN or infinite end would never be reached by the stepping below.
    if (!std::isfinite(start) || !std::isfinite(target)) return start;
    const double h = normalizeHue(hue) * std::numbers::pi / 180.0;
    const double step = target < start ? -0.005 : 0.005;
    if (start == target) return target;

    const OKLab ab{0, chroma * std::cos(h), chroma * std::sin(h)};
    // Far beyond the 0-to-1 lightness scale x + step can stop changing x;
    // the cap keeps such inputs from spinning forever.
    constexpr int kMaxSteps = 100000;
    double x = start;
    for (int i = 0; i < kMaxSteps; ++i) {
        const ColorMath::Vec3 lin = ColorMath::okLabToLinearSRGB({x, ab.a, ab.b});
        const RGB encoded{Transfer::linearToSRGB(lin[0]), Transfer::linearToSRGB(lin[1]),
                          Transfer::linearToSRGB(lin[2])};
        if (encoded.isInGamut(0.000001)) return x;
        x += step;
        // The target is returned without a gamut test of its own, and a last step that would
        // overshoot ends exactly on it.
        if (step > 0 ? x >= target : x <= target) return target;
    }
    return target;
}

} // namespace ScaleRangeSearch

} // namespace tessik
