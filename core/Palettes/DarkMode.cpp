/*
 * Rebuilds a palette tree by reading each scale's colours back at reflected lightnesses. The tree
 * walk hands each node's swatches to a test of whether their lightness runs mostly one way; only
 * then is a curve built from them and sampled once per swatch. A last pass mutes the darkest one
 * or two results. Interpolated and softened colours are mapped into sRGB, while a sample that
 * lands on a node returns that node's colour as given.
 */
#include "Palettes/DarkMode.h"

#include <QUuid>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace tessik::DarkMode {

namespace {

constexpr double kSameLightness = 0.000001;
constexpr double kDegrees = std::numbers::pi / 180.0;

ColorValue fromOKLCH(double l, double c, double hueDegrees, double alpha) {
    const double h = hueDegrees * kDegrees;
    return ColorValue::oklab({l, c * std::cos(h), c * std::sin(h)}, alpha);
}

std::vector<ColorValue> colorsOf(const QList<Swatch>& swatches) {
    std::vector<ColorValue> colors;
    colors.reserve(static_cast<std::size_t>(swatches.size()));
    for (const Swatch& s : swatches)
        colors.push_back(s.color);
    return colors;
}

} // namespace

Curve::Curve(const std::vector<ColorValue>& colors) {
    std::vector<std::pair<double, const ColorValue*>> sorted;
    sorted.reserve(colors.size());
    for (const ColorValue& c : colors)
        sorted.emplace_back(c.oklab().l, &c);
    // Stable, so of colours with nearly the same lightness the one that came first in the palette
    // becomes the node.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [l, color] : sorted) {
        // The gap this keeps between neighbouring nodes also keeps the division in sample() away
        // from zero.
        if (!nodes.empty() && std::abs(nodes.back().l - l) <= kSameLightness) continue;
        nodes.push_back({l, *color, color->oklch()});
    }
}

ColorValue Curve::sample(double at, double alpha) const {
    for (const Node& n : nodes) {
        if (std::abs(n.l - at) <= kSameLightness) return n.color.withAlpha(alpha);
    }
    const auto upper = std::find_if(nodes.begin(), nodes.end(), [at](const Node& n) { return n.l > at; });
    if (upper == nodes.end()) return nodes.back().color.withAlpha(alpha);
    if (upper == nodes.begin()) return nodes.front().color.withAlpha(alpha);
    const Node& lo = *(upper - 1);
    const Node& hi = *upper;
    const double f = (at - lo.ok.l) / (hi.ok.l - lo.ok.l);

    double hue;
    // The hue of a near-grey says little, so the more colourful neighbour lends its own.
    if (lo.ok.c < 0.01) {
        hue = hi.ok.h;
    } else if (hi.ok.c < 0.01) {
        hue = lo.ok.h;
    } else {
        double d = hi.ok.h - lo.ok.h;
        // Takes the shorter way round the hue circle: from 350 to 10 the difference of -340
        // becomes 20, so halfway is 0, not 180.
        if (d > 180)
            d -= 360;
        else if (d < -180)
            d += 360;
        hue = std::fmod(lo.ok.h + f * d + 360, 360);
    }
    const double chroma = lo.ok.c + (hi.ok.c - lo.ok.c) * f;
    return fromOKLCH(at, chroma, hue, alpha).gamutMappedToSRGB();
}

bool isScale(const std::vector<ColorValue>& colors) {
    if (colors.size() < 3) return false;
    std::vector<double> lightness;
    lightness.reserve(colors.size());
    for (const ColorValue& c : colors)
        lightness.push_back(c.oklab().l);
    const auto [lo, hi] = std::minmax_element(lightness.begin(), lightness.end());
    // Negated so that a NaN also ends in false.
    if (!(*hi - *lo > 0.1)) return false;
    int falling = 0, rising = 0;
    for (std::size_t i = 0; i + 1 < lightness.size(); ++i) {
        const double d = lightness[i + 1] - lightness[i];
        if (!(std::abs(d) > 0.005)) continue;
        if (d < 0)
            ++falling;
        else
            ++rising;
    }
    const int kept = falling + rising;
    if (kept <= 1) return false;
    // Up to a fifth of the counted steps may go against the trend: 4 of 5 passes, 3 of 4 does not.
    return static_cast<double>(std::max(falling, rising)) / kept >= 0.8;
}

QList<Swatch> mirrored(const QList<Swatch>& swatches) {
    const std::vector<ColorValue> colors = colorsOf(swatches);
    if (!isScale(colors)) return swatches;
    const Curve curve(colors);
    const double lo = curve.nodes.front().l, hi = curve.nodes.back().l;

    QList<Swatch> result;
    result.reserve(swatches.size());
    for (const Swatch& s : swatches) {
        Swatch copy = s;
        copy.id = QUuid::createUuid();
        // Reflects about the middle of the scale's range: with ends at 0.2 and 0.95, a swatch at
        // 0.9 is sampled at 0.25.
        copy.color = curve.sample(lo + hi - s.color.oklab().l, s.color.alpha);
        result.push_back(copy);
    }

    // The deepest results are the former light tints, whose full chroma looks
    // loud on a dark background: soften them.
    std::vector<std::size_t> order(static_cast<std::size_t>(result.size()));
    // Sorts indices rather than swatches, so the result keeps the palette's order.
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::vector<double> lightness;
    lightness.reserve(order.size());
    for (const Swatch& s : result)
        lightness.push_back(s.color.oklch().l);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return lightness[x] < lightness[y]; });
    const std::size_t softened = std::min<std::size_t>(result.size() < 8 ? 1 : 2, order.size());
    for (std::size_t k = 0; k < softened; ++k) {
        Swatch& s = result[static_cast<qsizetype>(order[k])];
        const OKLCH ok = s.color.oklch();
        s.color = fromOKLCH(ok.l, ok.c * 0.6, ok.h, s.color.alpha).gamutMappedToSRGB();
    }
    return result;
}

Palette counterpart(const Palette& palette) {
    Palette copy = palette;
    copy.id = QUuid::createUuid();
    copy.swatches = mirrored(palette.swatches.toList());
    // The copied children still have their old ids and colours, so they are rebuilt one by one,
    // each judged as a scale by itself.
    copy.children.clear();
    copy.children.reserve(palette.children.size());
    for (const Palette& child : palette.children)
        copy.children.push_back(counterpart(child));
    return copy;
}

} // namespace tessik::DarkMode
