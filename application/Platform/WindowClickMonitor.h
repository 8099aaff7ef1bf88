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

class FakeWindowClickMonitor : public WindowClickMonitor {
public:
    int add(QWindow* window, std::function<void()> onPress) override {
        watched.insert(next, {window, std::move(onPress)});
        return next++;
    }
    void remove(int token) override { watched.remove(token); }
    // What a press on `window` does: true when a monitor took (swallowed) it.
    bool press(QWindow* window) {
        bool taken = false;
        for (const auto& entry : QHash(watched))
            if (entry.window == window) {
                entry.onPress();
                taken = true;
            }
        return taken;
    }
    struct Entry {
        QWindow* window;
        std::function<void()> onPress;
    };
    QHash<int, Entry> watched;
    int next = 1;
};

} // namespace tessik
