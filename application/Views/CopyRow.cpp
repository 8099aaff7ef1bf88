#include "Views/CopyRow.h"

#include "Views/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tessik {

CopyRow::CopyRow(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
}

void CopyRow::paintEvent(QPaintEvent*) {
    if (!*m_hovering) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, withOpacity(primaryInk(palette()), 0.06));
}

void CopyRow::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    m_hovering = true;
}

void CopyRow::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    m_hovering = false;
}

} // namespace tessik
