/*
 * Paints a magnifying loupe as a widget: captured pixels in a lens with a grid and aperture box, a
 * readout pill, a black plate with its shadow, and a chrome band when that is on. paintLoupe picks
 * one of two routes: paintLayered builds the picture from images of device pixels, while
 * paintPlain draws it with ordinary painter calls. Both take their geometry from the same loupe
 * functions and share planPill and paintPill. The paint methods are const but refill cached
 * images, most of them guarded by a key of their inputs, so an input that newly affects a cached
 * picture has to join its key. Moving the widget retargets the sheen animation, whose ticks merely
 * ask for a repaint.
 */
#include "LoupeView.h"

#include "Picker/LoupeLayout.h"
#include "Picker/LoupeMarks.h"
#include "Picker/LoupeShadow.h"
#include "Platform/ColorBridging.h"

#include <QConicalGradient>
#include <QFontMetricsF>
#include <QMoveEvent>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tessik {

namespace {

QColor grey(double white, double alpha = 1) {
    return QColor::fromRgbF(white, white, white, alpha);
}

QPainterPath roundedPath(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

const QColor darkGrey = grey(1.0 / 3);           // the lens before the first capture
const QColor systemOrange = QColor(255, 149, 0); // the "Frozen" capsule
const QString frozenText = QStringLiteral("Frozen");

// The outline is pulled in by half the 1-point pen, so the border stays inside the chip: a chip
// from 10 to 18 is outlined from 10.5 to 17.5 and inked from 10 to 18.
void strokeChipBorder(QPainter& painter, const QRectF& chip, const QColor& colour) {
    painter.setPen(QPen(colour, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(chip.adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
}

// The pixel grid over the lens, as one path so crossings are not drawn twice.
void strokeGrid(QPainter& p, const QRectF& lens, QPointF origin, double unit, double lineWidth,
                const QColor& colour) {
    // Lines are stepped from the image's corner, which may lie far outside the lens, so they stay
    // on the edges of captured pixels. With origin -20, unit 8, a lens starting at 10 and a line
    // width of 1, the steps -20 to 4 are skipped and 12 is the first line kept. The unit must be
    // above zero, or the loops would never end.
    QPainterPath lines;
    for (double x = origin.x(); x < lens.right(); x += unit)
        if (x >= lens.left() - lineWidth) {
            lines.moveTo(x, lens.top());
            lines.lineTo(x, lens.bottom());
        }
    for (double y = origin.y(); y < lens.bottom(); y += unit)
        if (y >= lens.top() - lineWidth) {
            lines.moveTo(lens.left(), y);
            lines.lineTo(lens.right(), y);
        }
    p.strokePath(lines, QPen(colour, lineWidth, Qt::SolidLine, Qt::FlatCap));
}

QImage gridLayer(const QRectF& lens, QPointF origin, double unit, double lineWidth, const QColor& colour,
                 double ratio) {
    // The layer covers the lens alone. With the pixel ratio set before the painter opens, drawing
    // stays in points, and the translation puts the lens's top left on the layer's first pixel.
    QImage layer((lens.size() * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(-lens.topLeft());
    strokeGrid(p, lens, origin, unit, lineWidth, colour);
    return layer;
}

// The device pixels covering `rect` (in points), rounded out to whole
// pixels: their count, and their top left in points.
QSize devicePixels(const QRectF& rect, double ratio, QPointF& origin) {
    // At ratio 2, a rect from 10.3 to 20.3 becomes pixels 20 to 41: 21 pixels with their origin at
    // 10 points. An image of that size placed at that origin falls on the pixel grid, which is
    // what lets it be copied without resampling.
    const QPoint topLeft(int(std::floor(rect.left() * ratio)), int(std::floor(rect.top() * ratio)));
    const QPoint bottomRight(int(std::ceil(rect.right() * ratio)), int(std::ceil(rect.bottom() * ratio)));
    origin = QPointF(topLeft) / ratio;
    return QSize(bottomRight.x() - topLeft.x(), bottomRight.y() - topLeft.y());
}

// A transparent layer of those pixels; its painter draws in points.
QImage deviceLayer(const QRectF& rect, double ratio, QPointF& origin) {
    // The painter's zero is the layer's own corner, so a caller drawing in widget points must
    // first translate by minus the `origin` it gets back.
    QImage layer(devicePixels(rect, ratio, origin), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    layer.setDevicePixelRatio(ratio);
    return layer;
}

} // namespace

// The values are matched by position, so both palettes must follow the order in which the type
// declares its colours.
const LoupeView::Palette LoupeView::Palette::dark{grey(0.12, 0.94), grey(1, 0.1),  grey(1),
                                                  grey(1, 0.2),     grey(0, 0.25), grey(0, 0.35)};
const LoupeView::Palette LoupeView::Palette::light{grey(1, 0.96), grey(0, 0.08), grey(0, 0.85),
                                                   grey(0, 0.15), grey(0, 0.15), grey(0, 0.28)};

LoupeView::LoupeView(QWidget* parent) : QWidget(parent) {
    resize(244, 244);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);

    // Ease-out, as a cubic Bézier from (0, 0) through (0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_turn.setDuration(loupe::sheenTurnMilliseconds);
    m_turn.setEasingCurve(easeOut);
    // A tick stores nothing: painting asks sheenAngle() for the angle of the moment, so a repaint
    // is all that is needed.
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });

    layoutBand();
}

// Chosen anew at each paint from the lightness of the window colour, so a changed appearance needs
// no notice of its own. The cached layers catch up because their keys hold the colours they use.
LoupeView::Palette LoupeView::loupePalette() const {
    return palette().color(QPalette::Window).lightnessF() < 0.5 ? Palette::dark : Palette::light;
}

void LoupeView::layoutBand() {
    if (chromeBand) turnSheen();
}

// In radians; drawBand converts to degrees. While a turn runs this is the eased value between its
// ends, otherwise the angle last asked for.
double LoupeView::sheenAngle() const {
    if (m_turn.state() == QAbstractAnimation::Running) return m_turn.currentValue().toDouble();
    return m_sheenTarget;
}

void LoupeView::turnSheen() {
    const double target = loupe::sheenAngle(pos());
    // An unchanged target leaves a running turn alone instead of restarting its easing.
    if (target == m_sheenTarget) return;
    // This has to be read before the stop and before the new target is stored, since sheenAngle()
    // returns m_sheenTarget once nothing is running. A turn from 0 to 1 that is interrupted at 0.6
    // then carries on from 0.6 instead of jumping.
    const double from = sheenAngle();
    m_turn.stop();
    m_sheenTarget = target;
    m_turn.setStartValue(from);
    m_turn.setEndValue(target);
    m_turn.start();
}

void LoupeView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    if (chromeBand && event->pos() != event->oldPos()) turnSheen();
}

void LoupeView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutBand();
}

void LoupeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintLoupe(painter);
}

void LoupeView::paintLoupe(QPainter& painter) const {
    const QPaintEngine* engine = painter.paintEngine();
    // The layers are laid out in whole device pixels, so they suit only a raster device with no
    // rotation, scaling or shift set on the painter. The device's pixel ratio is not part of the
    // world transform, so a high-density screen still takes the layered route.
    if (painter.device() && engine && engine->type() == QPaintEngine::Raster &&
        painter.worldTransform().isIdentity())
        paintLayered(painter, painter.device()->devicePixelRatioF());
    else
        paintPlain(painter);
}

// `k` is device pixels per point. prepare() comes first, because the lens rectangle that sizes the
// buffer is read from the layers afterwards.
void LoupeView::paintLayered(QPainter& painter, double k) const {
    const Palette colours = loupePalette();
    m_layers.prepare({scale, loupe::bandWidth(scale, chromeBand), k, colours.shadow.rgba()});
    const QRect pixels = m_layers.lensPixels();
    // The buffer is kept between paints and not cleared, so whatever fills it below has to cover
    // every pixel, or parts of the last picture would show.
    if (m_lensBuffer.size() != pixels.size())
        m_lensBuffer = QImage(pixels.size(), QImage::Format_ARGB32_Premultiplied);

    const QRectF lens = loupe::lensRect(scale);
    const double u = scale * zoom;
    const bool captured = region && !region->image.isNull();
    if (captured) {
        // The image's corner is passed in device pixels counted from the buffer's corner: at 12
        // points with k = 2 and a buffer starting at pixel 20, that is 24 - 20 = 4.
        const QRectF image = loupe::imageRect(lens, u, region->center, region->image.size());
        loupe::drawMagnified(m_lensBuffer, image.topLeft() * k - QPointF(pixels.topLeft()), u * k,
                             region->image, qRgb(0, 0, 0));
    } else {
        m_lensBuffer.fill(darkGrey);
    }
    {
        // The ratio and the translation let the marks and the pill draw in the widget's own
        // points. The block closes the painter before the buffer is handed on to be painted.
        m_lensBuffer.setDevicePixelRatio(k);
        QPainter lensPainter(&m_lensBuffer);
        lensPainter.translate(-QPointF(pixels.topLeft()) / k);
        if (captured) drawMarksLayer(lensPainter, colours, k);
        drawPillLayer(lensPainter, colours, k);
    }
    // The sheen angle is given here and not to prepare(), so a turning sheen does not change what
    // the layers were prepared for.
    m_layers.paint(painter, m_lensBuffer, sheenAngle());
}

// Needs a captured region, since it is dereferenced without a check; paintLayered calls this only
// when there is one.
void LoupeView::drawMarksLayer(QPainter& painter, const Palette& colours, double k) const {
    const QRectF lens = loupe::lensRect(scale);
    const double u = scale * zoom;
    const QRectF image = loupe::imageRect(lens, u, region->center, region->image.size());
    const auto grid = loupe::gridStyle(u, showGrid);
    QColor colour = colours.grid;
    if (grid) colour.setAlphaF(colour.alphaF() * grid->alphaFactor);
    // The grid and the box only change with the zoom, the aperture, the
    // capture's geometry and the appearance.
    const MarksKey key{u, image.topLeft(), scale, grid ? colour.rgba() : 0, aperture, k};
    if (m_marks.isNull() || !(key == m_marksKey)) {
        QPointF origin;
        const QSize size = devicePixels(lens, k, origin);
        m_marks = QImage(); // the memory's last image, handed out again
        m_marks = m_marksMemory.take(size, QImage::Format_ARGB32_Premultiplied, k,
                                     !grid); // the grid writes every pixel
        if (grid)
            loupe::fillGrid(m_marks, origin, k, lens, image.topLeft(), u, grid->lineWidth,
                            qPremultiply(colour.rgba()));
        // The box's pen reaches 1.5 points either side of its outline.
        const QRectF box = loupe::apertureRect(lens, u, aperture).translated(-origin);
        // Half of the 3-point pen plus two spare pixels for soft edges: at k = 2 that is 3 + 2 = 5
        // pixels on each side. The tiles cover just this area, so a thicker pen needs a larger
        // reach or its edge is cut off.
        const int reach = int(std::ceil(1.5 * k)) + 2;
        const QRect area =
            QRectF(box.topLeft() * k, box.size() * k).toAlignedRect().adjusted(-reach, -reach, reach, reach);
        // Outlined once and filled tile by tile: stroking in every tile
        // would outline the whole box again each time.
        // In device pixels, as the painter strokes under a plain scale.
        const auto outline = [&](double width) {
            // The path is scaled up by k, stroked, and scaled back to points, so its curves are
            // worked out at the size they are shown: at k = 2 the 3-point line is stroked 6 wide.
            QPainterPath path;
            path.addRoundedRect(loupe::apertureRect(lens, u, aperture), 2 * scale, 2 * scale);
            QPainterPathStroker stroker(QPen(Qt::black, width * k));
            return QTransform::fromScale(1 / k, 1 / k)
                .map(stroker.createStroke(QTransform::fromScale(k, k).map(path)));
        };
        // The dark outline is twice as wide as the white one and goes underneath, leaving 0.75
        // points of it on either side, so the box shows on light and dark pixels alike.
        const QPainterPath shade = outline(3);
        const QPainterPath light = outline(1.5);
        loupe::paintInTiles(m_marks, area, int(box.center().x() * k), [&](QPainter& p) {
            p.translate(-origin);
            p.fillPath(shade, grey(0, 0.45));
            p.fillPath(light, Qt::white);
        });
        m_marksOrigin = origin;
        m_marksKey = key;
    }
    loupe::drawDevicePixels(painter, m_marksOrigin, m_marks);
}

void LoupeView::drawPillLayer(QPainter& painter, const Palette& colours, double k) const {
    // Only the newest maxChips colours count: were the limit 5, seven picks would give mid(2).
    // When frozen the list is left empty, because the capsule takes the place of the chips and a
    // change in the picks should not rebuild the pill.
    PillKey key{
        readout,
        currentColor,
        isFrozen ? QList<ColorValue>()
                 : pickedColors.mid(std::max<qsizetype>(0, pickedColors.size() - loupe::maxChips)),
        isFrozen,
        readoutAtTop,
        scale,
        k,
        font(),
        {colours.pill.rgba(), colours.pillBorder.rgba(), colours.text.rgba(), colours.chipBorder.rgba()}};
    if (m_pill.isNull() || !(key == m_pillKey)) {
        const PillPlan plan = planPill();
        // Room for the shadow: its blur on every side, a point up.
        const double blur = 3 * scale;
        QPointF origin;
        m_pill = deviceLayer(plan.pill.adjusted(-blur - 1, -blur - 2, blur + 1, blur + 1), k, origin);
        // The pill's fill and border, narrower by whole device pixels with
        // its middle column repeated: their few anti-aliased rows are still
        // costly to fill whenever the readout changes.
        const QRectF& pill = plan.pill;
        // Each end keeps its 5-point corner and 2 points more; the rest is cut in whole device
        // pixels. At k = 2 a 100.3-point pill gives floor(86.3 × 2) = 172 pixels, leaving 14.3
        // points, so the right edge keeps its fraction of a pixel. A pill under 14 points wide is
        // not cut at all.
        const double extra = std::max(0.0, std::floor((pill.width() - 2 * (5 + 2)) * k));
        // Taking away the whole-pixel part of the position leaves only an offset of less than one
        // pixel. The stored body therefore still fits after the pill moves or widens by whole
        // pixels.
        const QPointF device(std::floor(pill.left() * k), std::floor(pill.top() * k));
        const QRectF narrow(pill.topLeft() - device / k, QSizeF(pill.width() - extra / k, pill.height()));
        const BodyKey bodyKey{narrow, k, colours.pill.rgba(), colours.pillBorder.rgba()};
        if (m_pillBody.isNull() || !(bodyKey == m_pillBodyKey)) {
            QPointF at;
            m_pillBody = deviceLayer(QRectF(QPointF(0, 0), narrow.bottomRight()), k, at);
            loupe::paintInTiles(m_pillBody, m_pillBody.rect(), int(narrow.center().x() * k),
                                [&](QPainter& b) { paintPillBody(b, colours, narrow); });
            m_pillBodyKey = bodyKey;
        }
        // Puts the removed pixels back as copies of the middle column. The stored body itself
        // stays narrow, ready for the next width.
        const QImage body =
            loupe::stretchColumn(m_pillBody, int((narrow.center().x()) * k), int(std::lround(extra)));

        QPainter p(&m_pill);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(-origin);
        paintPill(p, colours, plan, &body, device / k);
        m_pillOrigin = origin;
        m_pillKey = key;
    }
    loupe::drawDevicePixels(painter, m_pillOrigin, m_pill);
}

// Works from back to front: shadow, plate, lens and pill, hairline, band. The outer save and
// restore give the caller's painter back as it was.
void LoupeView::paintPlain(QPainter& painter) const {
    const double s = scale;
    const double bw = loupe::bandWidth(s, chromeBand);
    const QRectF lens = loupe::lensRect(s);
    const QRectF plate = loupe::plateRect(s, bw);
    const Palette colours = loupePalette();
    const double k = painter.device() ? painter.device()->devicePixelRatioF() : 2;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // Plate with its shadow. The shadow sits 4 × s above the plate: the
    // offset is meant in y-up units, which is how the loupe has always looked.
    const double blur = 18 * s;
    const std::tuple key{s, bw, k, colours.shadow.rgba()};
    if (m_plateShadow.isNull() || key != m_plateShadowKey) {
        m_plateShadow =
            loupe::roundedShadow(plate.size(), loupe::plateRadius(s, bw), blur, colours.shadow, k);
        m_plateShadowKey = key;
    }
    // The image is larger than the plate by the blur on every side, so it starts that much further
    // out: at s = 1 it is drawn 18 points left of the plate's corner and 18 + 4 = 22 above it.
    painter.drawImage(plate.topLeft() - QPointF(blur, blur) + QPointF(0, -4 * s), m_plateShadow);
    painter.fillPath(roundedPath(plate, loupe::plateRadius(s, bw)), Qt::black);

    painter.save();
    // Rounds the corners of the square captured pixels, and holds the pill and its shadow inside
    // the lens too. The restore below lifts the clip before the hairline and the band are drawn.
    painter.setClipPath(roundedPath(lens, loupe::lensRadius(s)));
    drawLens(painter, colours);
    drawPill(painter, colours);
    painter.restore();

    // Hairline, one device pixel wide.
    painter.setPen(QPen(grey(0.6, 0.7), 1 / k));
    painter.setBrush(Qt::NoBrush);
    // Half the pen's width, so the line fills the outermost device pixels of the lens: at k = 2
    // the pen is 0.5 points and the inset 0.25.
    const double inset = 0.5 / k;
    painter.drawRoundedRect(lens.adjusted(inset, inset, -inset, -inset), loupe::lensRadius(s),
                            loupe::lensRadius(s));

    drawBand(painter);
    painter.restore();
}

void LoupeView::drawLens(QPainter& painter, const Palette& colours) const {
    const QRectF lens = loupe::lensRect(scale);
    const double u = scale * zoom;
    // Before a capture the lens is plain grey, with neither grid nor aperture box.
    if (!region || region->image.isNull()) {
        painter.fillRect(lens, darkGrey);
        return;
    }

    // Captured pixels as squares, never resampled.
    const QRectF image = loupe::imageRect(lens, u, region->center, region->image.size());
    // The hints are switched off for the image alone; the restore brings antialiasing back for the
    // grid and the box.
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.drawImage(image, region->image);
    painter.restore();
    drawGridAndBox(painter, colours, painter.device() ? painter.device()->devicePixelRatioF() : 1);
}

void LoupeView::drawGridAndBox(QPainter& painter, const Palette& colours, double k) const {
    const QRectF lens = loupe::lensRect(scale);
    const double u = scale * zoom;
    const QRectF image = loupe::imageRect(lens, u, region->center, region->image.size());
    if (const auto grid = loupe::gridStyle(u, showGrid)) {
        QColor colour = colours.grid;
        colour.setAlphaF(colour.alphaF() * grid->alphaFactor);
        // The grid only changes with the zoom, the capture's geometry and
        // the appearance, so it is drawn once into a layer and blended after.
        const GridKey key{u, image.topLeft(), lens, colour.rgba(), k};
        if (m_gridLayer.isNull() || !(key == m_gridKey)) {
            m_gridLayer = gridLayer(lens, image.topLeft(), u, grid->lineWidth, colour, k);
            m_gridKey = key;
        }
        painter.drawImage(lens.topLeft(), m_gridLayer);
    }

    // The box stays out of the grid layer, so a new aperture does not redraw the grid, and the box
    // appears even when the grid is hidden.
    strokeApertureBox(painter);
}

// Counterpart of the outlines filled in drawMarksLayer. Radius, pen widths and colours must agree
// there and here, or the two paint routes would show different boxes.
void LoupeView::strokeApertureBox(QPainter& painter) const {
    const QRectF box = loupe::apertureRect(loupe::lensRect(scale), scale * zoom, aperture);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(grey(0, 0.45), 3));
    painter.drawRoundedRect(box, 2 * scale, 2 * scale);
    painter.setPen(QPen(Qt::white, 1.5));
    painter.drawRoundedRect(box, 2 * scale, 2 * scale);
}

// Measures and places everything the pill needs without painting, so both routes get the same
// layout. The text sizes are fixed and do not follow `scale`.
LoupeView::PillPlan LoupeView::planPill() const {
    PillPlan plan;
    const QRectF lens = loupe::lensRect(scale);
    plan.readoutFont = font();
    plan.readoutFont.setPixelSize(10);
    plan.readoutFont.setWeight(QFont::Medium);
    plan.frozenFont = font();
    plan.frozenFont.setPixelSize(9);
    plan.frozenFont.setWeight(QFont::Medium);
    const QFontMetricsF readoutMetrics(plan.readoutFont);
    const QFontMetricsF frozenMetrics(plan.frozenFont);

    plan.chipCount = isFrozen ? 0 : int(std::min<qsizetype>(loupe::maxChips, pickedColors.size()));
    const QSizeF frozenSize(frozenMetrics.horizontalAdvance(frozenText), frozenMetrics.height());
    const double content = loupe::pillContentWidth(
        currentColor.has_value(), readoutMetrics.horizontalAdvance(readout),
        isFrozen ? std::optional<double>(frozenSize.width()) : std::nullopt, plan.chipCount);
    plan.pill = loupe::pillRect(lens, scale, content, readoutAtTop);

    double right = plan.pill.right() - 8;
    if (isFrozen) {
        plan.capsule = loupe::frozenCapsuleRect(plan.pill, frozenSize);
        right = plan.capsule.left() - 6;
    } else {
        right = loupe::rightEdgeAfterChips(plan.pill, plan.chipCount);
    }
    // The text starts 8 points in, or 21 when the current colour's chip stands before it.
    const double left = plan.pill.left() + 8 + (currentColor ? 13 : 0);
    const double textHeight = std::ceil(readoutMetrics.height());
    // If the chips or the capsule leave no room, the width becomes 0 instead of negative, and the
    // readout is elided to fit whatever width is left.
    plan.textRect =
        QRectF(left, plan.pill.center().y() - textHeight / 2, std::max(right - left, 0.0), textHeight);
    plan.text = readoutMetrics.elidedText(readout, Qt::ElideRight, plan.textRect.width());
    return plan;
}

QString LoupeView::visibleReadoutForTesting() const {
    // Lays the pill out afresh instead of reading the last painted one, so the answer follows the
    // current state even if nothing has been painted.
    return planPill().text;
}

void LoupeView::drawPill(QPainter& painter, const Palette& colours) const {
    paintPill(painter, colours, planPill());
}

// The 5-point radius is relied on elsewhere: drawPillLayer keeps 5 + 2 points of each end when it
// narrows the body, and paintPill asks for a shadow with the same corners.
void LoupeView::paintPillBody(QPainter& painter, const Palette& colours, const QRectF& pill) {
    painter.fillPath(roundedPath(pill, 5), colours.pill);
    painter.setPen(QPen(colours.pillBorder, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
}

void LoupeView::paintPill(QPainter& painter, const Palette& colours, const PillPlan& plan, const QImage* body,
                          QPointF bodyAt) const {
    const QRectF& pill = plan.pill;

    const double k = painter.device() ? painter.device()->devicePixelRatioF() : 2;
    const double blur = 3 * scale;
    const std::tuple key{pill.width(), blur, k, 0.0};
    // The finished shadow is reused while the key holds. Otherwise m_pillShadows is asked, which
    // can widen a narrow shadow it kept instead of blurring again.
    if (m_pillShadow.isNull() || key != m_pillShadowKey) {
        m_pillShadow = m_pillShadows.shadow(pill.size(), 5, blur, grey(0, 0.15), k);
        m_pillShadowKey = key;
    }
    painter.drawImage(pill.topLeft() - QPointF(blur, blur) + QPointF(0, -1), m_pillShadow);
    // drawPillLayer passes a ready-made body and where to put it; without one the body is drawn
    // directly and `bodyAt` is not used.
    if (body)
        loupe::drawDevicePixels(painter, bodyAt, *body);
    else
        paintPillBody(painter, colours, pill);

    if (isFrozen) {
        const QRectF& capsule = plan.capsule;
        painter.fillPath(roundedPath(capsule, capsule.height() / 2), systemOrange);
        painter.setFont(plan.frozenFont);
        painter.setPen(Qt::white);
        // Text drawn at a point sits with its baseline there, so the ascent is added: a capsule
        // top of 30 and an ascent of 9 give a baseline at 30 + 2 + 9 = 41.
        painter.drawText(
            QPointF(capsule.left() + 5, capsule.top() + 2 + QFontMetricsF(plan.frozenFont).ascent()),
            frozenText);
    } else {
        // Newest first: with four colours picked, chips 0, 1 and 2 show entries 3, 2 and 1.
        // planPill caps the count at the list's size, which keeps the index from going below zero,
        // so the plan must be made from the same list.
        for (int i = 0; i < plan.chipCount; ++i) {
            const QRectF chip = loupe::pickedChipRect(pill, i);
            painter.fillPath(roundedPath(chip, 2), toQColor(pickedColors[pickedColors.size() - 1 - i]));
            strokeChipBorder(painter, chip, colours.chipBorder);
        }
    }

    if (currentColor) {
        const QRectF chip = loupe::currentChipRect(pill);
        painter.fillPath(roundedPath(chip, 2), toQColor(*currentColor));
        strokeChipBorder(painter, chip, colours.chipBorder);
    }

    painter.setFont(plan.readoutFont);
    painter.setPen(colours.text);
    painter.drawText(plan.textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, plan.text);
}

void LoupeView::drawBand(QPainter& painter) const {
    if (!chromeBand) return;
    const double bw = loupe::bandWidth(scale, chromeBand);
    const QRectF plate = loupe::plateRect(scale, bw);
    const QRectF lens = loupe::lensRect(scale);
    const QPointF centre = plate.center();

    // The ring stays square to the lens; only its sheen turns, so the
    // gradient is turned, not the painter. Only the ring's own pixels are
    // filled: cheaper per paint than turning a bitmap of the whole band.
    QPainterPath ring;
    // The lens lies inside both rounded rectangles, and odd-even filling leaves out what is
    // enclosed twice, so only the ring between plate and lens is painted.
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(plate, loupe::plateRadius(scale, bw), loupe::plateRadius(scale, bw));
    ring.addRoundedRect(lens, loupe::lensRadius(scale), loupe::lensRadius(scale));

    // A conical gradient counts its angle anticlockwise on screen; the sheen
    // turns the way the painter's rotation used to, clockwise.
    QConicalGradient sheen = loupe::chromeGradient();
    sheen.setCenter(centre);
    // Converted from radians to the degrees the gradient expects, and negated to turn clockwise:
    // an angle of π / 2 becomes -90.
    sheen.setAngle(-sheenAngle() * 180 / std::numbers::pi);
    painter.fillPath(ring, sheen);
}

} // namespace tessik
