#pragma once

#include "Views/AfterDelay.h"

namespace tessik {

class ManualClock;

// Runs when its clock is advanced past each deadline.
class ManualAfterDelay final : public AfterDelay {
public:
    explicit ManualAfterDelay(ManualClock& clock) : clock(clock) {}
    void schedule(int milliseconds, QObject* context, std::function<void()> action) override;

private:
    ManualClock& clock;
};

} // namespace tessik
