#pragma once

// Draws what of a laid-out swatch grid meets an area: section headers with
// their "open" arrow, and the cells in view. The widget paints through it
// and so does the benchmark.

#include "MainWindow/Swatches/SwatchGridLayout.h"

#include <QPalette>
#include <QSet>
#include <functional>

class QPainter;

namespace tessik {

class SwatchGridTiles;

// `area` is in content coordinates (the painter already translated);
// `shown` maps a colour to what the colour-vision simulation shows.
// `tiles` keeps what the cells share between paints (the grid is then
// painted over the palette's window colour); without it every cell is
// painted the plain way. Returns how many cells were drawn.
qsizetype paintSwatchGrid(QPainter& painter, const SwatchGridLayout& layout, const QList<SwatchGridSection>& sections,
                          const QRectF& area, const QSet<QUuid>& selected,
                          const std::function<ColorValue(const ColorValue&)>& shown, const QPalette& palette,
                          bool openButtons = true, SwatchGridTiles* tiles = nullptr);

// The tiles' frames for the selection logic: every cell, by swatch id.
QHash<QUuid, QRectF> swatchGridFrames(const SwatchGridLayout& layout, const QList<SwatchGridSection>& sections);

} // namespace tessik
