#pragma once

// The first widget whose text changes asks whether accessibility is on, and
// Qt's accessibility bridge answers by connecting to the session bus and
// waiting for it. The library window's toolbar is that widget on a first
// launch, before the window maps: a worker opens the process's shared
// session-bus connection while the launch goes on, so the bridge finds it
// open. Nothing is sent on it but the bus's own greeting.

#include <QThread>
#include <memory>

namespace tessik {

class SessionBusWarmup final {
public:
    // Starts the worker; needs the application object (the bus connection
    // lives in a thread of Qt's own that needs it).
    SessionBusWarmup();
    // Waits for the worker.
    ~SessionBusWarmup();
    SessionBusWarmup(const SessionBusWarmup&) = delete;
    SessionBusWarmup& operator=(const SessionBusWarmup&) = delete;

private:
    std::unique_ptr<QThread> m_worker;
};

} // namespace tessik
