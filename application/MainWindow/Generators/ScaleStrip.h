#pragma once

// One generated scale as a rounded bar of equal tiles: each tile shows its
// label and hex code in ink that reads on it, marks one step with a dot,
// explains its contrast in a tooltip, copies its colour on a click and offers
// a copy menu that the caller extends. It edits nothing.

#include "Color/ColorValue.h"
#include "MainWindow/Generators/ScaleStripRules.h"
#include "Views/PaintedAccessibility.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QMenu;

namespace tessik {

class AppState;

class ScaleStrip : public QWidget, public PaintedElementSource {
    Q_OBJECT
public:
    // Appends the caller's items for a tile's colour to that tile's menu.
    using ExtraMenu = std::function<void(QMenu&, const ColorValue&)>;

    ScaleStrip(AppState& state, std::vector<ColorValue> colors, QStringList labels,
               std::optional<int> markedIndex, double height, ExtraMenu extraMenu, QWidget* parent = nullptr);

    // A regenerated scale; the hovered tile stays where it was.
    void setScale(std::vector<ColorValue> colors, QStringList labels, std::optional<int> markedIndex);

    const std::vector<ColorValue>& colorsForTesting() const { return m_colors; }
    std::optional<int> hoveredForTesting() const { return m_hover.index(); }

    // The tile under a point of the widget, if any.
    std::optional<int> tileAt(const QPointF& point) const;
    QRectF tileRect(int index) const;
    QString toolTipFor(int index) const;
    // The whole menu of a tile, for showing or for tests.
    void fillMenu(QMenu& menu, int index);
    void copyTile(int index);

    // One element per tile: its label and a few words on its colour.
    QList<PaintedElement> accessibleElements() const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void pointerAt(std::optional<int> tile);
    void paintTile(QPainter& painter, int index, const QRectF& rect);

    AppState& m_state;
    std::vector<ColorValue> m_colors;
    QStringList m_labels;
    std::optional<int> m_marked;
    double m_height;
    ExtraMenu m_extraMenu;
    ScaleStripRules::Hover m_hover;
};

} // namespace tessik
