#pragma once

// The colour tile: the colour as the application shows it (through the
// colour-vision simulation), over a checkerboard when translucent, clipped
// to a rounded square with a hairline or, when selected, a double ring. Its
// accessible text describes the colour itself, never the simulation.

#include "Color/ColorValue.h"

#include <QPalette>
#include <QWidget>
#include <optional>

class QPainter;

namespace tessik {

class AppState;

// Draws a tile into `rect`: `color` decides the checkerboard, `shown` fills.
void paintSwatchTile(QPainter& painter, const QRectF& rect, const ColorValue& color, const ColorValue& shown,
                     double cornerRadius, bool selected, const QPalette& palette);
// Only the hairline, or the selection's double ring, of a tile in `rect`
// (the painter anti-aliasing): what a tile draws over its fill.
void paintSwatchTileRings(QPainter& painter, const QRectF& rect, double cornerRadius, bool selected,
                          const QPalette& palette);

class SwatchTile : public QWidget {
    Q_OBJECT
public:
    // With a size the tile is that square; without one it is as tall as the
    // width it is given.
    SwatchTile(AppState& state, const ColorValue& color, std::optional<double> size = std::nullopt,
               double cornerRadius = 6, bool selected = false, QWidget* parent = nullptr);

    const ColorValue& colorForTesting() const { return m_color; }
    void setColor(const ColorValue& color);
    void setSelectedForTesting(bool selected);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return !m_size; }
    int heightForWidth(int width) const override { return width; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& m_state;
    ColorValue m_color;
    std::optional<double> m_size;
    double m_cornerRadius;
    bool m_selected;
};

} // namespace tessik
