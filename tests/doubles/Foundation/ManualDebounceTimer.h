#pragma once

#include "Foundation/DebounceTimer.h"

#include <QDateTime>
#include <functional>
#include <optional>

namespace tessik {

class ManualClock;

// Fires when its clock is advanced past the deadline.
class ManualDebounceTimer final : public DebounceTimer {
public:
    explicit ManualDebounceTimer(ManualClock& clock);
    ~ManualDebounceTimer() override;
    ManualDebounceTimer(const ManualDebounceTimer&) = delete;
    ManualDebounceTimer& operator=(const ManualDebounceTimer&) = delete;

    void start(int milliseconds, std::function<void()> action) override;
    void cancel() override;
    bool isPending() const override { return deadline.has_value(); }

    // How often the action has run.
    int fireCountForTesting() const { return fired; }

private:
    void fire();

    ManualClock& clock;
    int token = 0;
    std::optional<QDateTime> deadline;
    std::function<void()> pending;
    int fired = 0;
};

} // namespace tessik
