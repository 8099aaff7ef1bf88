#include "Views/Checkerboard.h"

#include "Views/ViewStyle.h"

#include <QPainter>

namespace tessik {

namespace CheckerboardGeometry {

std::vector<QRectF> graySquares(const QRectF& bounds) {
    std::vector<QRectF> squares;
    int r = 0;
    for (double y = bounds.top(); y < bounds.bottom(); y += square, ++r) {
        int c = 0;
        for (double x = bounds.left(); x < bounds.right(); x += square, ++c)
            if ((r + c) % 2 == 0) squares.push_back(QRectF(x, y, square, square).intersected(bounds));
    }
    return squares;
}

} // namespace CheckerboardGeometry

void paintCheckerboard(QPainter& painter, const QRectF& bounds) {
    const QColor gray = systemGray();
    for (const QRectF& square : CheckerboardGeometry::graySquares(bounds))
        painter.fillRect(square, gray);
}

Checkerboard::Checkerboard(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void Checkerboard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintCheckerboard(painter, rect());
}

} // namespace tessik
