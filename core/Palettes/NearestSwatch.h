#pragma once

// Finds the library swatches that look closest to a colour, with where each
// one lives in the palette tree. Runs on every loupe frame when token
// matching is on, so it keeps its per-call work small.

#include "Palettes/Palette.h"

#include <QList>
#include <QStringList>
#include <optional>

namespace tessik {

struct SwatchMatch {
    Swatch swatch;
    QStringList path;  // top-level palette first
    double deltaE = 0; // OKLab distance from the searched colour

    bool isExact() const { return deltaE < 0.005; }
    bool isClose() const { return deltaE < 0.02; }
    // The holding palette first: "Blue › Brand".
    QString location() const;
    bool operator==(const SwatchMatch&) const = default;
};

// Nearest first; matches at equal distance keep library order (top-level
// palettes in order, a palette's own swatches before its children's, depth
// first). A negative limit counts as 0. Alpha plays no part.
QList<SwatchMatch> nearestSwatches(const QList<Palette>& palettes, const ColorValue& to, int limit,
                                   const std::optional<QUuid>& excluding = std::nullopt);

} // namespace tessik
