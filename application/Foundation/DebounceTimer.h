#pragma once

// A restartable one-shot timer: each start() drops the run that was waiting
// and schedules the new one, so a burst of starts runs the action once, a
// delay after the last start. The library's delayed save uses it; tests use
// the manual timer, which runs on a ManualClock.

#include <QDateTime>
#include <QTimer>
#include <functional>
#include <optional>

namespace tessik {

class DebounceTimer {
public:
    virtual ~DebounceTimer() = default;
    virtual void start(int milliseconds, std::function<void()> action) = 0;
    virtual void cancel() = 0;
    virtual bool isPending() const = 0;
};

// Runs the action on the thread's event loop (the main thread for the library).
class QtDebounceTimer final : public DebounceTimer {
public:
    QtDebounceTimer();
    void start(int milliseconds, std::function<void()> action) override;
    void cancel() override;
    bool isPending() const override { return timer.isActive(); }

private:
    QTimer timer;
    std::function<void()> pending;
};

} // namespace tessik
