#include "HistoryStrip.h"

#include "Platform/ColorBridging.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "Views/DestructiveMenuStyle.h"
#include "Views/FocusMark.h"
#include "Views/ViewStyle.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QMenu>
#include <QPainter>
#include <QSet>

namespace tessik {
namespace {
constexpr double cornerRadius = 4;

QString accessibleNameOf(const Swatch& entry) {
    return entry.color.roughDescription() + QStringLiteral(", #") + entry.color.hex();
}
} // namespace

// --- Chip

HistoryChip::HistoryChip(AppState& state, const Swatch& entry, QWidget* parent)
    : QAbstractButton(parent), m_state(state), m_entry(entry) {
    // A Tab stop like any button, Space copying its pick; a click leaves the
    // focus where it was, so the readout goes on following the pointer.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(accessibleNameOf(entry));
    setAccessibleDescription(QStringLiteral("Copies the color"));
}

void HistoryChip::setEntry(const Swatch& entry) {
    const bool recolored = entry.color != m_entry.color;
    m_entry = entry;
    if (!recolored) return;
    setAccessibleName(accessibleNameOf(entry));
    update();
}

void HistoryChip::setEnds(bool first, bool last) {
    if (first == m_first && last == m_last) return;
    m_first = first;
    m_last = last;
    // A middle chip paints every pixel: nothing behind it needs drawing first.
    setAttribute(Qt::WA_OpaquePaintEvent, !first && !last);
    update();
}

void HistoryChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor color = toQColor(m_state.shown(m_entry.color));
    const QRect r = rect();
    // The strip's edge, as the colour dock draws its runs: the text colour
    // faint, over the chips, so a pick of the popover's own grey keeps its shape.
    const QColor edge = withOpacity(palette().color(QPalette::WindowText), 0.18);
    if (!m_first && !m_last) {
        // A middle chip is a plain rectangle on whole pixels: no seam with its neighbours.
        painter.fillRect(r, color);
        painter.fillRect(QRect(0, 0, r.width(), 1), edge);
        painter.fillRect(QRect(0, r.height() - 1, r.width(), 1), edge);
        paintFocusMark(painter, this, r, 2);
        return;
    }
    // The strip is a rounded rectangle: only its two ends are rounded, the
    // square half of an end chip is drawn plainly.
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawRoundedRect(QRectF(r), cornerRadius, cornerRadius);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const int half = r.width() / 2;
    if (!m_first) painter.fillRect(QRect(0, 0, r.width() - half, r.height()), color);
    if (!m_last) painter.fillRect(QRect(half, 0, r.width() - half, r.height()), color);
    // The edge's rounded ends on the strip's ends; towards a neighbour it runs
    // on past the chip's side, where nothing of it is drawn.
    const double beyond = cornerRadius + 2;
    const QRectF line = QRectF(r).adjusted(m_first ? 0.5 : -beyond, 0.5, m_last ? -0.5 : beyond, -0.5);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(edge, 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(line, cornerRadius - 0.5, cornerRadius - 0.5);
    paintFocusMark(painter, this, r, 2);
}

// The readout tells the chip the Tab key reached, as it does the one under the pointer.
void HistoryChip::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    if (event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason)
        emit entered(m_entry);
}

void HistoryChip::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    emit left(m_entry);
}

void HistoryChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    emit entered(m_entry);
}

void HistoryChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit left(m_entry);
}

void HistoryChip::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu;
    fillMenu(menu);
    menu.exec(event->globalPos());
}

void HistoryChip::fillMenu(QMenu& menu) {
    AppState& state = m_state;
    const Swatch entry = m_entry;
    menu.addAction(QStringLiteral("Use as current"), [&state, entry] { state.setCurrentColor(entry.color); });
    markDestructive(menu.addAction(QStringLiteral("Remove"), [&state, entry] {
        state.library().removeFromHistory(entry.id);
        state.sound(Sounds::Event::delete_);
    }));
}

// --- Strip

HistoryStrip::HistoryStrip(AppState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HistoryStrip::setEntries(const QList<Swatch>& entries) {
    QSet<QUuid> shown;
    shown.reserve(entries.size());
    for (const Swatch& entry : entries)
        shown.insert(entry.id);
    // The history keeps its order: the chips of picks still shown stay, in
    // their order, and only those of new picks are made, in their places.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        while (i < m_chips.size() && !shown.contains(m_chips[i]->entry().id))
            dropChip(i);
        if (i < m_chips.size() && m_chips[i]->entry().id == entries[i].id) {
            m_chips[i]->setEntry(entries[i]);
            continue;
        }
        HistoryChip* chip = makeChip(entries[i]);
        m_chips.insert(i, chip);
    }
    while (m_chips.size() > entries.size())
        dropChip(m_chips.size() - 1);
    for (qsizetype i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setEnds(i == 0, i == m_chips.size() - 1);
    placeChips();
    for (HistoryChip* chip : std::as_const(m_chips))
        if (chip->isHidden()) chip->show();
}

HistoryChip* HistoryStrip::makeChip(const Swatch& entry) {
    auto* chip = new HistoryChip(m_state, entry, this);
    connect(chip, &HistoryChip::entered, this, &HistoryStrip::chipEntered);
    connect(chip, &HistoryChip::left, this, &HistoryStrip::chipLeft);
    connect(chip, &QAbstractButton::clicked, this, [this, chip] { emit chipClicked(chip->entry()); });
    chip->hide(); // shown once it is in its place
    return chip;
}

void HistoryStrip::dropChip(qsizetype index) {
    HistoryChip* chip = m_chips.takeAt(index);
    // Later: the chip may be the one whose own menu removed its entry.
    chip->hide();
    chip->deleteLater();
}

void HistoryStrip::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeChips();
}

// Equal shares of the width on whole pixels; a chip that keeps its place is
// not touched, so only chips that moved are painted again.
void HistoryStrip::placeChips() {
    const qsizetype count = m_chips.size();
    const int w = width();
    for (qsizetype i = 0; i < count; ++i) {
        const int left = int(i * w / count);
        const int right = int((i + 1) * w / count);
        const QRect frame(left, 0, std::max(1, right - left), height);
        if (m_chips[i]->geometry() != frame) m_chips[i]->setGeometry(frame);
    }
}

} // namespace tessik
