#pragma once

// Measures how long the event loop goes without turning while work runs on
// it: a 1 ms precise timer notes how late each of its ticks comes, and the
// worst lateness is the longest the interface would have stood still (a
// frame at 60 Hz is 16.7 ms). Header-only, for the benchmarks.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace tessik::bench {

class EventLoopStall {
public:
    EventLoopStall() {
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [this] { tick(); });
    }

    // Starts measuring afresh.
    void start() {
        worst = 0;
        ticks = 0;
        clock.start();
        last = clock.nsecsElapsed();
        ticker.start();
    }
    // A stall that lasts until the work ends has no late tick after it:
    // the time since the last tick counts too.
    void stop() {
        if (!ticker.isActive()) return;
        tick();
        ticker.stop();
    }

    // Turns the event loop until `done` holds (checked after every batch of
    // events) or `limitMilliseconds` pass; whether `done` held.
    static bool runUntil(const std::function<bool()>& done, int limitMilliseconds = 60000) {
        QElapsedTimer limit;
        limit.start();
        while (!done()) {
            if (limit.elapsed() > limitMilliseconds) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 5);
        }
        return true;
    }

    // Turns the event loop for that long: what work leaves for later lands.
    static void turnFor(int milliseconds) {
        QElapsedTimer clock;
        clock.start();
        runUntil([&] { return clock.elapsed() >= milliseconds; });
    }

    // The worst time between two ticks beyond the 1 ms they are apart.
    double worstMilliseconds() const { return double(worst) / 1e6; }
    qint64 tickCount() const { return ticks; }

private:
    void tick() {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last - 1000000);
        last = now;
        ++ticks;
    }

    QTimer ticker;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worst = 0;
    qint64 ticks = 0;
};

} // namespace tessik::bench
