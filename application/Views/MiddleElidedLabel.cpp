#include "Views/MiddleElidedLabel.h"

#include "Views/TextElision.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tessik {

QSize MiddleElidedLabel::minimumSizeHint() const {
    // Narrow enough to give way in a row; the text is shortened instead.
    return {30, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_mode = mode;
    m_asName = false;
    update();
}

void MiddleElidedLabel::setElidesAsName() {
    m_asName = true;
    m_apart = nullptr;
    update();
}

void MiddleElidedLabel::setElidesApart(std::function<TextElision::Apart()> apart) {
    m_asName = true;
    m_apart = std::move(apart);
    update();
}

void MiddleElidedLabel::setKeptAround(const QString& before, const QString& after) {
    m_before = before;
    m_after = after;
    updateGeometry();
    update();
}

QString MiddleElidedLabel::shownText() const {
    // Measured as drawn, in fractions of a pixel: a text rounded down to
    // whole pixels at each glyph can end past the edge it was measured for.
    const QFontMetricsF metrics(font());
    const auto measure = [&](const QString& text) { return metrics.horizontalAdvance(text); };
    const double room = contentsRect().width() - measure(m_before + m_after);
    QString shown;
    if (m_asName)
        shown = TextElision::elideApart(text(), m_apart && measure(text()) > room ? m_apart() : TextElision::Apart(),
                                        room, measure);
    else if (m_mode == Qt::ElideRight)
        shown = TextElision::elideEnd(text(), room, measure);
    else if (m_mode == Qt::ElideMiddle)
        shown = TextElision::elideMiddle(text(), room, measure);
    else
        shown = metrics.elidedText(text(), m_mode, room);
    return m_before + shown + m_after;
}

QSize MiddleElidedLabel::sizeHint() const {
    const QSize hint = QLabel::sizeHint();
    if (m_before.isEmpty() && m_after.isEmpty()) return hint;
    return {hint.width() + fontMetrics().horizontalAdvance(m_before + m_after), hint.height()};
}

bool MiddleElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isShortened()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), wholeText(), this);
        return true;
    }
    return QLabel::event(event);
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

} // namespace tessik
