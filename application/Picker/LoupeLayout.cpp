/*
 * Works out where each part of the loupe goes, from a scale, a drawn pixel side and measured text
 * widths. The functions keep no state and build on one another: the plate grows out of the lens
 * rectangle, and the pill takes its width from the content sum and its place from the lens. Chips
 * and capsule are then measured inward from the pill's ends, so their paddings must agree with
 * that sum.
 */
#include "LoupeLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik::loupe {

double viewSide(double scale) {
    return lensSide * scale + 2 * margin;
}

QRectF lensRect(double scale) {
    return {margin, margin, lensSide * scale, lensSide * scale};
}

double lensRadius(double scale) {
    return 8 * scale;
}

double bandWidth(double scale, bool chromeBand) {
    if (!chromeBand) return 0;
    return std::clamp(2 * scale, 1.5, 4.0);
}

QRectF plateRect(double scale, double bw) {
    return lensRect(scale).adjusted(-bw, -bw, bw, bw);
}

double plateRadius(double scale, double bw) {
    return lensRadius(scale) + bw;
}

// Pixel n spans n to n + 1, so the half puts its middle on the lens centre: at unit 10 and centre
// 4 the image starts 45 left of it.
QRectF imageRect(const QRectF& lens, double unit, QPointF center, QSize imageSize) {
    const QPointF mid = lens.center();
    return {mid.x() - unit * (center.x() + 0.5), mid.y() - unit * (center.y() + 0.5),
            unit * imageSize.width(), unit * imageSize.height()};
}

std::optional<GridStyle> gridStyle(double unit, bool showGrid) {
    if (!showGrid || unit < 2.5) return std::nullopt;
    const double factor = unit >= 8 ? 1.0 : unit >= 5 ? 0.7 : 0.45;
    return GridStyle{factor, unit >= 5 ? 1.0 : 0.5};
}

// An even aperture has no middle pixel, so the spare one goes right and below: 4 reaches 1.5 units
// before the centre and 2.5 after.
QRectF apertureRect(const QRectF& lens, double unit, int aperture) {
    const double half = unit * (std::floor((aperture - 1) / 2.0) + 0.5);
    const QPointF mid = lens.center();
    return {mid.x() - half, mid.y() - half, unit * aperture, unit * aperture};
}

// The 13 holds the 8-wide current chip and a gap, the 16 the capsule's own padding of 10 and a
// gap. The chip term must match rightEdgeAfterChips: three chips take 38.
double pillContentWidth(bool hasCurrentColor, double readoutWidth, std::optional<double> frozenWidth,
                        int chipCount) {
    double width = (hasCurrentColor ? 13 : 0) + std::ceil(readoutWidth);
    if (frozenWidth) width += *frozenWidth + 16;
    if (chipCount > 0) width += 8.0 * chipCount + 6 + 4.0 * (chipCount - 1);
    return width;
}

double roundHalfAway(double value) {
    return std::round(value);
} // std::round already rounds halves away

// The 16 is the inset of 8 at both ends. Wide content is capped, at 172 for scale 1.
QRectF pillRect(const QRectF& lens, double scale, double contentWidth, bool atTop) {
    const double width = std::min(std::ceil(contentWidth + 16), lens.width() - 8 * scale);
    const double x = roundHalfAway(lens.center().x() - width / 2);
    const double y = atTop ? lens.top() + 4 * scale : lens.bottom() - 4 * scale - pillHeight;
    return {x, y, width, pillHeight};
}

QRectF pickedChipRect(const QRectF& pill, int index) {
    const double right = pill.right() - 8;
    return {right - 8 - 12.0 * index, pill.center().y() - 4, 8, 8};
}

double rightEdgeAfterChips(const QRectF& pill, int count) {
    const double right = pill.right() - 8;
    if (count <= 0) return right;
    return right - (8.0 * count + 4.0 * (count - 1) + 6);
}

QRectF frozenCapsuleRect(const QRectF& pill, QSizeF textSize) {
    const double width = textSize.width() + 10;
    const double height = std::ceil(textSize.height() + 4);
    const double right = pill.right() - 8;
    return {right - width, pill.center().y() - height / 2, width, height};
}

QRectF currentChipRect(const QRectF& pill) {
    return {pill.left() + 8, pill.center().y() - 4, 8, 8};
}

double sheenAngle(QPointF origin) {
    return (origin.x() - origin.y()) * std::numbers::pi / 300;
}

// At ratio 2 and scale 1, x = 10.3 snaps to 10.25, and less 122 rounds to -112.
QPointF originCentredOnForTesting(QPointF point, double devicePixelRatio, double scale) {
    const double s = devicePixelRatio > 0 ? devicePixelRatio : 1;
    const double h = viewSide(scale) / 2;
    const double cx = (std::floor(point.x() * s) + 0.5) / s;
    const double cy = (std::floor(point.y() * s) + 0.5) / s;
    return {roundHalfAway(cx - h), roundHalfAway(cy - h)};
}

} // namespace tessik::loupe
