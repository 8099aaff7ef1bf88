#include "MainWindow/Swatches/SwatchGridPaint.h"

#include "MainWindow/Swatches/SwatchCell.h"
#include "MainWindow/Swatches/SwatchGridTiles.h"
#include "Views/IconImage.h"
#include "Views/ViewStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

namespace tessik {

qsizetype paintSwatchGrid(QPainter& painter, const SwatchGridLayout& layout, const QList<SwatchGridSection>& sections,
                          const QRectF& area, const QSet<QUuid>& selected,
                          const std::function<ColorValue(const ColorValue&)>& shown, const QPalette& palette,
                          bool openButtons, SwatchGridTiles* tiles) {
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
            painter.drawText(section.header, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, *section.title);
            double x = section.header.left() + titleWidth + 5;
            const QString& detail = sections.value(s).detail;
            if (!detail.isEmpty()) {
                painter.setPen(withOpacity(secondaryInk(palette), 0.6));
                painter.drawText(QRectF(x, section.header.top(), section.header.right() - x, section.header.height()),
                                 Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, detail);
                x += metrics.horizontalAdvance(detail) + 8;
            }
            if (x < section.header.right()) {
                painter.setPen(QPen(withOpacity(primaryInk(palette), 0.12), 1));
                const double y = std::round(section.header.center().y()) + 0.5;
                painter.drawLine(QPointF(x, y), QPointF(section.header.right(), y));
            }
            continue;
        }
        painter.setPen(primaryInk(palette));
        const QRectF button = SwatchGridLayout::openButton(section.header);
        const QRectF text = section.header.adjusted(0, 0, -button.width() - 8, 0);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetricsF(headline).elidedText(*section.title, Qt::ElideRight, text.width()));
        const double icon = SwatchGridLayout::openIconSize;
        IconCache::shared()
            .image(Icon::arrowRight, icon)
            .paint(painter, QRectF(button.center() - QPointF(icon / 2, icon / 2), QSizeF(icon, icon)),
                   secondaryInk(palette));
    }

    qsizetype painted = 0;
    for (const auto& range : layout.visible(area)) {
        const auto& swatches = sections[range.section].swatches;
        for (qsizetype i = range.begin; i < range.end; ++i) {
            const Swatch& swatch = swatches[i];
            const QRectF tile = layout.tileRect(range.section, i);
            const QRectF caption = layout.captionRect(range.section, i);
            if (tiles) tiles->paintCell(painter, tile, caption, swatch, shown(swatch.color), selected.contains(swatch.id), palette);
            else SwatchCell::paint(painter, tile, caption, swatch, shown(swatch.color), selected.contains(swatch.id), palette);
            ++painted;
        }
    }
    return painted;
}

QHash<QUuid, QRectF> swatchGridFrames(const SwatchGridLayout& layout, const QList<SwatchGridSection>& sections) {
    QHash<QUuid, QRectF> frames;
    qsizetype total = 0;
    for (const auto& section : sections) total += section.swatches.size();
    frames.reserve(total);
    for (qsizetype s = 0; s < sections.size(); ++s)
        for (qsizetype i = 0; i < sections[s].swatches.size(); ++i)
            frames.insert(sections[s].swatches[i].id, layout.cellRect(s, i));
    return frames;
}

} // namespace tessik
