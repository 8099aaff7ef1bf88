/*
 * Works out the step table's column choice, cell texts and selection from plain values. A Contrast
 * carries ratio, text and level together, so the painter needs no thresholds of its own. The
 * selection holds row indices, not colours; click, within and targets take the current step count
 * to filter out rows that are gone.
 */
#include "StepTable.h"

#include <algorithm>
#include <cmath>

namespace tessik::StepTable {

Columns columns(double tableWidth) {
    return {tableWidth >= lightnessMinWidth, tableWidth >= contrastMinWidth};
}

QString lightnessText(const ColorValue& color) {
    return QString::number(static_cast<long long>(std::round(color.oklch().l * 100)));
}

Level levelFor(double ratio) {
    if (ratio >= 7) return Level::aaa;
    if (ratio >= 4.5) return Level::aa;
    if (ratio >= 3) return Level::aaLarge;
    return Level::fail;
}

Contrast contrast(const ColorValue& text, const ColorValue& background) {
    const double l1 = text.relativeLuminance();
    const double l2 = background.relativeLuminance();
    Contrast result;
    result.ratio = (std::max(l1, l2) + 0.05) / (std::min(l1, l2) + 0.05);
    result.ratioText = QString::asprintf("%.1f:1", result.ratio);
    // The level uses the unrounded ratio: 4.46 prints as 4.5:1 but rates AA Large, not AA.
    result.level = levelFor(result.ratio);
    switch (result.level) {
    case Level::aaa:
        result.levelText = QStringLiteral("AAA");
        break;
    case Level::aa:
        result.levelText = QStringLiteral("AA");
        break;
    case Level::aaLarge:
        result.levelText = QStringLiteral("AA Large");
        break;
    case Level::fail:
        result.levelText = QStringLiteral("—");
        result.tertiary = true;
        break;
    }
    return result;
}

std::vector<int> Selection::within(int count) const {
    std::vector<int> rows;
    for (int row : m_rows)
        if (row >= 0 && row < count) rows.push_back(row);
    return rows;
}

void Selection::trim(int count) {
    std::erase_if(m_rows, [count](int row) { return row < 0 || row >= count; });
}

// Shift extends from the lowest selected row, not the last one clicked: with 2 and 5 selected, a
// Shift click on 7 gives 2 to 7. The returned row need not be the clicked one: toggling 5 off
// instead leaves and returns 2.
std::optional<int> Selection::click(int row, Modifiers modifiers, int count) {
    trim(count);
    if (row < 0 || row >= count) return std::nullopt;
    if (modifiers.toggle) {
        if (!m_rows.erase(row)) m_rows.insert(row);
    } else if (modifiers.extend && !m_rows.empty()) {
        const int from = std::min(*m_rows.begin(), row);
        const int to = std::max(*m_rows.begin(), row);
        m_rows.clear();
        for (int i = from; i <= to; ++i)
            m_rows.insert(i);
    } else {
        m_rows = {row};
    }
    if (m_rows.size() == 1) return *m_rows.begin();
    return std::nullopt;
}

// Reads the selection without changing it: with 1 and 2 selected, row 2 gives both and row 4 gives
// just 4.
std::vector<int> Selection::targets(int row, int count) const {
    const std::vector<int> selected = within(count);
    if (std::find(selected.begin(), selected.end(), row) != selected.end()) return selected;
    if (row < 0 || row >= count) return {};
    return {row};
}

} // namespace tessik::StepTable
