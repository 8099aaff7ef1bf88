#pragma once

// Starts a swatch drag. The application's starter runs the desktop's drag
// loop; tests put in a recorder so that no nested loop is entered.

#include "MainWindow/Swatches/SwatchDrag.h"

#include <QPixmap>
#include <QPoint>
#include <functional>

class QWidget;

namespace tessik {

class SwatchDragStarter {
public:
    virtual ~SwatchDragStarter() = default;
    virtual void start(QWidget* source, const SwatchDrag& drag, const QPixmap& preview,
                       const QPoint& hotSpot) = 0;

    // The desktop drag (copy or move), blocking until it is dropped or cancelled.
    static SwatchDragStarter& desktop();
};

} // namespace tessik
