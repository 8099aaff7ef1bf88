// The wait for a tray host after a later launch, on a manual clock.

#include "App/NoTrayFallback.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "Platform/TrayHostDouble.h"

#include <gtest/gtest.h>
#include <memory>

namespace tessik {
namespace {

struct Wait {
    ManualClock clock;
    TrayHostDouble host;
    int opened = 0;
    NoTrayFallback fallback{host, std::make_unique<ManualDebounceTimer>(clock), [this] { ++opened; }};
};

TEST(NoTrayFallback, OpensTheWindowOnceWhenNoHostAppearsInTime) {
    Wait wait;
    wait.fallback.start();
    EXPECT_EQ(wait.host.watches, 1);
    EXPECT_TRUE(wait.fallback.isWaiting());
    wait.clock.advance(NoTrayFallback::waitMilliseconds - 1);
    EXPECT_EQ(wait.opened, 0);
    wait.clock.advance(1);
    EXPECT_EQ(wait.opened, 1);
    EXPECT_FALSE(wait.fallback.isWaiting());
    wait.clock.advance(60000);
    EXPECT_EQ(wait.opened, 1);
    // A host that comes later changes nothing.
    wait.host.start();
    EXPECT_EQ(wait.opened, 1);
}

TEST(NoTrayFallback, AHostThatAppearsEndsTheWait) {
    Wait wait;
    wait.fallback.start();
    wait.clock.advance(1000);
    wait.host.start();
    EXPECT_FALSE(wait.fallback.isWaiting());
    wait.clock.advance(60000);
    EXPECT_EQ(wait.opened, 0);
}

TEST(NoTrayFallback, AHostRunningAtTheStartMeansNoWait) {
    Wait wait;
    wait.host.running = true;
    wait.fallback.start();
    EXPECT_FALSE(wait.fallback.isWaiting());
    EXPECT_EQ(wait.host.watches, 0);
    wait.clock.advance(60000);
    EXPECT_EQ(wait.opened, 0);
}

TEST(NoTrayFallback, AHostFoundAtTheDeadlineCountsThoughItNeverAnnouncedItself) {
    Wait wait;
    wait.fallback.start();
    wait.host.running = true;
    wait.clock.advance(NoTrayFallback::waitMilliseconds);
    EXPECT_EQ(wait.opened, 0);
}

// The pick hot key pressed during the wait: the window would open over the
// pick (or after it, taking the focus the pick gave back), so it never opens,
// whether the pick still runs at the deadline or ended before it.
TEST(NoTrayFallback, APickBegunDuringTheWaitKeepsTheWindowClosed) {
    for (const int pickAt : {0, 1000, NoTrayFallback::waitMilliseconds - 1}) {
        Wait wait;
        wait.fallback.start();
        wait.clock.advance(pickAt);
        wait.fallback.pickBegan();
        wait.clock.advance(NoTrayFallback::waitMilliseconds);
        EXPECT_EQ(wait.opened, 0) << "pick at " << pickAt << " ms";
        EXPECT_FALSE(wait.fallback.isWaiting());
    }
}

TEST(NoTrayFallback, APickAfterTheWindowOpenedOrWithoutAWaitChangesNothing) {
    Wait late;
    late.fallback.start();
    late.clock.advance(NoTrayFallback::waitMilliseconds);
    late.fallback.pickBegan();
    EXPECT_EQ(late.opened, 1);

    // A host at the start: no wait, and a pick starts none.
    Wait hosted;
    hosted.host.running = true;
    hosted.fallback.start();
    hosted.fallback.pickBegan();
    hosted.host.running = false;
    hosted.clock.advance(60000);
    EXPECT_EQ(hosted.opened, 0);
}

TEST(NoTrayFallback, AppliesWhereThereIsADesktopToShowAWindowOn) {
    EXPECT_TRUE(NoTrayFallback::appliesTo(QStringLiteral("xcb")));
    EXPECT_TRUE(NoTrayFallback::appliesTo(QStringLiteral("wayland")));
    EXPECT_FALSE(NoTrayFallback::appliesTo(QStringLiteral("offscreen")));
    EXPECT_FALSE(NoTrayFallback::appliesTo(QStringLiteral("minimal")));
}

} // namespace
} // namespace tessik
