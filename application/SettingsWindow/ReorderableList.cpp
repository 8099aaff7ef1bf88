#include "ReorderableList.h"

namespace tessik::ReorderableList {

void setUp(QListWidget* list) {
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
}

int destinationRow(const QListWidget* list, const QPoint& position) {
    const QModelIndex index = list->indexAt(position);
    if (!index.isValid()) return position.y() < 0 ? 0 : list->count();
    return list->visualRect(index).center().y() < position.y() ? index.row() + 1 : index.row();
}

} // namespace tessik::ReorderableList
