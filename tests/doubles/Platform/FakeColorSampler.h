#pragma once

#include "Platform/SystemColorSampler.h"

namespace tessik {

// Answers every pick with a scripted colour, for tests.
class FakeColorSampler : public SystemColorSampler {
public:
    std::optional<ColorValue> next;
    QString unavailable; // set: the sampler "cannot be shown"
    int picks = 0;
    QString unavailableReason() const override { return unavailable; }
    void checkAvailability(std::function<void(QString)> done) override { done(unavailable); }
    void pick(Completion completion) override {
        ++picks;
        completion(next);
    }
};

} // namespace tessik
