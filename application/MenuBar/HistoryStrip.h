#pragma once

// The popover's strip of recent picks: one chip per pick, newest first, side
// by side in equal shares of the strip's width, the two ends rounded, the
// whole edged with a faint line so a chip of the popover's own grey shows. A
// change of the history keeps the chips of the picks still shown, makes
// chips only for the new ones and moves the others into place, so a pick
// costs one chip and the repaint of what moved rather than a new strip.

#include "Palettes/Swatch.h"

#include <QAbstractButton>
#include <QList>
#include <QWidget>

class QMenu;

namespace tessik {

class AppState;

// One chip of the history strip: a button filled with the pick's colour as displayed.
class HistoryChip : public QAbstractButton {
    Q_OBJECT
public:
    HistoryChip(AppState& state, const Swatch& entry, QWidget* parent = nullptr);
    const Swatch& entry() const { return m_entry; }
    // The same pick again, as the history holds it now (a name given meanwhile).
    void setEntry(const Swatch& entry);
    // Which of its corners are rounded: those at the strip's ends.
    void setEnds(bool first, bool last);
    QSize sizeHint() const override { return QSize(12, 22); }
    // The chip's context menu: "Use as current" and "Remove".
    void fillMenu(QMenu& menu);

signals:
    void entered(const tessik::Swatch& entry);
    void left(const tessik::Swatch& entry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    AppState& m_state;
    Swatch m_entry;
    bool m_first = true;
    bool m_last = true;
};

class HistoryStrip : public QWidget {
    Q_OBJECT
public:
    static constexpr int height = 22;

    explicit HistoryStrip(AppState& state, QWidget* parent = nullptr);

    // Shows these picks, in this order.
    void setEntries(const QList<Swatch>& entries);
    // The chips shown, in order.
    const QList<HistoryChip*>& chips() const { return m_chips; }

    QSize sizeHint() const override { return QSize(12 * int(m_chips.size()), height); }
    QSize minimumSizeHint() const override { return QSize(0, height); }

signals:
    void chipEntered(const tessik::Swatch& entry);
    void chipLeft(const tessik::Swatch& entry);
    void chipClicked(const tessik::Swatch& entry);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    HistoryChip* makeChip(const Swatch& entry);
    void dropChip(qsizetype index);
    void placeChips();

    AppState& m_state;
    QList<HistoryChip*> m_chips;
};

} // namespace tessik
