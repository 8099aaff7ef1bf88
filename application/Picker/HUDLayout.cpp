/*
 * Works out the HUD's position and the places of its parts from plain numbers, without touching a
 * window. layoutCard() gives the panel's size, transparent margin included; panelOrigin() takes
 * such a size and finds the top-left corner. Inside panelOrigin() the screens are searched in Qt
 * coordinates, the sums are done with y growing upwards, and the result is flipped back.
 */
#include "HUDLayout.h"

#include <algorithm>
#include <cmath>

namespace tessik::hud {

namespace {

// Half-open, so a point on a seam belongs to one screen only.
bool holds(const QRectF& rect, QPointF point) {
    return point.x() >= rect.left() && point.x() < rect.right() && point.y() >= rect.top() &&
           point.y() < rect.bottom();
}

} // namespace

// With a primary height of 1080, a bar at y 0 and 30 high lands at 1050, and flipping it again
// gives 0. In the flipped rectangle top() is the lower edge and bottom() the upper one.
QRectF flipped(const QRectF& rect, double primaryHeight) {
    return {rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height()};
}

std::optional<QPointF> panelOrigin(QSizeF size, const std::optional<QRectF>& anchor,
                                   const QList<Screen>& screens, QPointF mouse) {
    if (screens.isEmpty()) return std::nullopt;
    // The list must start with the primary screen, since its bottom edge is the axis of every
    // flip.
    const double primaryHeight = screens.first().frame.bottom();
    const double w = size.width();
    const double h = size.height();
    // Back to Qt's frame: the panel's rectangle flipped, its top left taken.
    const auto toQt = [&](double x, double y) {
        return flipped(QRectF(x, y, w, h), primaryHeight).topLeft();
    };

    if (anchor) {
        // An anchor whose centre lies on no screen is ignored, and the placement by mouse below
        // applies.
        const auto screen = std::find_if(screens.begin(), screens.end(),
                                         [&](const Screen& s) { return holds(s.frame, anchor->center()); });
        if (screen != screens.end()) {
            const QRectF a = flipped(*anchor, primaryHeight);
            const QRectF frame = flipped(screen->frame, primaryHeight);
            double x = a.center().x() - w / 2;
            // For a screen from 0 to 1920 and a panel 200 wide, an anchor centred at 1900 gives
            // 1800, pulled back to 1720. The right edge is checked last, so it wins if the panel
            // is wider than the screen.
            if (x < frame.left()) x = frame.left();
            if (x > frame.right() - w) x = frame.right() - w;
            return toQt(x, a.top() - h + 6); // a.top() is the anchor's lower edge (y-up)
        }
    }

    const auto under =
        std::find_if(screens.begin(), screens.end(), [&](const Screen& s) { return holds(s.frame, mouse); });
    const QRectF visible =
        flipped((under != screens.end() ? *under : screens.first()).available, primaryHeight);
    return toQt(visible.center().x() - w / 2, visible.bottom() - h - 24); // bottom() is the top edge (y-up)
}

// With a chip, text 60, copied 40 and row height 16, the row is 16 + 60 + 6 + 40 = 122 wide, the
// card 138 by 24 and the panel 154 by 40.
CardLayout layoutCard(const CardMetrics& m) {
    CardLayout layout;
    const double chipWidth = m.hasChip ? chipSide + spacing : 0;
    const double rowWidth = chipWidth + m.textWidth + spacing + m.copiedWidth;
    const double rowHeight = std::max(m.rowHeight, m.hasChip ? chipSide : 0.0);
    // Sets the detail line under the text instead of under the chip.
    const double indent = m.hasChip ? chipSide + spacing : 0;
    double contentWidth = rowWidth;
    double contentHeight = rowHeight;
    if (m.detailWidth) {
        contentWidth = std::max(contentWidth, indent + *m.detailWidth);
        contentHeight += lineSpacing + m.detailHeight;
    }
    const double cardWidth = std::ceil(contentWidth + 2 * paddingX);
    const double cardHeight = std::ceil(contentHeight + 2 * paddingY);
    layout.card = QRectF(margin, margin, cardWidth, cardHeight);
    layout.panelSize = QSizeF(cardWidth + 2 * margin, cardHeight + 2 * margin);

    const double left = margin + paddingX;
    const double top = margin + paddingY;
    double x = left;
    if (m.hasChip) {
        layout.chip = QRectF(x, top + (rowHeight - chipSide) / 2, chipSide, chipSide);
        x += chipSide + spacing;
    }
    layout.text = QRectF(x, top + (rowHeight - m.rowHeight) / 2, m.textWidth, m.rowHeight);
    x += m.textWidth + spacing;
    layout.copied = QRectF(x, layout.text.top(), m.copiedWidth, m.rowHeight);
    if (m.detailWidth)
        layout.detail = QRectF(left + indent, top + rowHeight + lineSpacing, *m.detailWidth, m.detailHeight);
    return layout;
}

} // namespace tessik::hud
