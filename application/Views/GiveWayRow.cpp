/*
 * Lays out a row of widgets by hand and decides which of them shrink when the row is too narrow.
 * Each resize or layout request runs place(), which collects natural widths and floors through
 * parts(), has GiveWay::widths cut them to the room, and then positions the widgets from both
 * ends. No QLayout is involved, so the row adds up its own size hints.
 */
#include "Views/GiveWayRow.h"

#include <QEvent>
#include <algorithm>

namespace tessik {

// Takes the shortage away in two rounds. With naturals 80 and 60, floors 30 and 40, order 0 then 1
// and room 50, the shortage is 90: the first round leaves 30 and 40, the second takes the last 20
// from part 0, giving 10 and 40. A part left out of the order is never cut.
QList<double> GiveWay::widths(double room, const QList<Part>& parts, const QList<qsizetype>& order) {
    QList<double> widths;
    double deficit = -std::max(0.0, room);
    for (const Part& part : parts) {
        widths.append(part.natural);
        deficit += part.natural;
    }
    for (const bool belowFloors : {false, true}) {
        for (const qsizetype i : order) {
            if (deficit <= 0) return widths;
            const double keeps = belowFloors ? 0 : std::min(parts[i].floor, parts[i].natural);
            const double cut = std::clamp(widths[i] - keeps, 0.0, deficit);
            widths[i] -= cut;
            deficit -= cut;
        }
    }
    return widths;
}

GiveWayRow::GiveWayRow(const QList<QWidget*>& widgets, qsizetype trailingFrom, const QList<qsizetype>& order,
                       const QList<double>& floors, QWidget* parent)
    : QWidget(parent), m_widgets(widgets), m_trailingFrom(trailingFrom), m_order(order), m_floors(floors) {
    for (QWidget* widget : widgets)
        widget->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QList<GiveWay::Part> GiveWayRow::parts() const {
    QList<GiveWay::Part> parts;
    for (qsizetype i = 0; i < m_widgets.size(); ++i) {
        const QWidget* widget = m_widgets[i];
        const double natural =
            widget->isHidden() ? 0 : std::min(widget->sizeHint().width(), widget->maximumWidth());
        // With fewer floors than widgets, value() gives 0 for the rest.
        parts.append({natural, m_floors.value(i)});
    }
    return parts;
}

QSize GiveWayRow::sizeHint() const {
    int width = spacing * int(std::max<qsizetype>(0, m_widgets.size() - 1)), height = 0;
    for (const QWidget* widget : m_widgets) {
        width += std::min(widget->sizeHint().width(), widget->maximumWidth());
        height = std::max(height, widget->sizeHint().height());
    }
    return {width, height};
}

QSize GiveWayRow::minimumSizeHint() const {
    return {0, sizeHint().height()};
}

void GiveWayRow::place() {
    const QList<GiveWay::Part> asked = parts();
    const double room = width() - spacing * double(std::max<qsizetype>(0, m_widgets.size() - 1));
    const QList<double> widths = GiveWay::widths(room, asked, m_order);
    const auto put = [&](qsizetype i, int x) {
        QWidget* widget = m_widgets[i];
        const int h = std::min(height(), widget->sizeHint().height());
        widget->setGeometry(x, (height() - h) / 2, int(widths[i]), h);
    };
    int x = 0;
    for (qsizetype i = 0; i < std::min(m_trailingFrom, m_widgets.size()); ++i) {
        put(i, x);
        x += int(widths[i]) + spacing;
    }
    // The trailing group is laid from the right edge inwards, so spare room collects between the
    // two groups.
    int right = width();
    for (qsizetype i = m_widgets.size() - 1; i >= m_trailingFrom; --i) {
        right -= int(widths[i]);
        put(i, right);
        right -= spacing;
    }
}

void GiveWayRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool GiveWayRow::event(QEvent* event) {
    // A text that changed asks for another width: the row places them again.
    if (event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        // Called outright, because a new hint may leave the row's size as it is, and then no
        // resize event comes.
        place();
    }
    return QWidget::event(event);
}

} // namespace tessik
