#pragma once

// The scale page's table: one 30-point row per step with its tile, label and
// base dot, the value in the default format, and, as the width allows, the
// lightness and the contrast of black and white text on it. Clicks select
// (Ctrl toggles, Shift extends), a double click copies, the context menu
// copies one or several steps or makes one the base.

#include "Color/ColorValue.h"
#include "MainWindow/Generators/StepTable.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

class QMenu;
class QScrollArea;

namespace tessik {

class AppState;

class StepTableView : public QWidget {
    Q_OBJECT
public:
    StepTableView(AppState& state, std::function<void(const ColorValue&)> useAsBase,
                  QWidget* parent = nullptr);

    void setScale(std::vector<ColorValue> colors, QStringList labels, int baseIndex);
    const std::vector<ColorValue>& colors() const { return m_colors; }
    StepTable::Selection& selectionForTesting() { return m_selection; }
    // The columns the rows' width allows; the header shows the same ones.
    StepTable::Columns columns() const;

    // What a click on row `row` does (a row beyond the steps clears the selection).
    void clickRow(int row, StepTable::Modifiers modifiers);
    void copyRow(int row);
    void fillMenu(QMenu& menu, int row);
    QRect rowRect(int row) const; // in this widget's coordinates
    int headerHeight() const;
    // Where a column's title (row -1) or a row's cell sits, in this widget's
    // coordinates. The header lays out over the rows' width, not its own, so
    // a scroll bar beside the rows does not shift the titles off them.
    enum class Column { step, value, lightness, blackText, whiteText };
    QRectF columnRect(Column column, int row) const;

    static constexpr int rowHeight = 30;
    static constexpr int padding = 20;
    static constexpr int columnSpacing = 16;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class StepRows;
    void paintRows(QPainter& painter, int width);

    AppState& m_state;
    std::function<void(const ColorValue&)> m_useAsBase;
    std::vector<ColorValue> m_colors;
    QStringList m_labels;
    int m_baseIndex = 0;
    StepTable::Selection m_selection;
    QScrollArea* m_scroll;
    QWidget* m_rows;
};

} // namespace tessik
