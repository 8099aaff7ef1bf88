#pragma once

#include "Platform/TrayHost.h"

namespace tessik {

// Test double: a tray host the test starts; counts the watches asked for.
class TrayHostDouble final : public TrayHost {
public:
    explicit TrayHostDouble(bool running = false) : running(running) {}

    bool isAvailable() override { return running; }
    void watch() override { ++watches; }

    void start() {
        running = true;
        emit appeared();
    }

    bool running;
    int watches = 0;
};

} // namespace tessik
