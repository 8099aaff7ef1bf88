#pragma once

// Watches the desktop's left and right button presses on one top-level
// window, before the toolkit sees them. A window under a window-modal sheet
// gets no mouse events from the toolkit at all, so a sheet that closes on a
// click behind it has to hear the press here. The press is swallowed.
// Tests install the double and click through it.

#include <QHash>
#include <functional>

class QWindow;

namespace tessik {

class WindowClickMonitor {
public:
    virtual ~WindowClickMonitor() = default;
    // Calls `onPress` (on the main thread, while the press is handled) for each
    // left or right press on `window`; returns a token for remove().
    virtual int add(QWindow* window, std::function<void()> onPress) = 0;
    virtual void remove(int token) = 0;

    static WindowClickMonitor& shared();                           // the X11 one
    static void setSharedForTesting(WindowClickMonitor* override); // nullptr restores
};

} // namespace tessik
