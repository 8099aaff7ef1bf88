#include "Foundation/ManualClock.h"

#include <algorithm>
#include <optional>

namespace tessik {

void ManualClock::advance(qint64 milliseconds) {
    const QDateTime end = current.addMSecs(std::max<qint64>(milliseconds, 0));
    // A fired timer may restart itself or another one, so look again after
    // every firing instead of walking a fixed list.
    for (;;) {
        std::optional<QDateTime> earliest;
        int due = 0;
        for (const auto& [token, listener] : listeners) {
            const auto at = listener.deadline();
            if (at && *at <= end && (!earliest || *at < *earliest)) {
                earliest = at;
                due = token;
            }
        }
        if (!earliest) break;
        current = std::max(current, *earliest);
        const auto it = std::find_if(listeners.cbegin(), listeners.cend(),
                                     [due](const auto& entry) { return entry.first == due; });
        if (it != listeners.cend()) {
            const auto fire = it->second.fire; // the timer may unregister while firing
            fire();
        }
    }
    current = end;
}

int ManualClock::addListener(Listener listener) {
    const int token = nextToken++;
    listeners.append({token, std::move(listener)});
    return token;
}

void ManualClock::removeListener(int token) {
    listeners.removeIf([token](const auto& entry) { return entry.first == token; });
}

} // namespace tessik
