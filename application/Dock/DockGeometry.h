#pragma once

// The dock's layout as plain numbers: what the bar shows, where each swatch
// and the more button sit along it, the pop-out card, the outline and the hit
// tests. Everything here is in the dock's own coordinates with the origin at
// the lower left and y growing upwards; `toQt` turns a rectangle into the
// widget's top-left coordinates. No widget, no display.

#include "Color/ColorValue.h"
#include "Palettes/Palette.h"

#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QUuid>
#include <optional>
#include <utility>
#include <vector>

namespace tessik {

class Library;

struct DockGroup {
    QString title; // travels with the group; the bar does not draw it
    QList<Swatch> swatches;
};

struct DockItem {
    enum class Kind { swatch, more };
    Kind kind = Kind::more;
    Swatch swatch; // for Kind::swatch
    double u0 = 0;
    double u1 = 0;
    bool isMore() const { return kind == Kind::more; }
};

struct DockCard {
    Swatch base;
    std::vector<ColorValue> colors; // lightest tint first
    double anchorU = 0;
    std::optional<int> hovered;
    std::optional<int> pressed;
    std::optional<ColorValue> copied;
};

enum class DockSide { above, below, left, right };

class DockGeometry {
public:
    static constexpr double pad = 7;
    static constexpr double groupGap = 8;
    static constexpr double headerHeight = 16;
    static constexpr double cardWidthVertical = 260;
    static constexpr int cardColorCount = 11;
    static constexpr int recentPickCount = 12;
    static constexpr int paletteSwatchLimit = 60;

    // Inputs: set by the owner, then rebuild().
    double swatchSize = 16; // c, whole points
    bool vertical = false;
    double maxLength = 600;
    QList<DockGroup> groups;
    double scrollOffset = 0;
    std::optional<DockCard> card;
    DockSide resolvedSide = DockSide::above;
    // What a card across a horizontal bar needs for its title and its whole
    // value, measured by the owner in its font. A card is never narrower than
    // the bar; a wider one stands out on both sides, the bar in its middle.
    double cardTextWidth = 0;

    // Results of rebuild().
    double length = 200;
    double contentLength = 0;
    QList<DockItem> items; // the last is always the more button
    QList<std::pair<double, double>> groupRuns;

    // c: a preference value rounded to whole points, halves away from zero.
    static double roundedSwatchSize(double preference);

    double c() const { return swatchSize; }
    double thickness() const { return swatchSize + 14; }             // T
    double cardHeight() const { return swatchSize + 35; }            // H
    double cardWidth() const;                                        // across a horizontal bar
    double lastVisibleU() const { return length - swatchSize - 15; } // E
    double scrollLimit() const;
    bool fits() const { return contentLength <= lastVisibleU() - 7; }

    // Recomputes the length, the clamped scroll offset, the items and the runs.
    void rebuild();
    // Moves the swatches by `step` (clamped); false when the offset did not change.
    bool scrollBy(double step);

    QSizeF barSize() const;
    QRectF barRect() const;
    QSizeF size() const;
    std::optional<QRectF> cardRect() const;
    QPainterPath shapePath() const;
    QRectF itemRect(const DockItem& item) const;
    QRectF runRect(const std::pair<double, double>& run) const;
    // The along-bar span in which swatches show: u from 6 to E + 1, whole thickness.
    QRectF visibleBarRect() const;
    double cornerRadius() const { return std::max(swatchSize * 0.3, 4.0); }

    std::optional<int> hit(const QPointF& point) const;
    std::optional<QRectF> cardStrip() const;
    std::optional<QRectF> cardCellRect(int index) const;
    std::optional<int> cardHit(const QPointF& point) const;

    // A rectangle of these coordinates in the widget's top-left coordinates.
    QRectF toQt(const QRectF& rect) const;
    QPointF fromQt(const QPointF& point) const;

    // The side a card opens on, from the bar's rectangle on screen and the
    // screen's visible frame (both in Qt's global coordinates, y down); with
    // no screen frame: right of a vertical bar, above a horizontal one.
    static DockSide cardSide(bool vertical, const QRectF& barOnScreen,
                             const std::optional<QRectF>& screenFrame, double cardHeight);
};

// The bar's content: up to 12 recent picks, then each chosen palette that has
// colours of its own (its first 60), in the order of the ids.
QList<DockGroup> dockGroups(const Library& library, const QList<QUuid>& paletteIDs);

// The longest the bar may become on a screen with this visible frame.
double dockMaxLength(const std::optional<QRectF>& visibleFrame, bool vertical);

// Where the bar goes on screen (Qt's global coordinates): at the saved centre
// when a screen holds it, else centred 8 above the bottom of the visible
// frame; always inside the visible frame.
QRectF dockBarFrame(const QSizeF& barSize, const QRectF& visibleFrame, const std::optional<QPointF>& centre);

} // namespace tessik
