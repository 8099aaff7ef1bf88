#include "DebounceTimer.h"

#include "Clock.h"

namespace tessik {

QtDebounceTimer::QtDebounceTimer() {
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [this] {
        // Taken out first: the action may start the timer again.
        auto action = std::move(pending);
        pending = nullptr;
        if (action) action();
    });
}

void QtDebounceTimer::start(int milliseconds, std::function<void()> action) {
    pending = std::move(action);
    timer.start(milliseconds);
}

void QtDebounceTimer::cancel() {
    timer.stop();
    pending = nullptr;
}

} // namespace tessik
