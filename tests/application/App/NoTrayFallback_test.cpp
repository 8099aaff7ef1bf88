// The wait for a tray host after a later launch, on a manual clock.

#include "App/NoTrayFallback.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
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

TEST(NoTrayFallback, AppliesWhereThereIsADesktopToShowAWindowOn) {
    EXPECT_TRUE(NoTrayFallback::appliesTo(QStringLiteral("xcb")));
    EXPECT_TRUE(NoTrayFallback::appliesTo(QStringLiteral("wayland")));
    EXPECT_FALSE(NoTrayFallback::appliesTo(QStringLiteral("offscreen")));
    EXPECT_FALSE(NoTrayFallback::appliesTo(QStringLiteral("minimal")));
}

} // namespace
} // namespace tessik
