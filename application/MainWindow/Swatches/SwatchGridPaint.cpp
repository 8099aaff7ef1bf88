/*
 * Draws the part of the swatch grid that lies in an area, and works out which parts differ between
 * two states of it. paintSwatchGrid() takes positions from the layout and contents from the
 * sections; swatchGridScreen() records the same headers and cells as plain values, and
 * changedGridArea() compares two such records. Layout and sections are matched by index
 * throughout, so the layout must have been built from the very sections passed along with it.
 */
#include "MainWindow/Swatches/SwatchGridPaint.h"

#include "MainWindow/Swatches/SwatchCell.h"
#include "MainWindow/Swatches/SwatchGridTiles.h"
#include "Views/IconImage.h"
#include "Views/TextElision.h"
#include "Views/ViewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tessik {

// Cells are drawn in one of two ways. With both `tiles` and `background`, kept pictures are drawn
// first, the window colour fills the remaining region, and cells without a picture follow after
// the headers. Otherwise nothing is filled here and each visible cell is drawn in page order,
// through `tiles` if given. A background without `tiles` is ignored. Every beginPaint() is matched
// by an endPaint() on both ways out.
qsizetype paintSwatchGrid(QPainter& painter, const SwatchGridLayout& layout,
                          const QList<SwatchGridSection>& sections, const QRectF& area,
                          const QSet<QUuid>& selected,
                          const std::function<ColorValue(const ColorValue&)>& shown, const QPalette& palette,
                          bool openButtons, SwatchGridTiles* tiles, const QRegion* background) {
    if (tiles) tiles->beginPaint();
    // With a background to fill, the cells kept as pictures go first; the
    // window colour then fills around them, and the rest is drawn over it.
    struct Place {
        qsizetype section;
        qsizetype index;
    };
    QList<Place> rest;
    if (tiles && background) {
        QList<QRect> covered;
        for (const auto& range : layout.visible(area)) {
            const auto& swatches = sections[range.section].swatches;
            for (qsizetype i = range.begin; i < range.end; ++i) {
                const Swatch& swatch = swatches[i];
                const QRectF tile = layout.tileRect(range.section, i);
                const QRectF caption = layout.captionRect(range.section, i);
                // captionApart() is const but may change the section's caches: painting a cut
                // caption in a long section is what marks its comparison as wanted.
                if (!tiles->paintKeptCell(painter, tile, caption, swatch, shown(swatch.color),
                                          selected.contains(swatch.id), palette,
                                          sections[range.section].captionApart(i, caption.width()))) {
                    rest.append({range.section, i});
                    continue;
                }
                const QRectF cell(tile.topLeft(), QPointF(tile.right(), caption.bottom()));
                if (cell == QRectF(cell.toRect())) covered.append(cell.toRect());
            }
        }
        // In page order, rows of one height and never touching: a region as is.
        QRegion kept;
        kept.setRects(covered.constData(), int(covered.size()));
        const bool antialiased = painter.testRenderHint(QPainter::Antialiasing);
        // The region is made of whole-pixel rectangles that share edges; with smoothing on, a
        // fractional painter offset would blend those edges into visible seams. The hint is put
        // back for the text and tiles that follow.
        painter.setRenderHint(QPainter::Antialiasing, false);
        const QBrush& window = palette.brush(QPalette::Window);
        for (const QRect& rect : *background - kept)
            painter.fillRect(rect, window);
        painter.setRenderHint(QPainter::Antialiasing, antialiased);
    }

    const QFont headline = styledFont(TextStyle::headline);
    for (qsizetype s = 0; s < layout.sections().size(); ++s) {
        const auto& section = layout.sections()[s];
        if (!section.title || !section.header.intersects(area)) continue;
        painter.setFont(headline);
        if (!openButtons) {
            // A day of the recent picks: its title, its count, and a rule to the end.
            const QFontMetricsF metrics(headline);
            painter.setPen(secondaryInk(palette));
            const double titleWidth = metrics.horizontalAdvance(*section.title);
            painter.drawText(section.header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                             *section.title);
            double x = section.header.left() + titleWidth + 5;
            // value() returns a copy of the section, and binding its member to this reference
            // keeps that copy alive until the end of the block.
            const QString& detail = sections.value(s).detail;
            if (!detail.isEmpty()) {
                painter.setPen(withOpacity(secondaryInk(palette), 0.6));
                painter.drawText(
                    QRectF(x, section.header.top(), section.header.right() - x, section.header.height()),
                    Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail);
                x += metrics.horizontalAdvance(detail) + 8;
            }
            if (x < section.header.right()) {
                painter.setPen(QPen(withOpacity(primaryInk(palette), 0.12), 1));
                // The half keeps a line of width 1 inside one pixel row: a centre at 30 gives y =
                // 30.5, which covers 30 to 31 instead of half of two rows.
                const double y = std::round(section.header.center().y()) + 0.5;
                painter.drawLine(QPointF(x, y), QPointF(section.header.right(), y));
            }
            continue;
        }
        painter.setPen(primaryInk(palette));
        const QRectF button = SwatchGridLayout::openButton(section.header);
        // Keeps the title clear of the button: for a header 20 high the button is 20 wide, so the
        // text ends 28 before the right edge and is elided to that width.
        const QRectF text = section.header.adjusted(0, 0, -button.width() - 8, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         TextElision::elideName(*section.title, text.width(), headline));
        const double icon = SwatchGridLayout::openIconSize;
        IconCache::shared()
            .image(Icon::arrowRight, icon)
            .paint(painter, QRectF(button.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                   secondaryInk(palette));
    }

    qsizetype painted = 0;
    if (tiles && background) {
        // These come after the fill, which would otherwise paint over them, since their places
        // were not taken out of the background.
        for (const Place& place : std::as_const(rest)) {
            const Swatch& swatch = sections[place.section].swatches[place.index];
            tiles->paintCellParts(painter, layout.tileRect(place.section, place.index),
                                  layout.captionRect(place.section, place.index), swatch, shown(swatch.color),
                                  selected.contains(swatch.id), palette,
                                  sections[place.section].captionApart(
                                      place.index, layout.captionRect(place.section, place.index).width()));
        }
        // Counts all cells in view, not just those in `rest`, so the result means the same as in
        // the loop below, where each cell adds one.
        for (const auto& range : layout.visible(area))
            painted += range.end - range.begin;
        tiles->endPaint();
        return painted;
    }
    for (const auto& range : layout.visible(area)) {
        const auto& swatches = sections[range.section].swatches;
        for (qsizetype i = range.begin; i < range.end; ++i) {
            const Swatch& swatch = swatches[i];
            const QRectF tile = layout.tileRect(range.section, i);
            const QRectF caption = layout.captionRect(range.section, i);
            const TextElision::Apart apart = sections[range.section].captionApart(i, caption.width());
            if (tiles)
                tiles->paintCell(painter, tile, caption, swatch, shown(swatch.color),
                                 selected.contains(swatch.id), palette, apart);
            else
                SwatchCell::paint(painter, tile, caption, swatch, shown(swatch.color),
                                  selected.contains(swatch.id), palette, apart);
            ++painted;
        }
    }
    if (tiles) tiles->endPaint();
    return painted;
}

// Records what a paint of `area` would show. Only sections and rows that meet the area are
// visited, so the cost follows the window and not the palette, apart from caption work the
// sections have not done yet. Cells are appended in page order, which changedGridArea() relies on.
SwatchGridScreen swatchGridScreen(const SwatchGridLayout& layout, const QList<SwatchGridSection>& sections,
                                  const QRectF& area) {
    SwatchGridScreen screen;
    for (qsizetype s = 0; s < layout.sections().size(); ++s) {
        const auto& section = layout.sections()[s];
        if (section.title && section.header.intersects(area))
            screen.headers.append({section.header, *section.title, sections.value(s).detail});
    }
    const QList<SwatchGridLayout::Range> ranges = layout.visible(area);
    qsizetype count = 0;
    for (const auto& range : ranges)
        count += range.end - range.begin;
    screen.cells.reserve(count);
    for (const auto& range : ranges) {
        const SwatchGridSection& section = sections[range.section];
        auto swatch = section.swatches.cbegin() + range.begin;
        for (qsizetype i = range.begin; i < range.end; ++i, ++swatch)
            screen.cells.append({layout.cellRect(range.section, i), range.section, swatch->id, swatch->color,
                                 swatch->name,
                                 section.captionApart(i, layout.captionRect(range.section, i).width())});
    }
    return screen;
}

namespace {

bool drawnAlike(const SwatchGridScreen::Header& a, const SwatchGridScreen::Header& b) {
    return a.rect == b.rect && a.title == b.title && a.detail == b.detail;
}

bool drawnAlike(const SwatchGridScreen::Cell& a, const SwatchGridScreen::Cell& b) {
    // `apart` is compared because a caption can change without its own swatch changing: renaming a
    // neighbour may move the place where the two captions part.
    return a.rect == b.rect && a.id == b.id && a.color == b.color && a.name == b.name && a.apart == b.apart;
}

// Page order: cells run down the page section by section, and along each row.
bool before(const QRectF& a, const QRectF& b) {
    // Cells with the same top left corner come before each other in neither direction, and that is
    // how the walk below recognises a pair in the same place.
    return a.top() < b.top() || (a.top() == b.top() && a.left() < b.left());
}

} // namespace

QList<QRectF> changedGridArea(const SwatchGridScreen& was, const SwatchGridScreen& is) {
    QList<QRectF> changed;
    const auto headers = [&](const SwatchGridScreen& from, const SwatchGridScreen& to) {
        for (const auto& header : from.headers)
            if (std::none_of(
                    to.headers.cbegin(), to.headers.cend(),
                    [&](const SwatchGridScreen::Header& other) { return drawnAlike(header, other); }))
                changed.append(header.rect);
    };
    // Run both ways, so a header that moved gives its old rectangle, to be cleared, and its new
    // one, to be drawn.
    headers(was, is);
    headers(is, was);

    // Both lists are in page order: one walk pairs the cells in the same
    // place; a cell without its like on the other side changed. Boxes are
    // kept per side and section.
    QHash<std::pair<bool, qsizetype>, QRectF> boxes;
    // One box per section keeps changes in the first and third sections from covering the second
    // as well. The sides are kept apart because the same index may stand for different sections
    // before and after.
    const auto mark = [&](bool after, const SwatchGridScreen::Cell& cell) {
        QRectF& box = boxes[{after, cell.section}];
        box = box.isNull() ? cell.rect : box.united(cell.rect);
    };
    qsizetype i = 0, j = 0;
    while (i < was.cells.size() || j < is.cells.size()) {
        // The end checks come first so that neither list is read past its end. Appending an
        // eleventh tile to ten pairs the first ten, then marks the last on the new side only; if
        // the ten are drawn alike, the result is one cell's box.
        if (j == is.cells.size() || (i < was.cells.size() && before(was.cells[i].rect, is.cells[j].rect))) {
            mark(false, was.cells[i++]);
        } else if (i == was.cells.size() || before(is.cells[j].rect, was.cells[i].rect)) {
            mark(true, is.cells[j++]);
        } else {
            if (!drawnAlike(was.cells[i], is.cells[j])) {
                // Both sides are marked, since cells in the same place may differ in size and the
                // old one may reach beyond the new.
                mark(false, was.cells[i]);
                mark(true, is.cells[j]);
            }
            ++i;
            ++j;
        }
    }
    // The hash gives the boxes in no fixed order. Two screens that are alike leave it empty, and
    // the result is an empty list.
    for (const QRectF& box : std::as_const(boxes))
        changed.append(box);
    return changed;
}

// Covers every swatch, in view or not, so its cost grows with the whole palette. The frames are
// whole cells, caption included. If an id occurs twice, insert() replaces the earlier frame and
// the last place in page order remains.
QHash<QUuid, QRectF> swatchGridFrames(const SwatchGridLayout& layout,
                                      const QList<SwatchGridSection>& sections) {
    QHash<QUuid, QRectF> frames;
    qsizetype total = 0;
    for (const auto& section : sections)
        total += section.swatches.size();
    frames.reserve(total);
    for (qsizetype s = 0; s < sections.size(); ++s)
        for (qsizetype i = 0; i < sections[s].swatches.size(); ++i)
            frames.insert(sections[s].swatches[i].id, layout.cellRect(s, i));
    return frames;
}

} // namespace tessik
