#pragma once

// Texts side by side in a row that is short of room give way in a set
// order, not all at once: a custom format's row lets its name give way
// before its template and sample, which are what the row is for.

#include <QList>
#include <QWidget>

namespace tessik {

namespace GiveWay {

struct Part {
    double natural = 0; // the width it asks for
    double floor = 0;   // what it keeps while others still can give way
};

// The widths of `parts` in `room`: each as it asks while all fit; else they
// give way in `order` (indices of `parts`), each down to its floor, then,
// in the same order, below it down to nothing.
QList<double> widths(double room, const QList<Part>& parts, const QList<qsizetype>& order);

} // namespace GiveWay

class GiveWayRow final : public QWidget {
public:
    // `widgets` from left to right; those from `trailingFrom` on sit at the
    // right end, after a flexible gap. `order` and `floors` as for `GiveWay::widths`.
    GiveWayRow(const QList<QWidget*>& widgets, qsizetype trailingFrom, const QList<qsizetype>& order,
               const QList<double>& floors, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QList<GiveWay::Part> parts() const;
    void place();

    QList<QWidget*> m_widgets;
    qsizetype m_trailingFrom;
    QList<qsizetype> m_order;
    QList<double> m_floors;
    static constexpr int spacing = 6;
};

} // namespace tessik
