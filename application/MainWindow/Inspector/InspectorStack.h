#pragma once

// The inspector column's frame: a vertical scroll area stacking titled
// cards, clear of an always-shown scroll bar, and the card itself (a divider,
// the title with an optional accessory at its right end, then the body).

#include "Views/UIState.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QVBoxLayout;

namespace tessik {

class InspectorStack final : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int spacing = 14;
    static constexpr int horizontalPadding = 16;
    static constexpr int verticalPadding = 14;

    explicit InspectorStack(QWidget* parent = nullptr);
    void addCard(QWidget* card);

private:
    UIState<bool> m_scrolls{false};
    QVBoxLayout* m_cards;
};

// Fills an inspector edge to edge with its stack of cards.
InspectorStack* fillWithInspectorStack(QWidget* inspector);

class InspectorCard final : public QWidget {
    Q_OBJECT
public:
    // Without a title the card is its body alone, with no divider.
    // How far a widened body reaches into the column's padding on each side.
    static constexpr int widening = 8;

    explicit InspectorCard(const std::optional<QString>& title, QWidget* parent = nullptr);
    std::optional<QString> titleForTesting() const { return m_title; }
    // The accessory at the right end of the title row; replaces any earlier one.
    void setTrailing(QWidget* trailing);
    QVBoxLayout* body() const { return m_body; }
    // The body reaches `widening` points into the padding on both sides, so
    // that row hover fills fill it; the rows inset their own content.
    void widenBody();

private:
    std::optional<QString> m_title;
    QHBoxLayout* m_titleRow = nullptr;
    QWidget* m_trailing = nullptr;
    QVBoxLayout* m_body;
};

} // namespace tessik
