#pragma once

// The tray glyph: four ring-shaped petals whose corners meet in the middle,
// in the current colour or in the panel's text colour, with an accent dot in
// the top right corner while an application update is waiting. Drawn in code
// at whatever size the tray asks for.

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <optional>

namespace tessik::StatusGlyph {

struct Style {
    std::optional<QColor> color; // the petals' fill; none draws them in `ink`
    QColor ink;                  // the panel's text colour
    QColor accent;               // the update dot
    bool badge = false;          // an update is waiting
    // A thin edge of this colour round each petal, for a panel whose colour
    // the icon cannot see: ink of one tone inside an edge of the other reads
    // on a light panel and on a dark one alike. None: no edge.
    std::optional<QColor> rim;
};

// One petal in its square: a circle of the square's width whose quarter facing
// the glyph's centre (direction dx, dy, each +1 or -1) is the square's corner.
QPainterPath petal(const QRectF& square, int dx, int dy);

// Paints the glyph into the square `rect` (y grows downwards).
void paint(QPainter& painter, const QRectF& rect, const Style& style);

// The glyph as an image of size x size device pixels.
QImage imageForTesting(int size, const Style& style);

// An icon that draws the glyph afresh at every size it is asked for.
QIcon icon(const Style& style);

} // namespace tessik::StatusGlyph
