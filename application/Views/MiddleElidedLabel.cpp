#include "Views/MiddleElidedLabel.h"

#include "Views/TextElision.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace tessik {

MiddleElidedLabel::MiddleElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
}

MiddleElidedLabel::MiddleElidedLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setText(text);
}

bool MiddleElidedLabel::isLongerThanAnyScreen() const {
    // Layouts ask for the size hint again and again: the answer is kept.
    const QString whole = text();
    if (!whole.isSharedWith(m_longFor) || whole.size() != m_longFor.size()) {
        const qsizetype most = TextElision::mostShownOnScreen(font());
        m_long = whole.size() > 2 * most + 1 && TextElision::bounded(whole, most).size() < whole.size();
        m_longFor = whole;
    }
    return m_long;
}

double MiddleElidedLabel::narrowest() const {
    if (m_narrowest < 0) m_narrowest = TextElision::narrowestGlyph(font());
    return m_narrowest;
}

void MiddleElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        m_narrowest = -1;
        m_longFor = QString();
        m_long = false;
        m_shown.valid = false;
    }
    QLabel::changeEvent(event);
}

int MiddleElidedLabel::lineHeight() const {
    const QMargins margins = contentsMargins();
    return QFontMetrics(font()).height() + margins.top() + margins.bottom() + 2 * margin();
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    // Narrow enough to give way in a row; the text is shortened instead.
    // The label's own hint would lay out the whole text for its height.
    return {30, isLongerThanAnyScreen() ? lineHeight() : QLabel::minimumSizeHint().height()};
}

void MiddleElidedLabel::setElideMode(Qt::TextElideMode mode) {
    m_shown.valid = false;
    m_mode = mode;
    m_asName = false;
    update();
}

void MiddleElidedLabel::setElidesAsName() {
    m_shown.valid = false;
    m_asName = true;
    m_apart = nullptr;
    update();
}

void MiddleElidedLabel::setElidesApart(std::function<TextElision::Apart()> apart) {
    m_shown.valid = false;
    m_asName = true;
    m_apart = std::move(apart);
    update();
}

void MiddleElidedLabel::setKeptAround(const QString& before, const QString& after) {
    m_shown.valid = false;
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
    // Only what could show in the room is looked at.
    const qsizetype most = TextElision::mostShown(room, narrowest());
    const QString whole = text();
    const bool same = m_shown.valid && m_shown.room == room && whole.size() == m_shown.text.size() &&
                      (whole.isSharedWith(m_shown.text) || whole == m_shown.text);
    if (!same) {
        m_shown = Shown();
        m_shown.valid = true;
        m_shown.text = whole;
        m_shown.room = room;
        m_shown.fits = whole.size() <= 2 * most + 1 && measure(whole) <= room;
    }
    if (m_shown.fits) return m_before + whole + m_after;
    // Where it parts from the names around it is asked for only when it
    // does not fit; the shortening is worked out again when that moved.
    const TextElision::Apart apart = m_asName && m_apart ? m_apart() : TextElision::Apart();
    if (!m_shown.elided || !(apart == m_shown.apart)) {
        if (m_asName)
            m_shown.shown = TextElision::elideApart(whole, apart, room, measure, most);
        else if (m_mode == Qt::ElideRight)
            m_shown.shown = TextElision::elideEnd(whole, room, measure, most);
        else if (m_mode == Qt::ElideMiddle)
            m_shown.shown = TextElision::elideMiddle(whole, room, measure, most);
        else
            m_shown.shown = metrics.elidedText(TextElision::bounded(whole, most), m_mode, room);
        m_shown.apart = apart;
        m_shown.elided = true;
    }
    return m_before + m_shown.shown + m_after;
}

void MiddleElidedLabel::refreshShown() {
    if (shownText() != m_painted) update();
}

QSize MiddleElidedLabel::sizeHint() const {
    const int around =
        m_before.isEmpty() && m_after.isEmpty() ? 0 : fontMetrics().horizontalAdvance(m_before + m_after);
    if (isLongerThanAnyScreen()) {
        // It asks for more than any screen has without measuring all of it.
        return {TextElision::widestShowing() + around, lineHeight()};
    }
    const QSize hint = QLabel::sizeHint();
    return {hint.width() + around, hint.height()};
}

bool MiddleElidedLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && toolTip().isEmpty() && isShortened()) {
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(),
                           TextElision::bounded(wholeText(), font()), this);
        return true;
    }
    return QLabel::event(event);
}

void MiddleElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    m_painted = shownText();
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, m_painted);
}

} // namespace tessik
