#include "ReorderableList.h"

#include <QEvent>
#include <QResizeEvent>

namespace tessik::ReorderableList {
namespace {

// A list lays its rows out at the width it had then and, flowing top to
// bottom, does not lay them out again when only its width changes: rows
// (and their widgets) would keep a stale width when a scroll bar comes or
// the pane widens and narrows. This lays them out again at every width.
class FollowWidth final : public QObject {
public:
    explicit FollowWidth(QListWidget* list) : QObject(list), m_list(list) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize) {
            const auto* resize = static_cast<QResizeEvent*>(event);
            if (resize->size().width() != resize->oldSize().width()) m_list->doItemsLayout();
        }
        return false;
    }

private:
    QListWidget* m_list;
};

} // namespace

void setUp(QListWidget* list) {
    list->setDragDropMode(QAbstractItemView::InternalMove);
    list->setDefaultDropAction(Qt::MoveAction);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->viewport()->setAutoFillBackground(false);
    list->viewport()->installEventFilter(new FollowWidth(list));
}

int destinationRow(const QListWidget* list, const QPoint& position) {
    const QModelIndex index = list->indexAt(position);
    if (!index.isValid()) return position.y() < 0 ? 0 : list->count();
    return list->visualRect(index).center().y() < position.y() ? index.row() + 1 : index.row();
}

} // namespace tessik::ReorderableList
