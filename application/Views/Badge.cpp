#include "Views/Badge.h"

#include "Views/ViewStyle.h"

#include <QPainter>
#include <QPainterPath>

namespace tessik {

Badge::Badge(const QString& text, const QColor& tint, QWidget* parent)
    : QWidget(parent), m_text(text), m_tint(tint) {
    setFont(styledFont(TextStyle::caption2, QFont::DemiBold));
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Badge::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text) + 12, metrics.height() + 4};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = QRectF(rect());
    QPainterPath path;
    path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
    painter.fillPath(path, withOpacity(m_tint, 0.15));
    painter.setPen(m_tint);
    painter.drawText(capsule.adjusted(6, 2, -6, -2), Qt::AlignCenter, m_text);
}

} // namespace tessik
