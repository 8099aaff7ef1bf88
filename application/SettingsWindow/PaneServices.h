#pragma once

// What the panes need from other features, which this one cannot include:
// the bridge server's status and the update check. The start-up fills them
// in; tests put their own functions in place. Unset members mean "none".

#include <QString>
#include <functional>
#include <optional>

namespace tessik {

class Clock;

// The three plain fields of the bridge server, read when a pane is drawn.
struct BridgeStatus {
    bool isRunning = false;
    std::optional<QString> lastError;
    qint64 requestCount = 0;
    quint16 port = 0; // the port it listens on; 0 while unknown
};

struct PaneServices {
    // The bridge server's fields, or nothing when there is no server.
    std::function<std::optional<BridgeStatus>()> bridgeStatus;
    // Starts a user-initiated update check; unset while no update controller exists.
    std::function<void()> checkForUpdates;
    // Where the design-tool plug-in lies; empty means the application's own.
    QString pluginFolder;
    // The time the backup name is taken from; null means the system clock.
    const Clock* clock = nullptr;

    static PaneServices& shared();
};

} // namespace tessik
