#pragma once

// The scale page's step table without its widgets: which columns fit a
// width, the lightness and contrast cells, and the row selection.

#include "Color/ColorValue.h"

#include <QString>
#include <optional>
#include <set>
#include <vector>

namespace tessik::StepTable {

inline constexpr double lightnessMinWidth = 400;
inline constexpr double contrastMinWidth = 640;

struct Columns {
    bool lightness = false;
    bool contrast = false;
    bool operator==(const Columns&) const = default;
};
// Columns are hidden by width rather than squeezed.
Columns columns(double tableWidth);

// round(OKLCH lightness × 100), halves away from zero.
QString lightnessText(const ColorValue& color);

enum class Level { aaa, aa, aaLarge, fail };
// 7 and up AAA, 4.5 AA, 3 AA Large, below that nothing.
Level levelFor(double ratio);
struct Contrast {
    double ratio = 1;
    QString ratioText; // "21.0:1"
    Level level = Level::fail;
    QString levelText; // "AAA", "AA", "AA Large", "—"
    bool tertiary = false;
};
// Text of `text` colour on a background; the ratio is symmetric.
Contrast contrast(const ColorValue& text, const ColorValue& background);

// Modifier keys of a click: Ctrl toggles (and wins over Shift), Shift extends.
struct Modifiers {
    bool toggle = false;
    bool extend = false;
};

// The selected rows of a table of `count` steps. Indices beyond a shortened
// scale are dropped whenever the selection is used, so counts, copies and
// ranges never reach steps that are gone.
class Selection {
public:
    const std::set<int>& rowsForTesting() const { return m_rows; }
    // The selected rows that exist among `count` steps, in ascending order.
    std::vector<int> within(int count) const;
    // Forgets rows beyond `count`.
    void trim(int count);
    void clear() { m_rows.clear(); }
    // A click on a row; returns the one selected row afterwards, if exactly one.
    std::optional<int> click(int row, Modifiers modifiers, int count);
    // The rows a context menu on `row` acts on: the selection when the row is
    // part of it, else the row alone.
    std::vector<int> targets(int row, int count) const;

private:
    std::set<int> m_rows;
};

} // namespace tessik::StepTable
