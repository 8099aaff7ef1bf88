#include "Views/FocusMark.h"

#include <QApplication>
#include <QFocusEvent>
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

namespace {

class KeyboardUseWatch final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (event->spontaneous()) m_keyboard = true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
            if (event->spontaneous()) m_keyboard = false;
            break;
        case QEvent::FocusIn: {
            if (!m_keyboard || static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) break;
            auto* widget = qobject_cast<QWidget*>(watched);
            if (!widget) break;
            QWidget* window = widget->window();
            if (window->testAttribute(Qt::WA_KeyboardFocusChange)) break;
            // Set before the widget handles its focus, so the paint it asks for shows the mark.
            window->setAttribute(Qt::WA_KeyboardFocusChange);
            widget->update();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    bool m_keyboard = false;
};

} // namespace

void showFocusMarkFromFirstStop() {
    static QPointer<KeyboardUseWatch> watch;
    if (watch || !qApp) return;
    watch = new KeyboardUseWatch(qApp);
    qApp->installEventFilter(watch);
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

QList<QWidget*> tabStopsIn(const QList<QWidget*>& widgets) {
    QList<QWidget*> stops;
    for (QWidget* widget : widgets) {
        if (!widget) continue;
        // Depth first, each parent's children in the order they were made.
        for (QWidget* child : widget->findChildren<QWidget*>())
            if (child->focusPolicy() & Qt::TabFocus) stops.append(child);
    }
    return stops;
}

void placeInTabOrder(QWidget* after, const QList<QWidget*>& stops) {
    // A control that takes no focus (a list whose rows hold the buttons) has
    // a place in the order all the same: the stops go after the nearest one
    // before it that does.
    for (QWidget* start = after; after && after->focusPolicy() == Qt::NoFocus;) {
        after = after->previousInFocusChain();
        if (after == start) return;
    }
    if (!after) return;
    // Each goes right after `after`, the last first: chaining them one after
    // another would ask Qt to place a stop after a compound control (a
    // pop-up button), which it does after the control's own hidden parts,
    // far from where the control sits.
    for (auto stop = stops.crbegin(); stop != stops.crend(); ++stop)
        QWidget::setTabOrder(after, *stop);
}

} // namespace tessik
