#include "Views/SwatchTile.h"

#include "Platform/ColorBridging.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "Views/Checkerboard.h"
#include "Views/FocusMark.h"
#include "Views/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace tessik {

void paintSwatchTile(QPainter& painter, const QRectF& rect, const ColorValue& color, const ColorValue& shown,
                     double cornerRadius, bool selected, const QPalette& palette) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, cornerRadius, cornerRadius);
    // Clipping to a rounded path is slow in the raster engine: only the
    // checkerboard of a translucent colour needs it; the fill is the shape.
    if (color.alpha < 1) {
        painter.save();
        painter.setClipPath(shape);
        painter.setOpacity(0.5);
        paintCheckerboard(painter, rect);
        painter.restore();
    }
    painter.fillPath(shape, toQColor(shown));

    paintSwatchTileRings(painter, rect, cornerRadius, selected, palette);
    painter.restore();
}

void paintSwatchTileRings(QPainter& painter, const QRectF& rect, double cornerRadius, bool selected,
                          const QPalette& palette) {
    const QColor primary = palette.color(QPalette::WindowText);
    painter.setBrush(Qt::NoBrush);
    if (selected) {
        // Strokes are centred on their path: inset by half the width to stay inside.
        painter.setPen(QPen(withOpacity(primary, 0.45), 2));
        painter.drawRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, cornerRadius - 1),
                                std::max(0.0, cornerRadius - 1));
        painter.setPen(QPen(palette.color(QPalette::Base), 1.5));
        const QRectF inner = rect.adjusted(2.75, 2.75, -2.75, -2.75);
        painter.drawRoundedRect(inner, std::max(0.0, cornerRadius - 2.75),
                                std::max(0.0, cornerRadius - 2.75));
    } else {
        // The hairline as a filled ring: far cheaper than stroking, and grids draw many.
        QPainterPath ring;
        ring.setFillRule(Qt::OddEvenFill);
        ring.addRoundedRect(rect, cornerRadius, cornerRadius);
        ring.addRoundedRect(rect.adjusted(1, 1, -1, -1), std::max(0.0, cornerRadius - 1),
                            std::max(0.0, cornerRadius - 1));
        painter.fillPath(ring, withOpacity(primary, 0.12));
    }
}

SwatchTile::SwatchTile(AppState& state, const ColorValue& color, std::optional<double> size,
                       double cornerRadius, bool selected, QWidget* parent)
    : QWidget(parent), m_state(state), m_color(color), m_size(size), m_cornerRadius(cornerRadius),
      m_selected(selected) {
    setAttribute(Qt::WA_TranslucentBackground);
    if (size) {
        const int edge = int(std::ceil(*size));
        setFixedSize(edge, edge);
    } else {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    setAccessibleName(color.roughDescription());
    connect(&state.settings(), &AppSettings::visionSimulationChanged, this, qOverload<>(&QWidget::update));
}

void SwatchTile::setColor(const ColorValue& color) {
    if (color == m_color) return;
    m_color = color;
    setAccessibleName(color.roughDescription());
    update();
}

void SwatchTile::setSelectedForTesting(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

QSize SwatchTile::sizeHint() const {
    const int edge = m_size ? int(std::ceil(*m_size)) : 40;
    return {edge, edge};
}

void SwatchTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Without a fixed size the tile is the largest square that fits, centred.
    const double edge = m_size ? *m_size : std::min(width(), height());
    const QRectF square((width() - edge) / 2, (height() - edge) / 2, edge, edge);
    paintSwatchTile(painter, square, m_color, m_state.shown(m_color), m_cornerRadius, m_selected, palette());
    // A tile that acts as a button (the popover's current colour) marks the focus Tab gave it.
    paintFocusMark(painter, this, square, m_cornerRadius);
}

} // namespace tessik
