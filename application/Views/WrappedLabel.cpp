#include "Views/WrappedLabel.h"

#include <QEvent>

namespace tessik {

WrappedLabel::WrappedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
}

void WrappedLabel::setText(const QString& text) {
    if (text == QLabel::text()) return;
    forget();
    QLabel::setText(text);
}

void WrappedLabel::forget() const {
    m_heights.clear();
    m_hint = QSize();
    m_minimum = QSize();
}

int WrappedLabel::heightForWidth(int width) const {
    const auto kept = m_heights.constFind(width);
    if (kept != m_heights.cend()) return *kept;
    const int height = QLabel::heightForWidth(width);
    m_heights.insert(width, height);
    return height;
}

QSize WrappedLabel::sizeHint() const {
    if (!m_hint.isValid()) m_hint = QLabel::sizeHint();
    return m_hint;
}

QSize WrappedLabel::minimumSizeHint() const {
    if (!m_minimum.isValid()) m_minimum = QLabel::minimumSizeHint();
    return m_minimum;
}

void WrappedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::ContentsRectChange)
        forget();
    QLabel::changeEvent(event);
}

} // namespace tessik
