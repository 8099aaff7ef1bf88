#pragma once

// The loupe's geometry as plain numbers, so it is tested without a display.
// Coordinates are the loupe widget's own: origin at the top left, y down
// (the same orientation Qt paints in, so nothing here needs flipping).

#include <QPointF>
#include <QRectF>
#include <QSize>

#include <optional>

namespace tessik::loupe {

constexpr double lensSide = 180; // at scale 1
constexpr double margin = 32;    // room around the lens for the band and the shadow
constexpr double pillHeight = 20;
constexpr int maxChips = 6;
constexpr int sheenTurnMilliseconds = 350;

// Side of the loupe widget for a scale: the lens plus its margins.
double viewSide(double scale);

// The lens square and its corner radius.
QRectF lensRect(double scale);
double lensRadius(double scale);

// Width of the chrome band: 2 × scale kept within 1.5…4; 0 without the band.
double bandWidth(double scale, bool chromeBand);

// The lens grown by the band on every side, and its corner radius.
QRectF plateRect(double scale, double bandWidth);
double plateRadius(double scale, double bandWidth);

// Where the captured image goes so that the centre of its pixel `center`
// lies on the lens centre; `unit` is the drawn side of one captured pixel.
QRectF imageRect(const QRectF& lens, double unit, QPointF center, QSize imageSize);

struct GridStyle {
    double alphaFactor;
    double lineWidth;
};
// The pixel grid for a drawn pixel side; nothing when it is off or the
// pixels are too small for one.
std::optional<GridStyle> gridStyle(double unit, bool showGrid);

// The box around the sampled pixels (aperture × aperture around the centre).
QRectF apertureRect(const QRectF& lens, double unit, int aperture);

// The width the pill's content needs: the current-colour chip, the text,
// the "Frozen" capsule (frozenWidth: its text's width, when frozen) and the
// picked chips.
double pillContentWidth(bool hasCurrentColor, double readoutWidth, std::optional<double> frozenWidth,
                        int chipCount);

// Rounds halves away from zero (as the pill's x and the loupe's origin do).
double roundHalfAway(double value);

// The readout pill: no wider than the lens less 8 × scale, centred, at the
// bottom of the lens (or at its top).
QRectF pillRect(const QRectF& lens, double scale, double contentWidth, bool atTop);

// Picked chip i, counted from the newest (rightmost) at the pill's right edge.
QRectF pickedChipRect(const QRectF& pill, int index);
// Right edge left for the text after `count` chips.
double rightEdgeAfterChips(const QRectF& pill, int count);

// The orange "Frozen" capsule for a text of the given size.
QRectF frozenCapsuleRect(const QRectF& pill, QSizeF textSize);

// The current-colour chip at the pill's left.
QRectF currentChipRect(const QRectF& pill);

// The sheen's rotation in radians for a frame origin: moving 300 points
// along x turns it half a turn, along y half a turn back.
double sheenAngle(QPointF origin);

// The loupe's frame origin that centres the lens on a point (in the
// overlay's coordinates): on the centre of the device pixel under the point.
QPointF originCentredOnForTesting(QPointF point, double devicePixelRatio, double scale);

} // namespace tessik::loupe
