#include "DockPanel.h"

#include "Dock/DockView.h"
#include "Platform/FloatingWindows.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRegion>

namespace tessik {
namespace {

QRegion regionOf(const QPainterPath& path) {
    QRegion region;
    for (const QPolygonF& polygon : path.toFillPolygons())
        region += QRegion(polygon.toPolygon(), Qt::WindingFill);
    return region;
}

} // namespace

DockPanel::DockPanel(bool composited)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowDoesNotAcceptFocus | Qt::NoDropShadowWindowHint),
      m_composited(composited) {
    setObjectName(QStringLiteral("ColorDock"));
    setWindowTitle(QStringLiteral("Color Dock"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_X11DoNotAcceptFocus);
    if (m_composited) setAttribute(Qt::WA_TranslucentBackground);
}

void DockPanel::place(const QRect& viewFrame) {
    const int m = margin();
    if (m_view) m_view->setGeometry(QRect(QPoint(m, m), viewFrame.size()));
    setGeometry(viewFrame.adjusted(-m, -m, m, m));
    if (!m_view) return;
    const QRegion outline = regionOf(m_view->outline()).translated(m, m);
    if (m_composited) {
        m_input = outline;
        setInputRegion(this, m_input);
    } else {
        setMask(outline);
    }
}

void DockPanel::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_inputSentWhileShown = false;
}

void DockPanel::paintEvent(QPaintEvent*) {
    if (!m_composited || !m_view) return;
    if (!m_inputSentWhileShown) {
        m_inputSentWhileShown = true;
        setInputRegion(this, m_input);
    }
    const QPainterPath shape = m_view->outline().translated(m_view->pos());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Only outside the outline: under the translucent glass it would darken the dock.
    QPainterPath outside;
    outside.addRect(rect());
    painter.setClipPath(outside.subtracted(shape));
    // A blur made of widening outlines, each faint, dropped a little below the
    // dock: about 30 % black at the edge, fading out over the margin.
    const QPainterPath dropped = shape.translated(0, 3);
    const int layers = shadowMargin - 4;
    for (int i = layers; i >= 1; --i) {
        QPen pen(QColor(0, 0, 0, 9), 2.0 * i);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.strokePath(dropped, pen);
    }
}

} // namespace tessik
