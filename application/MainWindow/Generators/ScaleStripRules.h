#pragma once

// What a scale strip shows, free of painting: the tile width, which text a
// tile of that width carries, the ink on a colour, the code line, the tooltip
// with its contrast, and which tile the pointer is over.

#include "Color/ColorValue.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tessik::ScaleStripRules {

inline constexpr double cornerRadius = 12;
inline constexpr double labelMinWidth = 30; // narrower tiles carry no text
inline constexpr double codeMinWidth = 60;  // from here: big label, code line, wider padding
inline constexpr double copyBelowMinHeight = 100;

enum class Tier { bare, labelOnly, full };

// The offered width shared by the colours (by 1 when fewer than two).
double tileWidth(double width, int count);
Tier tier(double tileWidth);
double padding(double tileWidth);

// Black ink for a colour whose relative luminance is above 0.179, else white.
bool inkIsBlack(const ColorValue& color);
// The contrast of the colour against its ink.
double inkContrast(const ColorValue& color);

// Label i, or empty where the labels run out.
QString label(const QStringList& labels, int index);
// "#" + upper-case hex, or "Copy" while hovered on a strip under 100 high.
QString codeLine(const ColorValue& color, bool hovered, double height);
// Whether a faded "Copy" line stands under the code line.
bool copyLineBelow(bool hovered, double height);
// "<rendered> · 21.0:1 with black text".
QString tooltip(const QString& rendered, const ColorValue& color);

// The tile under the pointer. A late leave of one tile never clears the
// entry of its neighbour.
class Hover {
public:
    std::optional<int> index() const { return m_index; }
    void enter(int index) { m_index = index; }
    void leave(int index) {
        if (m_index == index) m_index.reset();
    }

private:
    std::optional<int> m_index;
};

} // namespace tessik::ScaleStripRules
