/*
 * Puts each one-shot action on the manual clock as a listener of its own, which unregisters itself
 * when it fires.
 */
#include "Views/ManualAfterDelay.h"

#include "Foundation/ManualClock.h"

#include <QDateTime>
#include <QPointer>
#include <memory>
#include <optional>

namespace tessik {

void ManualAfterDelay::schedule(int milliseconds, QObject* context, std::function<void()> action) {
    struct Pending {
        QDateTime deadline;
        QPointer<QObject> context;
        std::function<void()> action;
        int token = 0;
        bool done = false;
    };
    // Both callbacks share this record, so it lives as long as the clock holds them, and the token
    // can be filled in after registration.
    auto pending = std::make_shared<Pending>();
    pending->deadline = clock.now().addMSecs(milliseconds);
    pending->context = context;
    pending->action = std::move(action);
    ManualClock& owner = clock;
    pending->token = owner.addListener({[pending]() -> std::optional<QDateTime> {
                                            if (pending->done) return std::nullopt;
                                            return pending->deadline;
                                        },
                                        [pending, &owner] {
                                            // Marking and unregistering come before the action, so
                                            // an action that advances the clock again cannot run
                                            // twice.
                                            pending->done = true;
                                            owner.removeListener(pending->token);
                                            // A null or destroyed context drops the action.
                                            if (pending->context) pending->action();
                                        }});
}

} // namespace tessik
