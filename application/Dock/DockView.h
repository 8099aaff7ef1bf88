#pragma once

// The hand-drawn dock: one bar of swatch groups and a more button, and the
// pop-out card of tints and shades for the swatch under the pointer. The
// numbers live in DockGeometry; this widget draws them, answers the pointer,
// the wheel and assistive technology, and tells its controller when its size
// changes or the user has moved it.

#include "Dock/DockGeometry.h"
#include "Formats/ColorFormat.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include <QMenu>

namespace tessik {

class AppState;

class DockView : public QWidget {
    Q_OBJECT
public:
    static constexpr int cardHideMilliseconds = 250;
    static constexpr int copiedMilliseconds = 1200;

    explicit DockView(AppState& state, QWidget* parent = nullptr);
    ~DockView() override;

    // Rebuilds the groups from the library and the preferences; closes the card.
    void reload();
    // Lays the items out again (keeps the card) and reports the new size.
    void rebuild();

    const DockGeometry& geometryModel() const { return m_geometry; }
    double maxLength() const { return m_geometry.maxLength; }
    void setMaxLength(double value) { m_geometry.maxLength = value; }
    QSizeF barSize() const { return m_geometry.barSize(); }
    QRectF barRect() const { return m_geometry.barRect(); }
    QSizeF modelSize() const { return m_geometry.size(); }
    // The bar in Qt's global coordinates, from the window's position.
    QRectF barRectOnScreen() const;

    // Visible frame of the dock's screen (global coordinates), set at each placement.
    std::optional<QRectF> screenFrame;
    // Draws a translucent glass (a compositor runs) or an opaque one (none does).
    void setTranslucent(bool translucent) { m_translucent = translucent; }
    // The outline in widget coordinates: the window is masked to it where no compositor runs.
    QPainterPath outline() const;

    std::function<void()> onLayoutChange;
    std::function<void(const QPointF&)> onMoved;

    std::optional<int> hoveredForTesting() const { return m_hovered; }
    const std::optional<DockCard>& cardForTesting() const { return m_geometry.card; }
    bool isDraggingForTesting() const { return m_dragging; }
    // Widget coordinates of an item's or card cell's middle (for tests and accessibility).
    QPointF itemCenterForTesting(int index) const;
    std::optional<QPointF> cardCellCenterForTesting(int index) const;
    QRectF itemRectQt(int index) const;

    // The copy steps: rendered in `format`, clipboard, last copied, heads-up
    // panel and copy sound as the preferences say.
    static void copy(AppState& state, const ColorValue& color, const ColorFormat& format);
    // The colour in the default copy format.
    QString rendered(const ColorValue& color) const;
    // The card's text font, and the width its texts need across a horizontal bar.
    QFont cardFont() const;
    double cardTextWidth(const DockCard& card) const;

    // Copies an item's colour and flashes "Copied" (the accessibility press).
    bool pressItem(int index);
    // Changes whenever the items or their places change (accessibility rebuilds on it).
    int layoutGeneration() const { return m_generation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void hoverAt(const QPointF& widgetPoint);
    void openCard(const Swatch& swatch, double anchorU);
    void closeCard();
    void flashCopied(const ColorValue& color);
    void rightClick(const QPointF& widgetPoint, const QPoint& globalPoint);
    void openMainMenu(const QPoint& globalPoint);
    void popUp(QMenu* menu, const QPoint& globalPoint);
    void drawBar(QPainter& painter, bool dark);
    void drawCard(QPainter& painter);
    QColor shownColor(const ColorValue& color) const;
    QPointF toModel(const QPointF& widgetPoint) const { return m_geometry.fromQt(widgetPoint); }

    AppState& m_state;
    DockGeometry m_geometry;
    std::optional<int> m_hovered;
    std::optional<int> m_pressed;
    QTimer m_copiedTimer;
    QTimer m_cardHideTimer;
    bool m_dragging = false;
    QPointF m_dragOffset;
    bool m_translucent = false;
    QPointer<QMenu> m_menu;
    int m_generation = 0;
};

} // namespace tessik
