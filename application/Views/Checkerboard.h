#pragma once

// The pattern under translucent colours: 6-point squares from the top-left
// corner, gray where row + column is even and clear elsewhere; the last row
// and column are cut by the bounds.

#include <QRectF>
#include <QWidget>
#include <vector>

class QPainter;

namespace tessik {

namespace CheckerboardGeometry {
constexpr double square = 6;
// The gray squares inside `bounds`, clipped to it, row by row.
std::vector<QRectF> graySquares(const QRectF& bounds);
} // namespace CheckerboardGeometry

void paintCheckerboard(QPainter& painter, const QRectF& bounds);

class Checkerboard : public QWidget {
    Q_OBJECT
public:
    explicit Checkerboard(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tessik
