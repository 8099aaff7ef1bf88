#pragma once

// What the panes' reorderable lists share: rows moved by dragging within the
// list, whose drop the pane turns into a change of the stored order.
#include <QListWidget>
#include <QPoint>

namespace tessik::ReorderableList {

// Rows dragged within the list only, one selected at a time, on the form's
// background without a frame or scroll bars, each row as wide as the list at
// every resize.
void setUp(QListWidget* list);

// The row a drop at this point goes before (the row count: the end).
int destinationRow(const QListWidget* list, const QPoint& position);

} // namespace tessik::ReorderableList
