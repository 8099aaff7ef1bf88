#pragma once

#include "Foundation/Clock.h"

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

namespace tessik {

// Time stands still until a test moves it. Timers made over this clock
// (ManualDebounceTimer) fire from advance() once their moment has come.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime(QDate(2025, 1, 31), QTime(9, 30), Qt::UTC))
        : current(std::move(start)) {}

    QDateTime now() const override { return current; }

    // Moves the time forward in the given number of milliseconds, firing every
    // timer that falls due on the way, each at its own moment.
    void advance(qint64 milliseconds);

    // Timers register themselves; the callback runs a timer that is due at or
    // before the given time, and the deadline query tells when it falls due.
    struct Listener {
        std::function<std::optional<QDateTime>()> deadline;
        std::function<void()> fire;
    };
    int addListener(Listener listener);
    void removeListener(int token);

private:
    QDateTime current;
    QList<std::pair<int, Listener>> listeners;
    int nextToken = 1;
};

} // namespace tessik
