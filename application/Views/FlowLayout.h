#pragma once

// A layout that places its items left to right at their ideal sizes and
// starts a new row when the next one would not fit, like words in a
// paragraph. Rows are as tall as their tallest item; items in a row align
// at their tops. An item wider than the whole width gets a row of its own
// and overflows to the right.

#include <QLayout>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <optional>
#include <vector>

namespace tessik {

namespace FlowGeometry {
// The size the items need: the width is always the given width (400 when
// none is given), the height that of all rows with `spacing` between them.
QSizeF measure(const std::vector<QSizeF>& sizes, std::optional<double> width, double spacing);
// Each item's frame inside `bounds`, in order.
std::vector<QRectF> place(const QRectF& bounds, const std::vector<QSizeF>& sizes, double spacing);
} // namespace FlowGeometry

class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(QWidget* parent = nullptr, double spacing = 8);
    explicit FlowLayout(double spacing);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    std::vector<QSizeF> idealSizes() const;

    QList<QLayoutItem*> m_items;
    double m_spacing;
};

} // namespace tessik
