#include "Views/MiddleElidedLabel.h"

#include "Views/ElisionCache.h"
#include "Views/TextElision.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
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
        m_fontKey.clear();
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

QString MiddleElidedLabel::sizeDetails(char which) const {
    if (m_fontKey.isEmpty()) m_fontKey = font().key();
    const QMargins margins = contentsMargins();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
        .arg(QLatin1Char(which))
        .arg(m_fontKey)
        .arg(margin())
        .arg(indent())
        .arg(int(alignment()))
        .arg(wordWrap())
        .arg(margins.left() + margins.right())
        .arg(margins.top() + margins.bottom())
        .arg(int(textFormat()));
}

QSize MiddleElidedLabel::minimumSizeHint() const {
    // Narrow enough to give way in a row; the text is shortened instead.
    // The label's own hint would lay out the whole text for its height:
    // rows made again for a name shown before take it as it was.
    if (isLongerThanAnyScreen()) return {30, lineHeight()};
    return {30, ElisionCache::textSize(text(), sizeDetails('m'), [this] {
                    return QLabel::minimumSizeHint();
                }).height()};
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
    // Widths and elisions are kept across labels: a row's new label for a
    // name shown before measures nothing again.
    const QFontMetricsF metrics(font());
    const double room =
        contentsRect().width() -
        (m_before.isEmpty() && m_after.isEmpty() ? 0 : metrics.horizontalAdvance(m_before + m_after));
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
        m_shown.fits = whole.size() <= 2 * most + 1 && ElisionCache::measure(font())(whole) <= room;
    }
    if (m_shown.fits) return m_before + whole + m_after;
    // Where it parts from the names around it is asked for only when it
    // does not fit; the shortening is worked out again when that moved.
    const TextElision::Apart apart = m_asName && m_apart ? m_apart() : TextElision::Apart();
    if (!m_shown.elided || !(apart == m_shown.apart)) {
        const auto work = [&] {
            const TextElision::Measure measure = ElisionCache::measure(font());
            if (m_asName) return TextElision::elideApart(whole, apart, room, measure, most);
            if (m_mode == Qt::ElideRight) return TextElision::elideEnd(whole, room, measure, most);
            if (m_mode == Qt::ElideMiddle) return TextElision::elideMiddle(whole, room, measure, most);
            return metrics.elidedText(TextElision::bounded(whole, most), m_mode, room);
        };
        const ElisionCache::Kind kind = m_asName                    ? ElisionCache::Kind::apart
                                        : m_mode == Qt::ElideRight  ? ElisionCache::Kind::end
                                        : m_mode == Qt::ElideMiddle ? ElisionCache::Kind::middle
                                                                    : ElisionCache::Kind::other;
        if (m_fontKey.isEmpty()) m_fontKey = font().key();
        m_shown.shown = kind == ElisionCache::Kind::other
                            ? work()
                            : ElisionCache::elided({whole, room, m_fontKey, apart, kind}, work);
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
    const QSize hint =
        ElisionCache::textSize(text(), sizeDetails('s'), [this] { return QLabel::sizeHint(); });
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
    // A text with colour emoji is drawn from a kept layout: laid out afresh
    // at every paint it would decode every emoji picture again.
    // The visual alignment is marked absolute; only the side counts here.
    const Qt::Alignment horizontal = QStyle::visualAlignment(layoutDirection(), alignment()) &
                                     Qt::AlignHorizontal_Mask & ~Qt::AlignAbsolute;
    if (ElisionCache::holdsPictures(m_painted) && horizontal == Qt::AlignLeft &&
        (alignment() & Qt::AlignVertical_Mask) == Qt::AlignVCenter && painter.font() == font()) {
        ElisionCache::drawKeptLine(painter, contentsRect(), m_painted, font());
        return;
    }
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, m_painted);
}

} // namespace tessik
