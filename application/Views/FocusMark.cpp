#include "Views/FocusMark.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <algorithm>

namespace tessik {

void drawFocusRing(QPainter& painter, const QPalette& palette, const QRectF& area, double radius,
                   double accentWidth) {
    // Each line on whole pixels, so it keeps its full colour.
    const double half = accentWidth / 2;
    const QRectF outer = area.adjusted(half, half, -half, -half);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette.color(QPalette::Highlight), accentWidth));
    painter.drawRoundedRect(outer, radius, radius);
    painter.setPen(QPen(palette.color(QPalette::HighlightedText), 1));
    const double step = half + 0.5;
    const double inner = std::max(0.0, radius - step);
    painter.drawRoundedRect(outer.adjusted(step, step, -step, -step), inner, inner);
    painter.restore();
}

bool showsFocusMark(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void paintFocusMark(QPainter& painter, const QWidget* widget, const QRectF& area, double radius) {
    if (showsFocusMark(widget)) drawFocusRing(painter, widget->palette(), area, radius);
}

void keepFocusInView(QScrollArea* area) {
    QPointer<QScrollArea> guarded(area);
    QObject::connect(qApp, &QApplication::focusChanged, area, [guarded](QWidget*, QWidget* now) {
        if (!guarded || !now || !guarded->widget() || !guarded->widget()->isAncestorOf(now)) return;
        // A control wholly in view leaves the pane where it is; one scrolled
        // to comes with room above and below for its section's header.
        guarded->ensureWidgetVisible(now, 0, 40);
    });
}

} // namespace tessik
