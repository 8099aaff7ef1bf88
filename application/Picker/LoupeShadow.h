#pragma once

// Soft shadows for the loupe's plate and pill. QPainter has no shadow of its
// own, so the shape is drawn into an alpha mask and blurred.

#include <QColor>
#include <QImage>
#include <QSizeF>

namespace tessik::loupe {

// The shadow of a rounded rectangle of the given size, blurred over `blur`
// points (Gaussian, sigma = blur / 2). The image is the rectangle grown by
// `blur` on every side, at the given pixel ratio: draw it at the shape's
// top left minus (blur, blur), plus the shadow's offset.
QImage roundedShadow(QSizeF size, double radius, double blur, const QColor& colour, double pixelRatio);

} // namespace tessik::loupe
