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

class ManualClock;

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
