#pragma once

// The picture under the pointer while swatches are dragged: up to four
// overlapping, slightly fanned tiles and, for several colours, a count badge
// at the top-right corner.

#include "Color/ColorValue.h"

#include <QList>
#include <QPalette>
#include <QPixmap>
#include <QRectF>
#include <QString>
#include <optional>

namespace tessik {

class AppState;

struct SwatchDragPreview {
    static constexpr double tileSize = 40;
    static constexpr double overlap = 22;
    static constexpr double cornerRadius = 8;
    static constexpr double padding = 8;
    static constexpr int maximumTiles = 4;

    struct Tile {
        QRectF rect;  // before rotation, in the picture's coordinates
        double angle; // degrees, clockwise, about the tile's centre
    };
    // Where everything goes for `count` colours, without painting.
    struct Layout {
        QSizeF size;
        QList<Tile> tiles;
        std::optional<QString> badge; // the full count, from two colours on
    };
    static Layout layout(qsizetype count);

    // The colours go through the state's colour-vision simulation.
    static QPixmap render(const AppState& state, const QList<ColorValue>& colors, const QPalette& palette,
                          qreal devicePixelRatio = 1);
};

} // namespace tessik
