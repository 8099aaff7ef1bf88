#include "Views/CopyRow.h"

#include "Views/FocusMark.h"
#include "Views/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tessik {

CopyRow::CopyRow(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
}

void CopyRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (*m_hovering) {
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, withOpacity(primaryInk(palette()), 0.06));
    }
    // A Tab stop like any button, Space copying: the ring tells where the keys act.
    paintFocusMark(painter, this, rect(), 6);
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
