#pragma once

// The library's save timer for tests that move a manual clock: it fires when
// the clock passes its deadline, and the writes it starts are on disk before
// the clock call returns, so a test reads the files right after moving time
// on instead of racing the writer thread.

#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "State/Library.h"

#include <functional>
#include <memory>

namespace tessik::testing {

class SettledSaveTimer final : public DebounceTimer {
public:
    // `library` names the library the timer belongs to once it exists.
    SettledSaveTimer(ManualClock& clock, std::function<Library*()> library)
        : inner(clock), library(std::move(library)) {}

    void start(int milliseconds, std::function<void()> action) override {
        inner.start(milliseconds, [this, action = std::move(action)] {
            action();
            if (Library* owner = library()) owner->waitForWritesForTesting();
        });
    }
    void cancel() override { inner.cancel(); }
    bool isPending() const override { return inner.isPending(); }
    int fireCount() const { return inner.fireCountForTesting(); }

private:
    ManualDebounceTimer inner;
    std::function<Library*()> library;
};

// A library's services with a manual clock and a settled save timer.
inline Library::Services settledServices(ManualClock& clock, const std::unique_ptr<Library>& library,
                                         SettledSaveTimer** timer = nullptr) {
    Library::Services services;
    services.clock = &clock;
    auto made = std::make_unique<SettledSaveTimer>(clock, [&library] { return library.get(); });
    if (timer) *timer = made.get();
    services.flushTimer = std::move(made);
    return services;
}

} // namespace tessik::testing
