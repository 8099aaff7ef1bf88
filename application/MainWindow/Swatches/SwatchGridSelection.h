#pragma once

// What the swatch grid needs of the page's selection logic: tile clicks,
// the marquee over empty space, the selection keys, and the targets of a
// drag or menu on one tile. The grid reports its tiles' frames (content
// coordinates, y downwards) and the page's swatches in display order.

#include "Palettes/Palette.h"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QUuid>
#include <memory>
#include <optional>

class QKeyEvent;

namespace tessik {

class MainWindowModel;
class SwatchSelection;

class SwatchGridSelection {
public:
    virtual ~SwatchGridSelection() = default;

    virtual void setSwatches(const SwatchArray& all, const QUuid& rootID) = 0;
    virtual void setFrames(const QHash<QUuid, QRectF>& frames) = 0;

    virtual void clickTile(const QUuid& id, Qt::KeyboardModifiers modifiers) = 0;
    virtual void press(const QPointF& at) = 0;
    virtual void dragTo(const QPointF& at, Qt::KeyboardModifiers modifiers) = 0;
    virtual void release() = 0;
    virtual std::optional<QRectF> marquee() const = 0;
    // True when the key was used.
    virtual bool keyPress(const QKeyEvent& event) = 0;
    // The Edit menu's Copy and Select All.
    virtual bool copySelection() = 0;
    virtual void selectAll() = 0;
    // The selected swatches in page order when `swatch` is selected, else it alone.
    virtual QList<Swatch> targets(const Swatch& swatch) const = 0;
};

// The page's selection model seen through the grid; the palette page's
// selection source is its own palette.
std::unique_ptr<SwatchGridSelection> gridSelection(SwatchSelection& selection, const MainWindowModel& model);
// The same for the recent picks, whose source is the history.
std::unique_ptr<SwatchGridSelection> historyGridSelection(SwatchSelection& selection,
                                                          const MainWindowModel& model);

} // namespace tessik
