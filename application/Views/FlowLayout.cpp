/*
 * Breaks a sequence of item sizes into rows, once to learn the height and once to position the
 * items. Both passes take the same preferred sizes and leave out empty items, so the height
 * reported for a width matches the rows later laid out in it. The geometry functions know nothing
 * of widgets; the layout class adds margins, rounding and ownership of the items.
 */
#include "Views/FlowLayout.h"

#include <QWidget>
#include <cmath>

namespace tessik {

namespace FlowGeometry {

// Must break rows by the same rule as place, or the reported height would not fit the frames. With
// width 100, spacing 8 and items 50, 40 and 30 wide, all 20 high, the second ends at 98 and fits;
// the third would end at 136 and starts a row at y = 28, giving height 48. No items give height 0.
QSizeF measure(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing) {
    const double W = width.value_or(400);
    double x = 0, y = 0, rowHeight = 0;
    for (const QSizeF& size : sizes) {
        if (x + size.width() > W && x > 0) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    return {W, y + rowHeight};
}

std::vector<QRectF> place(const QRectF& bounds, const std::vector<QSizeF>& sizes, double spacing) {
    std::vector<QRectF> frames;
    frames.reserve(sizes.size());
    double x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& size : sizes) {
        // An exact fit stays in the row. The second test keeps an item too wide for the bounds
        // from leaving an empty row above it.
        if (x + size.width() > bounds.right() && x > bounds.left()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        frames.emplace_back(QPointF(x, y), size);
        rowHeight = std::max(rowHeight, size.height());
        x += size.width() + spacing;
    }
    return frames;
}

} // namespace FlowGeometry

FlowLayout::FlowLayout(QWidget* parent, double spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::FlowLayout(double spacing) : FlowLayout(nullptr, spacing) {}

// The layout owns its items, so whatever has not been taken out is deleted here.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem* item) {
    m_items.append(item);
    invalidate();
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Gives null for an index out of range, which is how Qt's loops over a layout find its end.
    return m_items.value(index);
}

// Ownership of the item passes to the caller.
QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size()) return nullptr;
    QLayoutItem* item = m_items.takeAt(index);
    invalidate();
    return item;
}

std::vector<QSizeF> FlowLayout::idealSizes() const {
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        // Hidden widgets take no place.
        if (item->isEmpty()) continue;
        sizes.emplace_back(item->sizeHint());
    }
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    // Margins wider than the given width leave 0 rather than a negative width.
    const double inner = std::max(0, width - m.left() - m.right());
    return int(std::ceil(FlowGeometry::measure(idealSizes(), inner, m_spacing).height())) + m.top() +
           m.bottom();
}

QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const QSizeF size = FlowGeometry::measure(idealSizes(), std::nullopt, m_spacing);
    return QSize(int(std::ceil(size.width())) + m.left() + m.right(),
                 int(std::ceil(size.height())) + m.top() + m.bottom());
}

QSize FlowLayout::minimumSize() const {
    // Narrow enough for the widest item; the height follows heightForWidth.
    QSize minimum(0, 0);
    for (const QSizeF& size : idealSizes())
        minimum = minimum.expandedTo(size.toSize());
    const QMargins m = contentsMargins();
    return {minimum.width() + m.left() + m.right(), minimum.height() + m.top() + m.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const QRectF bounds = rect.marginsRemoved(contentsMargins());
    // Kept in step with sizes, so a frame's index finds its item; the skipping must match
    // idealSizes.
    std::vector<QLayoutItem*> shown;
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty()) continue;
        shown.push_back(item);
        sizes.emplace_back(item->sizeHint());
    }
    const std::vector<QRectF> frames = FlowGeometry::place(bounds, sizes, m_spacing);
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i]->setGeometry(frames[i].toRect());
}

} // namespace tessik
