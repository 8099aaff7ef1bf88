/*
 * Turns keys, presses and drags on the list into calls to the callbacks its owner sets, and
 * changes no row order itself. Input that no callback takes goes on to QListWidget, except drops,
 * which are settled here. A drag within the list starts in startDrag and ends in dropEvent, which
 * works out a source and a destination row and hands them to onMove once the drop event is over.
 */
#include "SidebarList.h"

#include <QCursor>
#include <QDrag>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QTimer>

namespace tessik {

void SidebarList::mousePressEvent(QMouseEvent* event) {
    // A context click shows the row's menu and leaves the page as it is: the
    // list would otherwise make the clicked row current, which opens its page.
    if (event->button() == Qt::RightButton) {
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
}

void SidebarList::keyPressEvent(QKeyEvent* event) {
    // Keys on the number pad carry KeypadModifier; with it masked out, the pad's + and − count as
    // unmodified.
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_F2 && held == Qt::NoModifier && onRenameKey && currentItem()) {
        onRenameKey(currentItem());
        event->accept();
        return;
    }
    // "+" comes with Shift on most layouts.
    const bool sign = event->key() == Qt::Key_Plus || event->key() == Qt::Key_Minus;
    if ((held == Qt::NoModifier || (sign && held == Qt::ShiftModifier)) && onDisclosureKey && currentItem()) {
        std::optional<SidebarTree::DisclosureKey> key;
        switch (event->key()) {
        case Qt::Key_Right:
            key = SidebarTree::DisclosureKey::right;
            break;
        case Qt::Key_Left:
            key = SidebarTree::DisclosureKey::left;
            break;
        case Qt::Key_Plus:
            key = SidebarTree::DisclosureKey::plus;
            break;
        case Qt::Key_Minus:
            key = SidebarTree::DisclosureKey::minus;
            break;
        default:
            break;
        }
        // When the callback returns false the key falls through to the list's own handling, so
        // Left and Right keep their usual effect there.
        if (key && onDisclosureKey(currentItem(), *key)) {
            event->accept();
            return;
        }
    }
    QListWidget::keyPressEvent(event);
}

void SidebarList::dragEnterEvent(QDragEnterEvent* event) {
    // A drag from another application has a null source, so it counts as external too.
    if (event->source() != this && acceptsExternal && acceptsExternal(*event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragEnterEvent(event);
}

void SidebarList::dragMoveEvent(QDragMoveEvent* event) {
    if (event->source() != this && acceptsExternal && acceptsExternal(*event->mimeData())) {
        event->acceptProposedAction();
        return;
    }
    QListWidget::dragMoveEvent(event);
}

void SidebarList::dropEvent(QDropEvent* event) {
    if (event->source() != this && onExternalDrop) {
        if (onExternalDrop(*event))
            event->acceptProposedAction();
        else
            event->ignore();
        return;
    }
    // Rows never move themselves: the library reorders and the list follows it.
    if (event->source() != this || !onMove) {
        event->ignore();
        return;
    }
    const int source = currentRow();
    QListWidgetItem* target = itemAt(event->position().toPoint());
    // The destination is an insertion point counted with the dragged row still in place: dropping
    // row 5 on the lower edge of row 7 gives 8, and dropping below the last row gives count().
    int destination = target ? row(target) : count();
    if (target && dropIndicatorPosition() == QAbstractItemView::BelowItem) ++destination;
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    const auto move = onMove;
    // The move runs from the event loop, not inside the drop's handling, on a copy of the
    // callback. With the list as context, it is discarded if the list is destroyed first.
    QTimer::singleShot(0, this, [move, source, destination] { move(source, destination); });
}

void SidebarList::followViewportWidth(int oldWidth, int newWidth) {
    if (newWidth < oldWidth) scheduleDelayedItemsLayout();
}

void SidebarList::updateGeometries() {
    // The base goes first, so the callback reads scroll ranges already brought up to date.
    QListWidget::updateGeometries();
    if (onGeometries) onGeometries();
}

QPixmap SidebarList::dragImage(QListWidgetItem* item) const {
    return item ? viewport()->grab(visualItemRect(item)) : QPixmap();
}

void SidebarList::startDrag(Qt::DropActions supportedActions) {
    QListWidgetItem* item = currentItem();
    if (!item || !(item->flags() & Qt::ItemIsDragEnabled)) return;
    QMimeData* data = model()->mimeData({indexFromItem(item)});
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(dragImage(item));
    const QPoint pointer = viewport()->mapFromGlobal(QCursor::pos());
    // Keeps the grabbed point under the pointer: a pointer at (40, 70) on a row starting at (0,
    // 56) gives (40, 14).
    drag->setHotSpot(pointer - visualItemRect(item).topLeft());
    // Rows never remove themselves after a move: the drop reorders the
    // library, and the list follows it.
    drag->exec(supportedActions, defaultDropAction());
}

} // namespace tessik
