/*
 * Runs delayed actions on Qt's event loop through one shared scheduler, which a test can replace.
 */
#include "Views/AfterDelay.h"

#include "Foundation/Clock.h"

#include <QTimer>
#include <memory>

namespace tessik {

namespace {

class QtAfterDelay final : public AfterDelay {
public:
    void schedule(int milliseconds, QObject* context, std::function<void()> action) override {
        // Destroying context before the delay ends cancels the action.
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
    // The override is not owned; null brings the Qt scheduler back.
    overrideInstance = override;
}

} // namespace tessik
