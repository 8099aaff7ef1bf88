#pragma once

// The list under the library window's sidebar: its rows' own keys (F2, the
// tree's Right, Left, + and −), palette rows dragged within it, data dropped
// on it from elsewhere, and a layout that follows the viewport's width.

#include "MainWindow/Sidebar/SidebarTree.h"

#include <QListWidget>
#include <functional>

namespace tessik {

class SidebarList final : public QListWidget {
    Q_OBJECT
public:
    using QListWidget::QListWidget;
    // What the rows carry: the kind of route a row opens, and a palette
    // row's palette id as text.
    static constexpr int routeRole = Qt::UserRole;
    static constexpr int paletteRole = Qt::UserRole + 1;

    // A palette row was dropped at this position among the palette rows.
    std::function<void(int sourceRow, int destinationRow)> onMove;
    // Data dragged in from elsewhere: whether it is taken, and the drop.
    std::function<bool(const QMimeData& data)> acceptsExternal;
    std::function<bool(const QDropEvent& event)> onExternalDrop;
    // F2 on the current row: rename it, as file managers do.
    std::function<void(QListWidgetItem* item)> onRenameKey;
    // Right, Left, + or − on the current row: whether it was a palette's,
    // which then opens, closes or hands the selection on.
    std::function<bool(QListWidgetItem* item, SidebarTree::DisclosureKey key)> onDisclosureKey;

    // What a dragged row looks like: the row as drawn, its widget included
    // (the item itself has no text to draw).
    QPixmap dragImage(QListWidgetItem* item) const;
    // The list lays its rows out at the width its viewport has then and never
    // narrows them by itself: a narrower viewport (the splitter, a scroll bar
    // coming) has them laid out again a turn later.
    void followViewportWidth(int oldWidth, int newWidth);
    // The rows were laid out (or the viewport resized): widgets placed over
    // rows by hand follow them.
    std::function<void()> onGeometries;
    // Where the rows' content starts above the viewport, and how tall it is.
    int contentOffset() const { return verticalOffset(); }
    int contentHeight() const { return contentsSize().height(); }

protected:
    void updateGeometries() override;
    void startDrag(Qt::DropActions supportedActions) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace tessik
