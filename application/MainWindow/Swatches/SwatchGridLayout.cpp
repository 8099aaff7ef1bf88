/*
 * Turns section counts and a viewport width into header and tile rectangles, and finds the cells
 * at a point or within an area. The constructor walks the sections once with a running y; later
 * queries work from each section's stored grid, tile and column count, so cellRect, cellAt and
 * visible must agree on one pitch, cell plus gap. The section methods here decide how captions are
 * cut, filling mutable caches as captions are asked for.
 */
#include "MainWindow/Swatches/SwatchGridLayout.h"
#include "MainWindow/Swatches/ApartLater.h"
#include "MainWindow/Swatches/SwatchCell.h"

#include "Views/ViewStyle.h"

#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik {

namespace SwatchGridRules {

// The width outranks the chosen layout: at 439 the list shows whatever was chosen, while at 440
// the choice decides.
bool showsList(double pageWidth, SwatchLayout layout) {
    return pageWidth < listBelowWidth || layout == SwatchLayout::list;
}

double tileSize(double width, double zoom) {
    if (!(width > 0)) return unmeasuredTile;
    // 108 equals nine gaps of 12, so between the clamps ten tiles fill a row at zoom 1: a width of
    // 1108 gives 100, and 10 * 100 + 9 * 12 is 1108 again. The 32 and 240 limits come after the
    // zoom, so they bound the final size.
    const double base = std::clamp((width - 108) / 10, 44.0, 200.0);
    double tile = std::floor(base * zoom);
    tile = std::max(tile, minimumTile);
    tile = std::min(tile, maximumTile);
    return tile;
}

} // namespace SwatchGridRules

SwatchGridLayout::SwatchGridLayout(const QList<SectionInput>& sections, double viewportWidth, double zoom,
                                   Metrics metrics)
    : m_metrics(metrics) {
    const double width = std::max(0.0, viewportWidth - 2 * padding);
    const double measured = viewportWidth > 0 ? width : 0;
    double y = padding;
    qsizetype first = 0;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const SectionInput& input = sections[i];
        Section section;
        section.paletteID = input.paletteID;
        section.title = input.title;
        section.count = input.count;
        section.first = first;
        first += input.count;
        section.tile = SwatchGridRules::tileSize(measured, zoom);
        // As many columns of exactly one tile as fit, never fewer than one.
        section.columns = std::max(1, int(std::floor((width + gap) / (section.tile + gap))));
        if (i > 0) y += sectionSpacing;
        if (section.title) {
            section.header = QRectF(padding, y, width, metrics.headerHeight);
            y += metrics.headerHeight + headerSpacing;
        }
        // Rounds up: 10 swatches in 9 columns make (10 + 8) / 9 = 2 rows, an empty section 0. No
        // gap follows the last row, so two rows of 64-high cells take 2 * 76 - 12 = 140.
        const qsizetype rows = (input.count + section.columns - 1) / section.columns;
        const double height = rows > 0 ? double(rows) * (cellHeight(section) + gap) - gap : 0;
        section.grid = QRectF(padding, y, width, height);
        y += height;
        m_sections.append(section);
    }
    m_size = QSizeF(std::max(0.0, viewportWidth), y + padding);
}

TextElision::Apart SwatchGridSection::captionApart(qsizetype index, double width) const {
    if (!captionsChecked) {
        captionsChecked = true;
        // The old result must be cleared here, because further down only its length tells whether
        // it is there: renaming one swatch leaves the count the same, and stale cuts would pass as
        // current.
        if (!(captionsFor == swatches) || captionsFor.isEmpty()) {
            captionsFor = swatches;
            captionsApart.clear();
            captionsWork = CaptionsWork::none;
            widestCaption = 0;
            if (swatches.size() > ApartLater::atOnceMost)
                widestCaption = std::numeric_limits<double>::infinity(); // each measured as shown
            else
                for (const Swatch& swatch : swatches)
                    widestCaption = std::max(widestCaption, SwatchCell::captionWidthBound(swatch));
        }
    }
    if (width >= widestCaption) return {};
    // Only a caption that is cut asks where it parts from the others: hex
    // captions under the bound that still fit cost one measure each, once.
    if (captionShownWhole(swatches[index], width)) return {};
    // A request is made only from `none`, so repainting while a comparison is pending does not ask
    // for a second one. The default result returned here is not stored, so later calls look again.
    if (captionsApart.size() != swatches.size() && swatches.size() > ApartLater::atOnceMost) {
        if (captionsWork == CaptionsWork::none) captionsWork = CaptionsWork::wanted;
        return {};
    }
    if (captionsApart.size() != swatches.size()) {
        QStringList captions;
        captions.reserve(swatches.size());
        for (const Swatch& swatch : swatches)
            captions.append(SwatchCell::caption(swatch));
        captionsApart = TextElision::apart(captions, SwatchCell::captionMostShown());
    }
    return captionsApart.value(index);
}

void SwatchGridSection::takeCaptionsApart(const SwatchArray& of, QList<TextElision::Apart> aparts) const {
    // Checked against the swatches the caches belong to, not the section's current ones. If those
    // changed but no caption was asked for since, the result is kept for now and the next
    // captionApart() call clears it.
    if (!(captionsFor == of) || aparts.size() != of.size()) return;
    captionsApart = std::move(aparts);
    captionsWork = CaptionsWork::none;
}

bool SwatchGridSection::captionShownWhole(const Swatch& swatch, double width) const {
    // Swatches that left the section are forgotten now and then.
    if (width != fitsWidth || captionFits.size() > 2 * swatches.size() + 64) {
        captionFits.clear();
        fitsWidth = width;
    }
    // The id alone is not enough: a renamed or recoloured swatch keeps its id but may have a wider
    // caption, so it is measured again.
    if (const auto found = captionFits.constFind(swatch.id);
        found != captionFits.cend() && found->name == swatch.name && found->color == swatch.color)
        return found->fits;
    const bool fits = SwatchCell::captionFits(SwatchCell::caption(swatch), width);
    captionFits.insert(swatch.id, {swatch.name, swatch.color, fits});
    return fits;
}

namespace {

QList<SwatchGridLayout::SectionInput> inputsOf(const QList<SwatchGridSection>& sections) {
    QList<SwatchGridLayout::SectionInput> inputs;
    for (const SwatchGridSection& section : sections)
        inputs.append({section.paletteID, section.title, section.swatches.size()});
    return inputs;
}

} // namespace

SwatchGridLayout::SwatchGridLayout(const QList<SwatchGridSection>& sections, double viewportWidth,
                                   double zoom, Metrics metrics)
    : SwatchGridLayout(inputsOf(sections), viewportWidth, zoom, metrics) {}

SwatchGridLayout::Metrics SwatchGridLayout::fontMetrics() {
    Metrics metrics;
    // Rounded up to whole numbers, like the floored tile sizes, so that cells start and end on
    // whole coordinates; paintSwatchGrid() tests for that before it leaves a cell out of the
    // background fill.
    metrics.headerHeight =
        std::ceil(std::max(openIconSize, QFontMetricsF(styledFont(TextStyle::headline)).height()));
    metrics.captionHeight = std::ceil(QFontMetricsF(styledFont(TextStyle::caption)).height());
    return metrics;
}

QRectF SwatchGridLayout::openButton(const QRectF& header) {
    const double side = std::max(openIconSize, header.height());
    return QRectF(header.right() - side, header.top() + (header.height() - side) / 2, side, side);
}

QRectF SwatchGridLayout::cellRect(qsizetype section, qsizetype index) const {
    const Section& s = m_sections[section];
    // With 9 columns, index 12 is row 1, column 3. The constructor gives every section at least
    // one column, so the division holds; the indexes themselves are not checked.
    const qsizetype row = index / s.columns;
    const qsizetype column = index % s.columns;
    return QRectF(s.grid.left() + double(column) * (s.tile + gap),
                  s.grid.top() + double(row) * (cellHeight(s) + gap), s.tile, cellHeight(s));
}

QRectF SwatchGridLayout::tileRect(qsizetype section, qsizetype index) const {
    const QRectF cell = cellRect(section, index);
    return QRectF(cell.topLeft(), QSizeF(cell.width(), cell.width()));
}

QRectF SwatchGridLayout::captionRect(qsizetype section, qsizetype index) const {
    const QRectF cell = cellRect(section, index);
    return QRectF(cell.left(), cell.top() + cell.width() + captionSpacing, cell.width(),
                  m_metrics.captionHeight);
}

std::optional<SwatchGridLayout::Cell> SwatchGridLayout::cellAt(const QPointF& point) const {
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        if (s.count == 0 || point.y() < s.grid.top() || point.y() >= s.grid.bottom()) continue;
        const double dx = point.x() - s.grid.left();
        const double dy = point.y() - s.grid.top();
        // Must come before the conversion below, which truncates towards zero: a point 5 left of
        // the grid would otherwise land in column 0.
        if (dx < 0) return std::nullopt;
        const qsizetype column = qsizetype(dx / (s.tile + gap));
        const qsizetype row = qsizetype(dy / (cellHeight(s) + gap));
        if (column >= s.columns) return std::nullopt;
        // With 44-wide tiles the pitch is 56, so a dx of 50 is in column 0 but past its tile, in
        // the gap.
        if (dx - double(column) * (s.tile + gap) >= s.tile) return std::nullopt;
        if (dy - double(row) * (cellHeight(s) + gap) >= cellHeight(s)) return std::nullopt;
        const qsizetype index = row * s.columns + column;
        if (index >= s.count) return std::nullopt;
        return Cell{i, index};
    }
    return std::nullopt;
}

QList<SwatchGridLayout::Range> SwatchGridLayout::visible(const QRectF& area) const {
    QList<Range> ranges;
    for (qsizetype i = 0; i < m_sections.size(); ++i) {
        const Section& s = m_sections[i];
        if (s.count == 0 || area.bottom() < s.grid.top() || area.top() > s.grid.bottom()) continue;
        const double pitch = cellHeight(s) + gap;
        // Works in whole rows and ignores the area's x. At a pitch of 76 and 9 columns, an area
        // from 100 to 300 below the grid's top meets rows 1 to 3, so cells 9 to 35, cut to the
        // count.
        const qsizetype firstRow = qsizetype(std::max(0.0, std::floor((area.top() - s.grid.top()) / pitch)));
        const qsizetype lastRow =
            qsizetype(std::max(0.0, std::floor((area.bottom() - s.grid.top()) / pitch)));
        const qsizetype begin = std::min(s.count, firstRow * s.columns);
        const qsizetype end = std::min(s.count, (lastRow + 1) * s.columns);
        if (begin < end) ranges.append({i, begin, end});
    }
    return ranges;
}

std::optional<qsizetype> SwatchGridLayout::headerAt(const QPointF& point) const {
    for (qsizetype i = 0; i < m_sections.size(); ++i)
        if (m_sections[i].title && m_sections[i].header.contains(point)) return i;
    return std::nullopt;
}

} // namespace tessik
