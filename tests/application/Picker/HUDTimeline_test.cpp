/*
 * Runs the HUD's show, stay and fade sequence on a clock moved by hand, so moments are checked to
 * the millisecond without waiting. The window double and both timers share that clock: advancing
 * it lets due timers fire, and the timeline's calls on the window are logged with the time passed.
 * One list of strings thus proves both order and timing.
 */
#include "Picker/HUDTimeline.h"

#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace tessik {
namespace {

// Records what the timeline does to the window, with the clock's time.
struct WindowDouble final : HUDTimeline::Window {
    // The start is taken at construction, so times in the log count from 0.
    explicit WindowDouble(ManualClock& clock) : clock(clock), start(clock.now()) {}
    void setAlpha(double alpha, int milliseconds) override {
        log << QString("%1 alpha %2/%3").arg(elapsed()).arg(alpha).arg(milliseconds);
    }
    void orderFront() override { log << QString("%1 front").arg(elapsed()); }
    void orderOut() override {
        log << QString("%1 out").arg(elapsed());
        ++outs;
    }
    quint32 windowNumber() override { return 42; }
    qint64 elapsed() const { return start.msecsTo(clock.now()); }

    ManualClock& clock;
    QDateTime start;
    QStringList log;
    int outs = 0;
};

struct HUDTimelineTest : ::testing::Test {
    // Members are built in the order written: the clock comes first because the timers and the
    // window take it, and the timeline last because it takes all of those.
    ManualClock clock;
    ManualDebounceTimer hideTimer{clock};
    ManualDebounceTimer fadeTimer{clock};
    WindowDouble window{clock};
    HUDTimeline timeline{window, hideTimer, fadeTimer, true};
    QList<std::pair<quint32, bool>> excluded;

    void SetUp() override {
        timeline.exclusion = [this](quint32 id, bool on) { excluded.append({id, on}); };
    }
};

TEST_F(HUDTimelineTest, FadesInStaysThenFadesOutAndHides) {
    timeline.show();
    clock.advance(2000);
    // Alpha drops to 0 before the window comes to the front, so it never flashes up opaque. The
    // hide is due at 1300 and the fade takes 250, hence out at 1550.
    EXPECT_EQ(window.log,
              QStringList({"0 alpha 0/0", "0 front", "0 alpha 1/150", "1300 alpha 0/250", "1550 out"}));
    EXPECT_EQ(timeline.phase(), HUDTimeline::Phase::hidden);
    EXPECT_EQ(excluded, (QList<std::pair<quint32, bool>>{{42, true}, {42, false}}));
}

TEST_F(HUDTimelineTest, SecondShowHalfASecondLaterMovesTheOneHide) {
    timeline.show();
    clock.advance(500);
    timeline.show();
    // The second show at 500 moves the hide to 1800; this step reaches 1799. The fade then ends at
    // 1800 + 250 = 2050.
    clock.advance(1299); // 1.3 s after the first show: still shown
    EXPECT_EQ(timeline.phase(), HUDTimeline::Phase::shown);
    clock.advance(1); // 1.3 s after the second
    EXPECT_EQ(timeline.phase(), HUDTimeline::Phase::fadingOut);
    clock.advance(1000);
    EXPECT_EQ(window.outs, 1);
    EXPECT_EQ(window.log.last(), "2050 out");
    EXPECT_EQ(excluded.last(), std::make_pair(42u, false));
}

TEST_F(HUDTimelineTest, ShowDuringTheFadeOutIsNotOrderedOutByIt) {
    timeline.show();
    clock.advance(1400); // fading out since 1300, ends at 1550
    timeline.show();
    EXPECT_EQ(window.log.mid(window.log.size() - 3),
              QStringList({"1400 alpha 0/0", "1400 front", "1400 alpha 1/150"}));
    clock.advance(200); // past the earlier fade's end
    EXPECT_EQ(window.outs, 0);
    EXPECT_EQ(timeline.phase(), HUDTimeline::Phase::shown);
    // The clock stands at 1600, so this reaches 2950, which is 1400 + 1300 + 250.
    clock.advance(1300 + 250 - 200);
    EXPECT_EQ(window.outs, 1);
    EXPECT_EQ(window.log.last(), "2950 out");
    EXPECT_EQ(excluded.last(), std::make_pair(42u, false));
}

TEST_F(HUDTimelineTest, WithoutACompositorShowsAndHidesAtOnce) {
    timeline.setAnimated(false);
    timeline.show();
    clock.advance(1299);
    EXPECT_EQ(window.outs, 0);
    clock.advance(1);
    // No fade entries at all, and the window goes out at 1300 itself instead of 250 later.
    EXPECT_EQ(window.log, QStringList({"0 alpha 1/0", "0 front", "1300 out"}));
}

} // namespace
} // namespace tessik
