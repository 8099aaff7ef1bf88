/*
 * Keeps press callbacks by token and lets a test simulate a press, which runs those registered for
 * the window.
 */
#pragma once

#include "Platform/WindowClickMonitor.h"

namespace tessik {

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
        // Iterates over a copy, so a callback may add or remove monitors; one removed during the
        // press still runs if its turn comes later.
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
