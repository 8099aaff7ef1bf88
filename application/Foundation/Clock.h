#pragma once

// Where the library controller takes the time from. The system clock in the
// application; a manual clock in tests, so that the 0.4 s save delay and the
// 1.0 s undo coalescing window are checked without sleeping.

#include <QDateTime>
#include <QList>
#include <functional>
#include <optional>
#include <utility>

namespace tessik {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    // The one system clock, for callers that get no clock injected.
    static SystemClock& shared();
};

} // namespace tessik
