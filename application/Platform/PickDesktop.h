#pragma once

// What a loupe pick needs of the desktop beyond its own windows: the pointer
// (read with device-pixel precision, moved by device pixels), and the
// system screenshot interface and window stacking, which X11 does not
// expose: there the screenshot interface is never seen and no own window
// needs restacking.

#include <QPoint>
#include <QPointF>
#include <QtGlobal>

#include <functional>
#include <vector>

namespace tessik {

// An own titled window and the foreign window stacked just above it.
struct CoveredWindow {
    quint32 own = 0;
    quint32 foreign = 0;
};

class PickDesktop {
public:
    virtual ~PickDesktop() = default;
    // The pointer in global device-independent pixels (fractional on
    // screens with more than one device pixel per unit).
    virtual QPointF cursorPosition() = 0;
    // Moves the pointer by device pixels (y grows downwards).
    virtual void moveCursorBy(int dx, int dy) = 0;
    // Whether the system screenshot interface covers most of a screen.
    virtual bool screenshotUIVisible() = 0;
    virtual std::vector<CoveredWindow> windowsAndWhatCoversThem() = 0;
    virtual void orderBelow(quint32 own, quint32 foreign) = 0;

    // One wheel step made while the pick lets scrolling through: (0, 1) up,
    // (0, -1) down, (-1, 0) left, (1, 0) right, with the modifiers held.
    struct WheelStep {
        QPoint direction;
        Qt::KeyboardModifiers modifiers;
    };
    // While the pick lets scrolling through to the windows below, every
    // wheel step on the display is reported to `passed` (it still reaches
    // the window under the pointer), except the steps made with Ctrl or Alt
    // held, which are meant for the loupe: those are taken from the windows
    // below and reported to `taken`. Until stopWatchingScrolling().
    virtual void watchScrolling(std::function<void()> passed, std::function<void(WheelStep)> taken) = 0;
    virtual void stopWatchingScrolling() = 0;

    static PickDesktop& shared();
    static void setSharedForTesting(PickDesktop* override);
};

} // namespace tessik
