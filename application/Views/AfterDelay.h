#pragma once

// Runs an action once, a delay from now, on the main thread. Every call
// schedules its own run and none replaces another (unlike DebounceTimer).
// An action whose context object is gone by then does not run. Views use
// the shared instance; tests install the manual one and move its clock.

#include <QObject>
#include <QPointer>
#include <functional>

namespace tessik {

class AfterDelay {
public:
    virtual ~AfterDelay() = default;
    virtual void schedule(int milliseconds, QObject* context, std::function<void()> action) = 0;

    static AfterDelay& shared();                           // Qt's event loop
    static void setSharedForTesting(AfterDelay* override); // nullptr restores
};

} // namespace tessik
