#pragma once

// Where the heads-up panel goes and how its card is laid out, as plain
// numbers. The placement rules are written in the desktop's y-up frame
// (origin at the bottom left of the primary screen); callers give and get Qt's
// top-left global coordinates, converted in one place (flipped()).

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>

namespace tessik::hud {

constexpr int visibleMilliseconds = 1300; // from the latest show to the fade-out
constexpr int fadeInMilliseconds = 150;
constexpr int fadeOutMilliseconds = 250;

// The card: padding, spacing, chip and the transparent margin round it.
constexpr double margin = 8;
constexpr double paddingX = 8;
constexpr double paddingY = 4;
constexpr double spacing = 6;
constexpr double lineSpacing = 1;
constexpr double chipSide = 10;
constexpr double cornerRadius = 6;

struct Screen {
    QRectF frame;     // Qt global coordinates
    QRectF available; // the part not taken by panels and docks
};

// Qt's top-left frame to the y-up one and back (the same mirror both ways),
// about the primary screen's height.
QRectF flipped(const QRectF& rect, double primaryHeight);

// The panel's top-left corner (Qt global coordinates) for a panel of `size`:
// under the anchor, kept inside the anchor's screen, when a screen holds the
// anchor's centre; else at the top centre of the screen under the mouse (or
// the first screen, the primary); nothing without any screen.
std::optional<QPointF> panelOrigin(QSizeF size, const std::optional<QRectF>& anchor,
                                   const QList<Screen>& screens, QPointF mouse);

// The card's text widths in, its parts' places out (panel coordinates).
struct CardMetrics {
    double textWidth = 0;
    double copiedWidth = 0;
    double rowHeight = 0;
    std::optional<double> detailWidth;
    double detailHeight = 0;
    bool hasChip = false;
};
struct CardLayout {
    QSizeF panelSize;
    QRectF card;
    std::optional<QRectF> chip;
    QRectF text;
    QRectF copied;
    std::optional<QRectF> detail;
};
CardLayout layoutCard(const CardMetrics& metrics);

} // namespace tessik::hud
