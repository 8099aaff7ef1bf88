/*
 * Registers a deadline and a callback with a manual clock, so a started action runs inside the
 * clock's advance() instead of after real time.
 */
#include "Foundation/ManualDebounceTimer.h"

#include "Foundation/ManualClock.h"

namespace tessik {

ManualDebounceTimer::ManualDebounceTimer(ManualClock& clock) : clock(clock) {
    token = clock.addListener({[this] { return deadline; }, [this] { fire(); }});
}

ManualDebounceTimer::~ManualDebounceTimer() {
    clock.removeListener(token);
}

void ManualDebounceTimer::start(int milliseconds, std::function<void()> action) {
    pending = std::move(action);
    deadline = clock.now().addMSecs(milliseconds);
}

void ManualDebounceTimer::cancel() {
    deadline.reset();
    pending = nullptr;
}

void ManualDebounceTimer::fire() {
    // Deadline and action are cleared before the call, so the action can start this timer again
    // without losing the new values.
    deadline.reset();
    auto action = std::move(pending);
    pending = nullptr;
    ++fired;
    if (action) action();
}

} // namespace tessik
