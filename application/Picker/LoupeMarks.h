#pragma once

// The pixel grid over the loupe's lens, filled pixel by pixel. The lines
// are bands along the axes, so the share of a device pixel they cover is a
// product of overlaps; stroking them as a path instead sends tens of
// thousands of spans through the raster engine's thread pool whenever the
// loupe changes size.

#include <QImage>
#include <QPointF>
#include <QRectF>

namespace tessik::loupe {

// Fills a layer of device pixels with the grid (every pixel is written, so
// the layer need not be cleared first); the layer's top left is
// `layerOrigin` (points) at pixel ratio `ratio`: lines `lineWidth` wide at
// first + i × unit (points) across the lens, from the first one that can
// reach the lens (x ≥ lens left − lineWidth) to the last before its far
// edge, horizontal and vertical, each running the lens's full length; where
// two cross the pixel is covered once. `colour` is premultiplied.
void fillGrid(QImage& layer, QPointF layerOrigin, double ratio, const QRectF& lens, QPointF first,
              double unit, double lineWidth, QRgb colour);

} // namespace tessik::loupe
