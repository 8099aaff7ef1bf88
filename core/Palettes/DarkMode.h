#pragma once

// Dark-mode counterparts of palettes: every node whose swatches form a
// lightness scale has them mirrored along the scale's own colours, so the
// lightest shade becomes the darkest and the other way round while each shade
// keeps the hue and character of its scale. Pure computation.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"

#include <QList>
#include <vector>

namespace tessik::DarkMode {

// A scale's colours ordered by lightness, darkest first; no two nodes closer
// than 1e-6 in lightness.
struct Curve {
    struct Node {
        double l = 0;     // OKLab lightness
        ColorValue color; // as given
        OKLCH ok;         // hue 0 when the chroma is below 1e-5
    };
    std::vector<Node> nodes;

    explicit Curve(const std::vector<ColorValue>& colors);
    // The scale's colour at lightness `at`, with alpha `alpha`. Never called on an empty curve.
    ColorValue sample(double at, double alpha) const;
};

// The counterpart of a whole tree; every node gets a new id, every other field is kept.
Palette counterpart(const Palette& palette);
// The swatches mirrored (new ids) when they form a scale, else returned unchanged.
QList<Swatch> mirrored(const QList<Swatch>& swatches);
bool isScale(const std::vector<ColorValue>& colors);

} // namespace tessik::DarkMode
