#include "DockGeometry.h"

#include "State/Library.h"

#include <algorithm>
#include <cmath>

namespace tessik {

double DockGeometry::roundedSwatchSize(double preference) {
    return std::round(preference);
}

double DockGeometry::scrollLimit() const {
    return std::max(0.0, contentLength - (lastVisibleU() - 7));
}

void DockGeometry::rebuild() {
    const double c = swatchSize;
    qsizetype swatchCount = 0;
    for (const DockGroup& group : groups)
        swatchCount += group.swatches.size();
    contentLength = groups.isEmpty() ? 0 : c * double(swatchCount) + groupGap * double(groups.size() - 1);
    length = std::min(maxLength, std::max(contentLength + c + 22, c + 14));
    scrollOffset = std::max(0.0, std::min(scrollOffset, scrollLimit()));

    items.clear();
    groupRuns.clear();
    double u = pad - scrollOffset;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        if (g > 0) u += groupGap;
        const double start = u;
        for (const Swatch& swatch : groups[g].swatches) {
            items.append(DockItem{DockItem::Kind::swatch, swatch, u, u + c});
            u += c;
        }
        groupRuns.append({start, u});
    }
    items.append(DockItem{DockItem::Kind::more, Swatch(), length - pad - c, length - pad});
}

bool DockGeometry::scrollBy(double step) {
    const double next = std::min(std::max(scrollOffset + step, 0.0), scrollLimit());
    if (next == scrollOffset) return false;
    scrollOffset = next;
    return true;
}

QSizeF DockGeometry::barSize() const {
    return vertical ? QSizeF(thickness(), length) : QSizeF(length, thickness());
}

double DockGeometry::cardWidth() const {
    return std::max(length, std::ceil(cardTextWidth));
}

QRectF DockGeometry::barRect() const {
    QPointF origin(0, 0);
    if (card && resolvedSide == DockSide::left)
        origin = QPointF(cardWidthVertical, 0);
    else if (card && resolvedSide == DockSide::below)
        origin = QPointF(0, cardHeight());
    if (card && !vertical) origin.rx() = std::round((cardWidth() - length) / 2);
    return QRectF(origin, barSize());
}

QSizeF DockGeometry::size() const {
    QSizeF bar = barSize();
    if (!card) return bar;
    if (vertical) {
        bar.rwidth() += cardWidthVertical;
    } else {
        bar.rheight() += cardHeight();
        bar.rwidth() = cardWidth();
    }
    return bar;
}

std::optional<QRectF> DockGeometry::cardRect() const {
    if (!card) return std::nullopt;
    const QRectF b = barRect();
    const double h = cardHeight();
    switch (resolvedSide) {
    case DockSide::above:
        return QRectF(0, b.top() + b.height(), cardWidth(), h);
    case DockSide::below:
        return QRectF(0, 0, cardWidth(), h);
    case DockSide::left:
    case DockSide::right: {
        // y grows upwards here: b.y() is the bar's bottom, b.y() + height its top.
        const double barBottom = b.y(), barTop = b.y() + b.height();
        double y0 = barTop - card->anchorU - h / 2;
        y0 = std::max(y0, barBottom);
        y0 = std::min(y0, barTop - h);
        const double x = resolvedSide == DockSide::right ? b.x() + b.width() : 0;
        return QRectF(x, y0, cardWidthVertical, h);
    }
    }
    return std::nullopt;
}

QPainterPath DockGeometry::shapePath() const {
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    const QRectF b = barRect();
    const auto k = cardRect();
    if (!k) {
        path.addRoundedRect(b, 7, 7);
    } else if (!vertical && k->width() <= b.width()) {
        path.addRoundedRect(b.united(*k), 7, 7);
    } else if (!vertical) {
        // A card wider than the bar: the two joined along the bar's edge.
        path.addRoundedRect(b, 7, 7);
        path.addRoundedRect(*k, 7, 7);
        const double seamY = (resolvedSide == DockSide::above ? b.y() + b.height() : b.y()) - 7;
        path.addRect(QRectF(b.x() + 7, seamY, b.width() - 14, 14));
    } else {
        path.addRoundedRect(b, 7, 7);
        path.addRoundedRect(*k, 7, 7);
        const double seamX = (resolvedSide == DockSide::right ? b.x() + b.width() : b.x()) - 7;
        path.addRect(QRectF(seamX, k->y() + 7, 14, k->height() - 14));
    }
    return path;
}

QRectF DockGeometry::itemRect(const DockItem& item) const {
    const QRectF b = barRect();
    if (vertical) return QRectF(b.x() + pad, b.y() + length - item.u1, swatchSize, item.u1 - item.u0);
    return QRectF(b.x() + item.u0, b.y() + pad, item.u1 - item.u0, swatchSize);
}

QRectF DockGeometry::runRect(const std::pair<double, double>& run) const {
    DockItem span;
    span.u0 = run.first;
    span.u1 = run.second;
    return itemRect(span);
}

QRectF DockGeometry::visibleBarRect() const {
    const QRectF b = barRect();
    const double e = lastVisibleU();
    if (vertical) return QRectF(b.x(), b.y() + length - (e + 1), thickness(), e - 5);
    return QRectF(b.x() + 6, b.y(), e - 5, thickness());
}

std::optional<int> DockGeometry::hit(const QPointF& point) const {
    const QRectF b = barRect();
    const QPointF q = point - b.topLeft();
    const double along = vertical ? length - q.y() : q.x();
    const double across = vertical ? q.x() : q.y();
    if (!(across >= pad && across < swatchSize + pad && along >= 0 && along <= length)) return std::nullopt;
    const double e = lastVisibleU();
    for (qsizetype i = 0; i < items.size(); ++i) {
        const DockItem& item = items[i];
        if (!(item.u0 <= along && along < item.u1)) continue;
        if (item.isMore()) return int(i);
        // A swatch scrolled under the margin, the gap or the more button is no hit.
        if (along >= pad && along <= e) return int(i);
    }
    return std::nullopt;
}

std::optional<QRectF> DockGeometry::cardStrip() const {
    const auto k = cardRect();
    if (!k) return std::nullopt;
    return QRectF(k->x() + 7, k->y() + 7, k->width() - 14, swatchSize);
}

std::optional<QRectF> DockGeometry::cardCellRect(int index) const {
    const auto strip = cardStrip();
    if (!strip || card->colors.empty()) return std::nullopt;
    const double w = strip->width() / double(card->colors.size());
    return QRectF(strip->x() + index * w, strip->y(), w, strip->height());
}

std::optional<int> DockGeometry::cardHit(const QPointF& point) const {
    const auto strip = cardStrip();
    if (!strip || !strip->contains(point)) return std::nullopt;
    for (int i = 0; i < int(card->colors.size()); ++i)
        if (cardCellRect(i)->contains(point)) return i;
    return std::nullopt;
}

QRectF DockGeometry::toQt(const QRectF& rect) const {
    return QRectF(rect.x(), size().height() - rect.y() - rect.height(), rect.width(), rect.height());
}

QPointF DockGeometry::fromQt(const QPointF& point) const {
    return QPointF(point.x(), size().height() - point.y());
}

DockSide DockGeometry::cardSide(bool vertical, const QRectF& barOnScreen,
                                const std::optional<QRectF>& screenFrame, double cardHeight) {
    if (!screenFrame) return vertical ? DockSide::right : DockSide::above;
    if (vertical)
        return screenFrame->right() >= barOnScreen.right() + cardWidthVertical + 8 ? DockSide::right
                                                                                   : DockSide::left;
    // Qt's y grows downwards: room above means the frame's top lies at least H above the bar's top.
    return screenFrame->top() <= barOnScreen.top() - cardHeight ? DockSide::above : DockSide::below;
}

QList<DockGroup> dockGroups(const Library& library, const QList<QUuid>& paletteIDs) {
    QList<DockGroup> groups;
    const QList<Swatch>& entries = library.history().entries;
    if (!entries.isEmpty())
        groups.append(
            DockGroup{QStringLiteral("Recent picks"), entries.mid(0, DockGeometry::recentPickCount)});
    for (const QUuid& id : paletteIDs) {
        const auto palette = library.palette(id);
        // Colours kept only in sub-palettes do not count.
        if (!palette || palette->swatches.isEmpty()) continue;
        groups.append(
            DockGroup{palette->name, palette->swatches.mid(0, DockGeometry::paletteSwatchLimit).toList()});
    }
    return groups;
}

double dockMaxLength(const std::optional<QRectF>& visibleFrame, bool vertical) {
    if (!visibleFrame) return 600;
    const double along = vertical ? visibleFrame->height() : visibleFrame->width();
    return std::min(along, 900.0) - 80;
}

QRectF dockBarFrame(const QSizeF& barSize, const QRectF& visibleFrame, const std::optional<QPointF>& centre) {
    const double w = barSize.width(), h = barSize.height();
    const QPointF middle =
        centre ? *centre : QPointF(visibleFrame.center().x(), visibleFrame.bottom() - 8 - h / 2);
    double x = middle.x() - w / 2;
    x = std::max(x, visibleFrame.left());
    x = std::min(x, visibleFrame.right() - w);
    double y = middle.y() - h / 2;
    // The top edge wins when the bar is taller than the frame.
    y = std::min(y, visibleFrame.bottom() - h);
    y = std::max(y, visibleFrame.top());
    return QRectF(x, y, w, h);
}

} // namespace tessik
