#include "Views/AfterDelay.h"

#include "Foundation/Clock.h"

#include <QTimer>
#include <memory>

namespace tessik {

namespace {

class QtAfterDelay final : public AfterDelay {
public:
    void schedule(int milliseconds, QObject* context, std::function<void()> action) override {
        QTimer::singleShot(milliseconds, context, std::move(action));
    }
};

AfterDelay* overrideInstance = nullptr;

} // namespace

AfterDelay& AfterDelay::shared() {
    if (overrideInstance) return *overrideInstance;
    static QtAfterDelay qt;
    return qt;
}

void AfterDelay::setSharedForTesting(AfterDelay* override) {
    overrideInstance = override;
}

void ManualAfterDelay::schedule(int milliseconds, QObject* context, std::function<void()> action) {
    struct Pending {
        QDateTime deadline;
        QPointer<QObject> context;
        std::function<void()> action;
        int token = 0;
        bool done = false;
    };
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
                                            pending->done = true;
                                            owner.removeListener(pending->token);
                                            if (pending->context) pending->action();
                                        }});
}

} // namespace tessik
