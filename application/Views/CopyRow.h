#pragma once

// A row of a list that copies something when clicked (a format's value, a
// library swatch's name). It follows the pointer, painting the faint rounded
// fill of a hovered row, and holds the "Copied" mark that a row shows for a
// moment after its click. What is copied, what the row shows and how the mark
// is reset are each row's own.

#include "Views/UIState.h"

#include <QAbstractButton>

namespace tessik {

class CopyRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int copiedMarkMs = 1000;

    UIState<bool>& hoveringForTesting() { return m_hovering; }
    UIState<bool>& copiedForTesting() { return m_copied; }

protected:
    explicit CopyRow(QWidget* parent = nullptr);

    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

    UIState<bool> m_hovering{false};
    UIState<bool> m_copied{false};
};

} // namespace tessik
