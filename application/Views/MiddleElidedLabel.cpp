#include "Views/MiddleElidedLabel.h"

#include <QPainter>

namespace tessik {

QSize MiddleElidedLabel::minimumSizeHint() const {
    // Narrow enough to give way in a row; the text is shortened instead.
    return {30, QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_mode = mode;
    update();
}

QString MiddleElidedLabel::shownText() const {
    return fontMetrics().elidedText(text(), m_mode, contentsRect().width());
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    painter.drawText(contentsRect(), int(alignment()), shownText());
}

} // namespace tessik
