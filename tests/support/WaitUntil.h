#pragma once

// Runs the event loop until the condition holds; false after the time-out.
// (QTRY_* macros report through QtTest, which GoogleTest does not see.)

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <functional>

namespace tessik::testing {

inline bool waitUntil(const std::function<bool()>& condition, int milliseconds = 3000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

// Lets the event loop run once, as between two user actions: what one action
// registers for undo then forms a step of its own.
inline void nextEventLoopPass() {
    QCoreApplication::processEvents();
}

} // namespace tessik::testing
