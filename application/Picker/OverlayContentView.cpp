#include "OverlayContentView.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace tessik {

OverlayContentView::OverlayContentView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void OverlayContentView::setSnapshot(const QImage& image) {
    m_snapshot = image;
    update();
}

void OverlayContentView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    if (m_snapshot.isNull()) {
        painter.fillRect(event->rect(), Qt::black);
        return;
    }
    // Screen pixels back onto the screen, never smoothed, and only where
    // needed: the loupe repaints its own square on every sample.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QRect area = event->rect();
    const double sx = double(m_snapshot.width()) / std::max(1, width());
    const double sy = double(m_snapshot.height()) / std::max(1, height());
    painter.drawImage(QRectF(area), m_snapshot,
                      QRectF(area.x() * sx, area.y() * sy, area.width() * sx, area.height() * sy));
}

} // namespace tessik
