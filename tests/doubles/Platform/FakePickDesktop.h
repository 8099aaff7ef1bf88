#pragma once

#include "Platform/PickDesktop.h"

#include <functional>
#include <vector>

namespace tessik {

// Scripted pointer and answers, for tests.
class FakePickDesktop final : public PickDesktop {
public:
    QPointF cursor;
    bool screenshotUI = false;
    std::vector<CoveredWindow> covered;
    std::vector<CoveredWindow> ordered;
    double scale = 1.0; // device pixels per unit where the pointer is

    QPointF cursorPosition() override { return cursor; }
    void moveCursorBy(int dx, int dy) override { cursor += QPointF(dx / scale, dy / scale); }
    bool screenshotUIVisible() override { return screenshotUI; }
    std::vector<CoveredWindow> windowsAndWhatCoversThem() override { return covered; }
    void orderBelow(quint32 own, quint32 foreign) override { ordered.push_back({own, foreign}); }

    // Set while the session watches the wheel.
    std::function<void()> scrollPassed;
    std::function<void(WheelStep)> scrollTaken;
    // A wheel step as the display reports it (the handler may stop the watch).
    void passScroll() {
        if (auto passed = scrollPassed) passed();
    }
    void takeScroll(WheelStep step) {
        if (auto taken = scrollTaken) taken(step);
    }
    void watchScrolling(std::function<void()> passed, std::function<void(WheelStep)> taken) override {
        scrollPassed = std::move(passed);
        scrollTaken = std::move(taken);
    }
    void stopWatchingScrolling() override {
        scrollPassed = nullptr;
        scrollTaken = nullptr;
    }
};

} // namespace tessik
