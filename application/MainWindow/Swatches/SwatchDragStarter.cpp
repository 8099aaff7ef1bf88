#include "MainWindow/Swatches/SwatchDragStarter.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace tessik {

namespace {

class DesktopDragStarter final : public SwatchDragStarter {
public:
    void start(QWidget* source, const SwatchDrag& drag, const QPixmap& preview,
               const QPoint& hotSpot) override {
        auto* qdrag = new QDrag(source);
        qdrag->setMimeData(drag.toMimeData());
        qdrag->setPixmap(preview);
        qdrag->setHotSpot(hotSpot);
        qdrag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    }
};

} // namespace

SwatchDragStarter& SwatchDragStarter::desktop() {
    static DesktopDragStarter starter;
    return starter;
}

} // namespace tessik
