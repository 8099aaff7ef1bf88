#include "Views/ScrollerStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace tessik {

ScrollerStyle& ScrollerStyle::shared() {
    static ScrollerStyle* style = new ScrollerStyle;
    return *style;
}

ScrollerStyle::ScrollerStyle() {
    m_legacyWidth = legacyWidth(QApplication::style());
    if (qApp) qApp->installEventFilter(this);
}

void ScrollerStyle::setLegacyWidth(double width) {
    if (width == m_legacyWidth) return;
    m_legacyWidth = width;
    emit legacyWidthChanged();
}

double ScrollerStyle::legacyWidth(const QStyle* style) {
    if (!style) return 0;
    if (style->styleHint(QStyle::SH_ScrollBar_Transient)) return 0;
    return style->pixelMetric(QStyle::PM_ScrollBarExtent);
}

bool ScrollerStyle::eventFilter(QObject* watched, QEvent* event) {
    // A new application style reaches every widget as a style change.
    if (event->type() == QEvent::StyleChange && watched->isWidgetType())
        setLegacyWidth(legacyWidth(QApplication::style()));
    return false;
}

bool contentScrolls(double contentHeight, double containerHeight) {
    return contentHeight > containerHeight + 0.5;
}

double compensationMargin(bool scrolls, double legacyWidth) {
    return scrolls ? legacyWidth : 0;
}

ScrollBarCompensation::ScrollBarCompensation(QAbstractScrollArea* area, UIState<bool>& scrolls)
    : QObject(area), m_area(area), m_scrolls(scrolls) {
    area->viewport()->installEventFilter(this);
    if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget())
        scroll->widget()->installEventFilter(this);
    connect(area->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ScrollBarCompensation::measure);
    connect(&scrolls, &UIStateBase::changed, this, &ScrollBarCompensation::announce);
    connect(&ScrollerStyle::shared(), &ScrollerStyle::legacyWidthChanged, this,
            &ScrollBarCompensation::announce);
    measure();
}

double ScrollBarCompensation::margin() const {
    // The shared width matters only while the content scrolls.
    return m_scrolls.value() ? compensationMargin(true, ScrollerStyle::shared().legacyWidth()) : 0;
}

bool ScrollBarCompensation::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Resize) measure();
    return false;
}

void ScrollBarCompensation::measure() {
    if (!m_area) return;
    const double container = m_area->viewport()->height();
    double content = container + m_area->verticalScrollBar()->maximum();
    if (auto* scroll = qobject_cast<QScrollArea*>(m_area.data()); scroll && scroll->widget())
        content = scroll->widget()->height();
    m_scrolls.set(contentScrolls(content, container));
    announce();
}

void ScrollBarCompensation::announce() {
    const double now = margin();
    if (now == m_lastMargin) return;
    m_lastMargin = now;
    emit marginChangedForTesting(now);
}

ScrollBarCompensation* compensateScrollBar(QAbstractScrollArea* area, UIState<bool>& scrolls) {
    return new ScrollBarCompensation(area, scrolls);
}

} // namespace tessik
