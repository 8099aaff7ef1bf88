#include "OverlayContentView.h"

#include <QPaintEvent>
#include <QPainter>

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
    // Screen pixels back onto the screen: one to one, never smoothed.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(QRectF(rect()), m_snapshot);
}

} // namespace tessik
