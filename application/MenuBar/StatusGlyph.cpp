#include "StatusGlyph.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace tessik::StatusGlyph {
namespace {

constexpr double gapRatio = 1.6 / 131;
constexpr double holeRatio = 0.5795981452859351;

// Qt measures arc angles counter-clockwise on screen; with y growing
// downwards a point at angle a of the glyph's own drawing lies at Qt angle -a.
double qtAngle(double degrees) {
    return -degrees;
}

class GlyphEngine final : public QIconEngine {
public:
    explicit GlyphEngine(Style style) : m_style(std::move(style)) {}
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        const double side = std::min(rect.width(), rect.height());
        const QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side,
                            side);
        StatusGlyph::paint(*painter, square, m_style);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    QIconEngine* clone() const override { return new GlyphEngine(m_style); }

private:
    Style m_style;
};

} // namespace

QPainterPath petal(const QRectF& square, int dx, int dy) {
    const double h = square.width() / 2;
    const QPointF c = square.center();
    const double start = dx > 0 ? 0 : 180;
    const double end = dy > 0 ? 90 : 270;
    // The arc runs three quarters of the way round, on the side away from the corner.
    const double ccw = std::fmod(qtAngle(end) - qtAngle(start) + 720, 360.0);
    const double sweep = ccw > 180 ? ccw : ccw - 360;
    QPainterPath path;
    path.moveTo(c.x() + dx * h, c.y() + dy * h);
    path.lineTo(c.x() + dx * h, c.y());
    path.arcTo(QRectF(c.x() - h, c.y() - h, 2 * h, 2 * h), qtAngle(start), sweep);
    path.closeSubpath();
    return path;
}

void paint(QPainter& painter, const QRectF& square, const Style& style) {
    // The petals shrink by the edge's width so it fits inside the square.
    const double edge = style.rim ? std::max(square.width() / 14.0, 0.75) : 0.0;
    const QRectF r = square.adjusted(edge, edge, -edge, -edge);
    const double w = r.width();
    const QColor ink = style.color.value_or(style.ink);
    const double gap = std::max(w * gapRatio, 0.5);
    const double s = (w - gap) / 2;
    const double o = gap + s;
    const double k = s * holeRatio * 0.5;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF origins[] = {{0, 0}, {o, 0}, {o, o}, {0, o}};
    QPainterPath rings[4];
    for (int i = 0; i < 4; ++i) {
        const QPointF origin = origins[i];
        const int dx = origin.x() == 0 ? 1 : -1;
        const int dy = origin.y() == 0 ? 1 : -1;
        const QRectF square(r.topLeft() + origin, QSizeF(s, s));
        rings[i] = petal(square, dx, dy);
        rings[i].addPath(petal(square.adjusted(k, k, -k, -k), dx, dy));
        rings[i].setFillRule(Qt::OddEvenFill);
    }
    if (style.rim) {
        // All edges before any fill, so no edge crosses a neighbouring petal;
        // twice as wide as shows, since the fill covers the inner half.
        QPen pen(*style.rim, 2 * edge);
        pen.setJoinStyle(Qt::RoundJoin);
        for (const QPainterPath& ring : rings)
            painter.strokePath(ring, pen);
    }
    for (const QPainterPath& ring : rings) {
        painter.fillPath(ring, ink);
        if (style.color) {
            // A pale or dark colour stays visible on any panel.
            QColor outline = style.ink;
            outline.setAlphaF(0.22f);
            painter.strokePath(ring, QPen(outline, 0.5));
        }
    }
    if (style.badge) {
        const double radius = w * 0.2;
        const QPointF centre(r.right() - radius, r.top() + radius);
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawEllipse(centre, radius + 1, radius + 1);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setBrush(style.accent);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.restore();
}

QImage imageForTesting(int size, const Style& style) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, size, size), style);
    return image;
}

QIcon icon(const Style& style) {
    return QIcon(new GlyphEngine(style));
}

} // namespace tessik::StatusGlyph
