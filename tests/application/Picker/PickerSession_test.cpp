/*
 * Runs a PickerSession from start to end against doubles for screen capture, desktop, hot keys and
 * stored preferences, while the overlays are real Qt windows on the real screens. A fixture wires
 * the doubles in and records the session's callbacks in picks, events, ends and unavailable, which
 * the tests then read. Input goes in through handleKey, through Qt events given to handle, or by
 * changing the fake desktop. Much of the outcome arrives later through the event loop, so tests
 * act first and then wait with waitUntil. The set of excluded window ids is shared by the whole
 * process, so the fixture clears it before and after a test.
 */
#include "Foundation/Clock.h"
#include "Foundation/ManualClock.h"
#include "Picker/LoupeView.h"
#include "Picker/OverlayContentView.h"
#include "Picker/OverlayWindow.h"
#include "Picker/PickerSession.h"
#include "Platform/ColorBridging.h"
#include "Platform/FakePickDesktop.h"
#include "Platform/HotKeyBackendDouble.h"
#include "Platform/PickDesktop.h"
#include "Platform/ScreenCaptureDouble.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Settings/AppSettings.h"
#include "Settings/HotKeyCenter.h"
#include "TwoMonitors.h"
#include "support/WaitUntil.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QScreen>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace tessik;
using tessik::testing::waitUntil;

namespace {

constexpr std::uint64_t shift = KeyCombo::shift;
constexpr std::uint64_t option = KeyCombo::option;
constexpr std::uint64_t command = KeyCombo::command;

class PickerSessionTest : public ::testing::Test {
protected:
    // Every screen Qt knows gets a plain red fake display of the same geometry and scale. That is
    // why the tests expect sRGB(1, 0, 0), or "#FF0000", wherever a colour is read.
    void SetUp() override {
        ScreenSampler::excludedWindowIDs().clear();
        for (QScreen* screen : QGuiApplication::screens())
            capture.displays.push_back(ScreenCaptureDouble::display(
                screenID(screen), screen->geometry(), screen->devicePixelRatio(), QColor(255, 0, 0)));
        capture.nativeSpace = CaptureColorSpace::sRGB;
        capture.knowsExcludedWindows = true;
        auto backend = std::make_unique<HotKeyBackendDouble>();
        // The raw pointer is taken before the move gives the backend to HotKeyCenter. It stays
        // usable for as long as hotKeys lives, and tests use it to press keys and to look at what
        // is grabbed.
        hotKeyBackend = backend.get();
        hotKeyBackend->taken.insert(KeyCombo{49, 0}); // another program holds Space
        hotKeys = std::make_unique<HotKeyCenter>(std::move(backend));
        // The cursor starts in the middle of a real screen, so that the first sample taken by
        // start() falls inside one of the fake displays.
        desktop.cursor = QGuiApplication::primaryScreen()->geometry().center();
        session = makeSession();
    }
    void TearDown() override {
        // The session goes first, while the doubles it points to are still alive. Clearing the ids
        // afterwards also removes those a test put in by hand, such as 999.
        session.reset();
        ScreenSampler::excludedWindowIDs().clear();
    }

    // The environment holds plain pointers to fixture members, so a session made here must not
    // outlive the fixture. The callbacks capture this for the same reason.
    std::unique_ptr<PickerSession> makeSession() {
        auto made = std::make_unique<PickerSession>(
            PickerSession::Environment{&capture, &desktop, hotKeys.get(), &clock, false});
        made->settings = &settings;
        made->onPick = [this](const PickerSession::Result& result) {
            picks.push_back(result);
            // Records whether the session still counted as active when the pick arrived, which
            // lets a test check that onPick runs before the end. The null check matters because
            // unique_ptr::reset clears the pointer before it destroys the object.
            events.push_back(session && session->isActiveForTesting() ? "pick(active)" : "pick");
        };
        made->onEnd = [this] {
            ++ends;
            // Notes how many overlays are left at the moment of the call, so "end overlays=0"
            // proves that they were dropped before onEnd ran.
            events.push_back(QStringLiteral("end overlays=%1").arg(session ? session->overlays().size() : 0));
        };
        made->onCaptureUnavailable = [this] { ++unavailable; };
        made->formatter = [](const ColorValue& c) {
            return PickerSession::Readout{"#" + c.hex().toUpper(), "secondary", "", true};
        };
        return made;
    }

    // Presses a key that the session is expected to take. Tests for keys it must refuse call
    // handleKey themselves and expect false.
    void key(std::uint16_t code, std::uint64_t modifiers = 0) {
        EXPECT_TRUE(session->handleKey(code, modifiers));
    }

    // Members are built in this order and destroyed in reverse. The storage has to come before the
    // defaults and these before the settings, and the session comes after all the objects it
    // points to, so it is destroyed before them.
    std::shared_ptr<MemoryDefaultsStorage> storage = std::make_shared<MemoryDefaultsStorage>();
    UserDefaults defaults{storage, QStringLiteral("app.tessik")};
    AppSettings settings{defaults};
    ScreenCaptureDouble capture;
    FakePickDesktop desktop;
    ManualClock clock;
    // Not owned: hotKeys owns the backend.
    HotKeyBackendDouble* hotKeyBackend = nullptr;
    std::unique_ptr<HotKeyCenter> hotKeys;
    std::unique_ptr<PickerSession> session;
    std::vector<PickerSession::Result> picks;
    QStringList events;
    int ends = 0;
    int unavailable = 0;
};

// When the list of screens cannot be read, start() must leave nothing behind: no overlays, no
// excluded ids and no onEnd, just one call to onCaptureUnavailable.
TEST_F(PickerSessionTest, ACaptureFailureCallsOnlyCaptureUnavailable) {
    capture.contentError = "no screen here";
    ::testing::internal::CaptureStderr();
    session->start();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("screen capture content failed: no screen here"), std::string::npos) << log;
    EXPECT_EQ(unavailable, 1);
    EXPECT_EQ(ends, 0);
    EXPECT_FALSE(session->isActiveForTesting());
    EXPECT_TRUE(session->overlays().empty());
    EXPECT_TRUE(ScreenSampler::excludedWindowIDs().isEmpty());
    // The next id is still 1, so no hot key was even tried before the capture failed.
    EXPECT_EQ(hotKeys->nextIDForTesting(), 1u);
    // Ending a session that never became active must not report an end.
    session->end();
    EXPECT_EQ(ends, 0);
}

TEST_F(PickerSessionTest, StartCoversEveryScreenAndEndLetsGoOfEverything) {
    // An id that belongs to somebody else. The session has to add its overlays' ids beside it and
    // later take out just its own, so 999 must be what remains after end().
    ScreenSampler::excludedWindowIDs().insert(999); // the heads-up panel's
    session->start();
    ASSERT_TRUE(session->isActiveForTesting());
    const std::vector<OverlayWindow*> overlays = session->overlays();
    ASSERT_EQ(overlays.size(), size_t(QGuiApplication::screens().size()));
    for (OverlayWindow* overlay : overlays) {
        EXPECT_TRUE(overlay->isVisible());
        EXPECT_TRUE(ScreenSampler::excludedWindowIDs().contains(overlay->windowNumber()));
        EXPECT_EQ(overlay->contentView()->cursor().shape(), Qt::BlankCursor);
    }
    // 26 ids used up, one refused.
    EXPECT_EQ(hotKeys->nextIDForTesting(), 27u);
    // SetUp marked Space as held by another program, so its registration fails but still uses up
    // an id: 26 tries move the next id from 1 to 27 and leave 25 keys. One refused key does not
    // stop the session.
    EXPECT_EQ(session->sessionHotKeysForTesting().size(), 25u);
    // There is no wait before this check, so start() itself has to take the first sample and fill
    // in the readout.
    ASSERT_TRUE(session->currentColorForTesting());
    EXPECT_EQ(*session->currentColorForTesting(), ColorValue::sRGB(1, 0, 0));
    EXPECT_EQ(session->loupeForTesting()->readout, "#FF0000");

    session->start(); // a second start does nothing
    EXPECT_EQ(session->overlays().size(), overlays.size());

    session->end();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(events.back(), "end overlays=0");
    EXPECT_EQ(ScreenSampler::excludedWindowIDs(), QSet<quint32>{999});
    EXPECT_TRUE(hotKeyBackend->grabbed.isEmpty());
    EXPECT_TRUE(session->sessionHotKeysForTesting().empty());
    // The loupe outlives the overlays. It must have been taken out of its overlay by now, since a
    // Qt parent deletes its children along with itself.
    EXPECT_EQ(session->loupeForTesting()->parentWidget(), nullptr);
    // A second end() is harmless and must not call onEnd again.
    session->end();
    EXPECT_EQ(ends, 1);
}

TEST_F(PickerSessionTest, DestroyingARunningSessionLetsGoWithoutCallingBack) {
    session->start();
    // QPointer turns null when its window is deleted. The check further down can therefore accept
    // both an overlay that is already gone and one that is merely hidden and waits for deletion.
    QList<QPointer<OverlayWindow>> overlays;
    for (OverlayWindow* o : session->overlays())
        overlays.append(o);
    session.reset();
    EXPECT_TRUE(hotKeyBackend->grabbed.isEmpty());
    EXPECT_TRUE(ScreenSampler::excludedWindowIDs().isEmpty());
    for (const auto& o : overlays)
        EXPECT_TRUE(!o || !o->isVisible());
    // Destruction lets go of keys and windows but stays silent, unlike end(), because whoever
    // destroys the session may be halfway through its own teardown.
    EXPECT_EQ(ends, 0);
}

// Return (36), Enter (76) and C (8) all pick. Shift, or command with C, keeps the session open,
// while option asks for a token and ends it.
TEST_F(PickerSessionTest, PickKeysDeliverAndEndOrKeepPicking) {
    session->start();
    struct Case {
        std::uint16_t code;
        std::uint64_t modifiers;
        bool keep, token;
    } cases[] = {{36, shift, true, false},
                 {76, shift, true, false},
                 {8, command, true, false},
                 {36, option, false, true}};
    // The case that ends the session has to stay last, as the earlier ones need it still running.
    for (const Case& c : cases) {
        const size_t before = picks.size();
        key(c.code, c.modifiers);
        // The pick may be delivered after handleKey has returned, so the test waits for the list
        // to grow before it reads the last entry.
        ASSERT_TRUE(waitUntil([&] { return picks.size() > before; })) << c.code;
        EXPECT_EQ(picks.back().keepPicking, c.keep);
        EXPECT_EQ(picks.back().wantsToken, c.token);
        EXPECT_EQ(picks.back().color, ColorValue::sRGB(1, 0, 0));
    }
    // Four picks but three colours: the loupe collects those that keep picking, not the one that
    // ends the session.
    EXPECT_EQ(session->loupeForTesting()->pickedColors.size(), 3);
    // The last pick ended the session after onPick ran, overlays gone before onEnd.
    EXPECT_EQ(events, QStringList({"pick(active)", "pick(active)", "pick(active)", "pick(active)",
                                   "end overlays=0"}));
    EXPECT_FALSE(session->handleKey(8, 0)); // C without Ctrl
}

TEST_F(PickerSessionTest, APickWithoutAColourIsIgnored) {
    // Unlike contentError, this lets the session start and makes the reading of pixels fail, so it
    // runs without a current colour.
    capture.captureError = "grab failed";
    ::testing::internal::CaptureStderr();
    session->start();
    key(36);
    // There is no event to wait for when nothing should happen. Two rounds of the event loop give
    // a wrongly queued pick the chance to show up.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(picks.empty());
    EXPECT_TRUE(session->isActiveForTesting());
    EXPECT_NE(log.find("capture failed: grab failed"), std::string::npos);
    EXPECT_EQ(log.find("pick via"), std::string::npos);
}

TEST_F(PickerSessionTest, LoupeKeysChangeTheLoupeAndThePreferences) {
    session->start();
    LoupeView* loupe = session->loupeForTesting();
    const bool grid = loupe->showGrid;
    // Key 5 is G. The loupe and the stored preference must change together, so both are checked
    // after the press.
    key(5);
    EXPECT_EQ(loupe->showGrid, !grid);
    EXPECT_EQ(settings.showLoupeGrid(), !grid);
    key(5, command); // modifiers play no part
    EXPECT_EQ(loupe->showGrid, grid);
    // The top-row keys 3, 5, 7 and 1 set the aperture of the same number. 1 comes last, so it has
    // to bring the aperture down from 7.
    for (auto [code, aperture] : {std::pair{20, 3}, {23, 5}, {26, 7}, {18, 1}}) {
        key(std::uint16_t(code));
        EXPECT_EQ(loupe->aperture, aperture);
        EXPECT_EQ(settings.aperture(), aperture);
    }
    // The zoom is set on the view alone here. 16 is the largest level, so zooming in (24) must
    // leave it there, and one step out (27) goes to 12.
    loupe->zoom = 16;
    key(24);
    EXPECT_EQ(loupe->zoom, 16);
    EXPECT_EQ(settings.loupeZoom(), 16);
    key(27);
    EXPECT_EQ(loupe->zoom, 12);
    // 5 counts as 6, and one level below 6 is 4.
    loupe->zoom = 5; // not a level: counts as the next larger one
    key(78);
    EXPECT_EQ(loupe->zoom, 4);
    // 2 is the smallest level, so a further step out stays there.
    loupe->zoom = 2;
    key(27);
    EXPECT_EQ(settings.loupeZoom(), 2);
    // A key without a command returns false, which tells the caller that the session did not use
    // it.
    EXPECT_FALSE(session->handleKey(0, 0));
}

TEST_F(PickerSessionTest, FrozenKeepsItsColourWhileTheLoupeFollows) {
    session->start();
    key(49);
    // From here on the colour must stay the red read before the freeze, even though the screens
    // change below.
    EXPECT_TRUE(session->loupeForTesting()->isFrozen);
    // The screen turns blue under the frozen loupe.
    for (CaptureDisplay& d : capture.displays)
        d = ScreenCaptureDouble::display(d.id, d.frame, d.scale, Qt::blue);
    // A false result means no error. The refresh makes the sampler take in the blue displays, so a
    // session that went on sampling would now read blue.
    ASSERT_FALSE(session->samplerForTesting().refreshContent());
    const QPoint before = session->loupeForTesting()->pos();
    desktop.cursor += QPointF(40, 30);
    // A moved loupe proves that the session has run again since the cursor moved. Without this
    // wait the colour check could pass before anything had been sampled.
    ASSERT_TRUE(waitUntil([&] { return session->loupeForTesting()->pos() != before; }));
    EXPECT_EQ(*session->currentColorForTesting(), ColorValue::sRGB(1, 0, 0));
    key(36);
    ASSERT_TRUE(waitUntil([&] { return !picks.empty(); }));
    EXPECT_EQ(picks[0].color, ColorValue::sRGB(1, 0, 0));
}

TEST_F(PickerSessionTest, AStillCursorAsksForExactCaptures) {
    // Plain captures use the screen's own colour space. It has to differ from sRGB here, or the
    // exact captures could not be told apart by their space.
    capture.nativeSpace = CaptureColorSpace::displayP3; // a wide-gamut screen
    session->start();
    const auto exactCaptures = [&] {
        return std::count_if(
            capture.captures.begin(), capture.captures.end(),
            [](const ScreenCaptureDouble::Call& c) { return c.space == CaptureColorSpace::sRGB; });
    };
    EXPECT_EQ(exactCaptures(), 0); // the first tick has nothing to compare with
    // The cursor does not move during this wait, so later ticks find it where it was and ask for
    // sRGB.
    ASSERT_TRUE(waitUntil([&] { return exactCaptures() >= 2; }));
    // Moving on every tick: plain captures only.
    const long before = exactCaptures();
    const size_t calls = capture.captures.size();
    for (int i = 0; i < 5; ++i) {
        desktop.cursor += QPointF(1, 0);
        const size_t now = capture.captures.size();
        // Waiting for a new capture before the next move keeps the cursor moving on each round.
        // Several moves within one tick would leave later ticks with a still cursor.
        ASSERT_TRUE(waitUntil([&] { return capture.captures.size() > now; }));
    }
    EXPECT_LE(exactCaptures() - before, 1); // at most the tick already under way
    EXPECT_GT(capture.captures.size(), calls);
    // The picked colour is byte-exact from the sRGB capture.
    key(36);
    ASSERT_TRUE(waitUntil([&] { return !picks.empty(); }));
    EXPECT_EQ(picks[0].color, ColorValue::sRGB(1, 0, 0));
}

TEST_F(PickerSessionTest, ArrowsNudgeByDevicePixels) {
    // At scale 2 a plain arrow moves one device pixel, 0.5 points, and with shift ten device
    // pixels, 5 points. Right 0.5 and left 5 give x = -4.5; up 5 and down 0.5 give y = -4.5.
    desktop.scale = 2;
    session->start();
    const QPointF start = desktop.cursor;
    key(124);
    EXPECT_EQ(desktop.cursor, start + QPointF(0.5, 0));
    key(126, shift); // up: y shrinks on screen
    EXPECT_EQ(desktop.cursor, start + QPointF(0.5, -5));
    key(123, shift);
    key(125);
    EXPECT_EQ(desktop.cursor, start + QPointF(-4.5, -4.5));
}

TEST_F(PickerSessionTest, WheelZoomsResizesOrPassesScrollingThrough) {
    session->start();
    LoupeView* loupe = session->loupeForTesting();
    OverlayWindow* first = session->overlays().front();
    // Sends a wheel step to the first overlay. Pixels stand for a touchpad's fine movement, and an
    // angle of 120 is one notch of an ordinary wheel.
    const auto wheel = [&](QPoint pixels, QPoint angle, Qt::KeyboardModifiers mods) {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), pixels, angle, Qt::NoButton, mods,
                          Qt::NoScrollPhase, false);
        return session->handle(&event, first->contentView());
    };
    loupe->zoom = 8;
    // The step is too small to change the zoom but is still taken, so it does not reach the plain
    // scrolling further down.
    EXPECT_TRUE(wheel({}, {0, 24}, Qt::AltModifier)); // 0.2 of a notch: nothing
    EXPECT_EQ(loupe->zoom, 8);
    // 36 of 120 is 0.3 of a notch, enough for one level: 8 to 12. The full notch that follows also
    // moves a single level, back to 8.
    EXPECT_TRUE(wheel({}, {0, 36}, Qt::AltModifier));
    EXPECT_EQ(loupe->zoom, 12);
    EXPECT_TRUE(wheel({}, {0, -120}, Qt::AltModifier | Qt::ControlModifier)); // Alt wins
    EXPECT_EQ(loupe->zoom, 8);
    EXPECT_TRUE(wheel({}, {-36, 0}, Qt::AltModifier)); // X11 turns an Alt-wheel sideways
    EXPECT_EQ(loupe->zoom, 6);
    const double scale = loupe->scale;
    // When both are given, the pixels count: 5 pixels add 0.05. The angle of 15 would have added
    // just 0.01.
    EXPECT_TRUE(wheel({0, 5}, {0, 15}, Qt::ControlModifier)); // touchpad: pixels
    EXPECT_NEAR(loupe->scale, scale + 0.05, 1e-12);
    EXPECT_TRUE(wheel({}, {0, 120}, Qt::ControlModifier)); // a wheel notch: 8 hundredths
    EXPECT_NEAR(loupe->scale, scale + 0.13, 1e-12);
    EXPECT_EQ(loupe->width(), int(std::lround(180 * loupe->scale + 64)));
    // The argument is in hundredths: 0.333 adds 0.00333 to the 0.13 so far. The loupe keeps the
    // full value, while the preference is rounded to two decimals, so small steps are not lost
    // during a gesture.
    session->changeSize(0.333);
    EXPECT_NEAR(loupe->scale, scale + 0.13333, 1e-12);
    EXPECT_EQ(settings.loupeScale(), std::round((scale + 0.13333) * 100) / 100);
    session->changeSize(1000);
    EXPECT_EQ(loupe->scale, 2.6);

    // A plain scroll: the overlays step aside, then come back over a fresh snapshot.
    const int refreshes = capture.contentCalls;
    EXPECT_TRUE(wheel({}, {0, 120}, Qt::NoModifier));
    EXPECT_TRUE(session->isScrollingThroughForTesting());
    EXPECT_FALSE(first->isVisible());
    ASSERT_TRUE(waitUntil([&] { return !session->isScrollingThroughForTesting(); }, 2000));
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->ignoresMouseEventsForTesting());
    EXPECT_GT(capture.contentCalls, refreshes);
}

// While scrolling passes through, the display reports every wheel step; the
// ones with Ctrl or Alt are taken from the windows below for the loupe.
TEST_F(PickerSessionTest, DuringThePassThroughCtrlAndAltStepsActOnTheLoupe) {
    session->start();
    LoupeView* loupe = session->loupeForTesting();
    const auto plainScroll = [&] {
        QWheelEvent event(QPointF(10, 10), QPointF(10, 10), {}, {0, -120}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        return session->handle(&event, session->overlays().front()->contentView());
    };
    // The two callbacks are set while the wheel is being watched and empty otherwise, so their
    // presence shows whether the session is listening.
    EXPECT_FALSE(desktop.scrollPassed);
    EXPECT_TRUE(plainScroll());
    ASSERT_TRUE(session->isScrollingThroughForTesting());
    ASSERT_TRUE(desktop.scrollPassed && desktop.scrollTaken)
        << "the wheel is not watched during the pass-through";
    // A plain step passed on to the windows below keeps the pass-through going.
    desktop.passScroll();
    EXPECT_TRUE(session->isScrollingThroughForTesting());

    const double scale = loupe->scale;
    // One step with Ctrl ends the pass-through at once and resizes by 0.08, the same as a wheel
    // notch over the overlay.
    desktop.takeScroll({QPoint(0, 1), Qt::ControlModifier});
    EXPECT_FALSE(session->isScrollingThroughForTesting());
    EXPECT_FALSE(desktop.scrollPassed) << "still watching after the pass-through ended";
    EXPECT_NEAR(loupe->scale, scale + 0.08, 1e-12);
    EXPECT_EQ(settings.loupeScale(), std::round((scale + 0.08) * 100) / 100);

    loupe->zoom = 6;
    // The Ctrl step ended the first pass-through, so a new one has to be started for the Alt step,
    // which takes the zoom from 6 to 4.
    EXPECT_TRUE(plainScroll());
    desktop.takeScroll({QPoint(0, -1), Qt::AltModifier});
    EXPECT_FALSE(session->isScrollingThroughForTesting());
    EXPECT_EQ(loupe->zoom, 4);
    EXPECT_EQ(settings.loupeZoom(), 4);

    // The pass-through ends with the session too.
    EXPECT_TRUE(plainScroll());
    // Ended in the middle of a pass-through, the session must also stop watching the wheel, or the
    // desktop would keep calling into it.
    session->end();
    EXPECT_FALSE(desktop.scrollPassed);
}

// Sends Qt events as an overlay would: G works as a command, Q is refused, a left click picks and
// a right click ends without picking.
TEST_F(PickerSessionTest, EventsFromTheOverlays) {
    session->start();
    QWidget* content = session->overlays().front()->contentView();
    QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier);
    const bool grid = session->loupeForTesting()->showGrid;
    EXPECT_TRUE(session->handle(&g, content));
    EXPECT_NE(session->loupeForTesting()->showGrid, grid);
    QKeyEvent other(QEvent::KeyPress, Qt::Key_Q, Qt::NoModifier);
    EXPECT_FALSE(session->handle(&other, content));
    // Shift makes this click keep picking, so the session is still open for the right click below.
    QMouseEvent click(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::ShiftModifier);
    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(session->handle(&click, content));
    ASSERT_TRUE(waitUntil([&] { return !picks.empty(); }));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(
                  "pick via mouseDown OverlayWindow pinned=false keep=true token=false"),
              std::string::npos);
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    EXPECT_TRUE(session->handle(&right, content));
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(picks.size() == 1);
}

TEST_F(PickerSessionTest, SessionHotKeysRunTheKeyCommands) {
    session->start();
    // Escape is the first session key.
    const std::uint32_t escape = session->sessionHotKeysForTesting().front();
    hotKeyBackend->press(escape);
    // The end may come after press() has returned, hence the wait. By then the keys must have been
    // released as well.
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }));
    EXPECT_TRUE(hotKeyBackend->grabbed.isEmpty());
}

// While the system's screenshot interface is up, the loupe stays visible but steps out of the way:
// its hot keys are released, its overlays let the mouse through and Escape is not taken. Closing
// that interface ends the session.
TEST_F(PickerSessionTest, TheScreenshotInterfacePinsAndItsEndEnds) {
    session->start();
    ::testing::internal::CaptureStderr();
    desktop.screenshotUI = true;
    // Nothing tells the session about the change; it has to notice the new value of screenshotUI
    // on its own.
    ASSERT_TRUE(waitUntil([&] { return session->isPinnedForTesting(); }, 1000));
    EXPECT_TRUE(session->sessionHotKeysForTesting().empty());
    for (OverlayWindow* overlay : session->overlays())
        EXPECT_TRUE(overlay->ignoresMouseEventsForTesting());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    EXPECT_FALSE(session->handle(&esc, session->overlays().front())); // passed on while pinned
    desktop.screenshotUI = false;
    ASSERT_TRUE(waitUntil([&] { return ends == 1; }, 1000));
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("screenshot UI up, loupe pinned"), std::string::npos);
    EXPECT_NE(log.find("screenshot UI gone, ending picker"), std::string::npos);
}

TEST_F(PickerSessionTest, UnusableStoredZoomAndApertureAreMended) {
    settings.setLoupeZoom(0);
    settings.setAperture(-2);
    session->start();
    EXPECT_EQ(session->loupeForTesting()->zoom, 2);
    EXPECT_EQ(session->loupeForTesting()->aperture, 1);
    // A radius of 46 makes the square 2 × 46 + 1 = 93 pixels wide, or as wide as the screen if
    // that is narrower.
    ASSERT_TRUE(session->regionForTesting());
    // Zoom 2: radius ceil(180 / 2 / 2) + 1 = 46 device pixels.
    EXPECT_EQ(capture.captures.back().source.width(),
              std::min(93, int(QGuiApplication::primaryScreen()->geometry().width())));
    EXPECT_TRUE(session->currentColorForTesting());
}

// Hand-edited preferences: an aperture of 10^5 would read ten billion pixels
// a second with the keyboard and pointer held, a scale of 20 would build
// bitmaps of hundreds of megabytes.
TEST_F(PickerSessionTest, StoredApertureAndScaleAreReadAsTheNearestOffered) {
    struct Case {
        qint64 stored;
        int aperture;
    };
    // The offered apertures are 1, 3, 5 and 7, and a value halfway between two goes to the
    // smaller: 4 gives 3. The largest qint64 guards against narrowing too early, as cut to 32 bits
    // it would be -1 and come out as 1.
    for (const Case& c :
         {Case{-2, 1}, Case{0, 1}, Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 3}, Case{6, 5}, Case{7, 7},
          Case{8, 7}, Case{100000, 7}, Case{std::numeric_limits<qint64>::max(), 7}})
        EXPECT_EQ(PickerSession::offeredAperture(c.stored), c.aperture) << c.stored;
    // Finite values are held between 0.6 and 2.6. NaN and infinity fall back to 1.0 instead of a
    // limit; NaN compares false with both, so it needs its own check.
    for (const auto& [stored, scale] : std::vector<std::pair<double, double>>{
             {0.1, 0.6}, {1.3, 1.3}, {20, 2.6}, {1e7, 2.6}, {std::nan(""), 1.0}, {-INFINITY, 1.0}})
        EXPECT_EQ(PickerSession::boundedScale(stored), scale) << stored;

    // The same values by way of a real start: the loupe becomes 180 × 2.6 + 64 = 532 wide.
    settings.setAperture(100000);
    settings.setLoupeScale(1e7);
    session->start();
    EXPECT_EQ(session->loupeForTesting()->aperture, 7);
    EXPECT_EQ(session->loupeForTesting()->scale, 2.6);
    EXPECT_EQ(session->loupeForTesting()->width(), int(std::lround(180 * 2.6 + 64)));
    EXPECT_TRUE(session->currentColorForTesting());
}

TEST_F(PickerSessionTest, MagnifyStopsAtTheLargestScaleAndWritesNothingThere) {
    session->start();
    OverlayWindow* first = session->overlays().front();
    const auto magnify = [&](double value) {
        QNativeGestureEvent event(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                                  QPointF(10, 10), QPointF(10, 10), QPointF(10, 10), value, QPointF());
        return session->handle(&event, first->contentView());
    };
    // The gesture multiplies the scale by 1 + value: 1.0 × 1.5 = 1.5, and then 1.5 × 3 = 4.5 is
    // cut to 2.6.
    EXPECT_TRUE(magnify(0.5));
    EXPECT_DOUBLE_EQ(session->loupeForTesting()->scale, 1.5);
    EXPECT_EQ(settings.loupeScale(), 1.5);
    EXPECT_TRUE(magnify(2));
    EXPECT_EQ(session->loupeForTesting()->scale, 2.6);
    EXPECT_EQ(settings.loupeScale(), 2.6);
    settings.setLoupeScale(2.0); // a stand-in for "written": any write would put 2.6 back
    EXPECT_TRUE(magnify(0.3));
    EXPECT_EQ(session->loupeForTesting()->scale, 2.6);
    EXPECT_EQ(settings.loupeScale(), 2.0);
    // 2.6 × 0.1 = 0.26 is raised to the lower limit. Adding the value instead would give 1.7.
    EXPECT_TRUE(magnify(-0.9));
    EXPECT_EQ(session->loupeForTesting()->scale, 0.6);
}

// Keys count by their place on the keyboard: on a French layout the key
// marked "3" gives '"' without Shift and still sets the aperture.
TEST_F(PickerSessionTest, SessionKeysAreReadByTheirPlace) {
    struct Case {
        int qtKey;
        Qt::KeyboardModifiers modifiers;
        std::uint32_t scanCode;
        // The number handleKey expects, or nothing if the key has no place among the session's
        // keys.
        std::optional<std::uint16_t> code;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier, keypad = Qt::KeypadModifier;
    // The scan codes are X11 key codes, where 10 is the first digit key whatever is printed on it.
    // With a scan code of 0 the Qt key decides, and the keypad modifier alone tells the two plus
    // keys apart: 24 or 69.
    for (const Case& c : {
             Case{Qt::Key_Ampersand, none, 10, 18}, // French, the "1" key
             Case{Qt::Key_QuoteDbl, none, 12, 20},  // French, the "3" key
             Case{Qt::Key_ParenLeft, none, 14, 23}, // French, the "5" key
             Case{Qt::Key_Egrave, none, 16, 26},    // French, the "7" key
             Case{Qt::Key_Equal, none, 21, 24},
             Case{Qt::Key_ParenRight, none, 20, 27}, // French, the "-" key
             Case{Qt::Key_Plus, keypad, 86, 69},
             Case{Qt::Key_Minus, keypad, 82, 78},
             Case{Qt::Key_Enter, keypad, 104, 76},
             Case{Qt::Key_Return, none, 36, 36},
             Case{Qt::Key_C, Qt::ControlModifier, 54, 8},
             Case{Qt::Key_Escape, none, 9, 53},
             Case{Qt::Key_Left, none, 113, 123},
             Case{Qt::Key_1, none, 87, 83}, // keypad 1 with Num Lock: not the "1" key
             Case{Qt::Key_F1, none, 67, std::nullopt},
             // Synthesised events carry no scan code: read by character.
             Case{Qt::Key_3, none, 0, 20},
             Case{Qt::Key_Plus, none, 0, 24},
             Case{Qt::Key_Plus, keypad, 0, 69},
             Case{Qt::Key_Underscore, none, 0, 27},
         })
        EXPECT_EQ(PickerSession::sessionKeyCode(c.qtKey, c.modifiers, c.scanCode), c.code)
            << "key " << c.qtKey << " scan code " << c.scanCode;
}

TEST_F(PickerSessionTest, TheLoupeMovesAcrossMonitors) {
    tessik::testing::TwoMonitors monitors;
    if (!monitors.active) GTEST_SKIP() << "needs two monitors";
    // SetUp built the displays for the screens of that moment. They are rebuilt now that the split
    // has changed the list, with ids and geometry that match the new monitors.
    capture.displays.clear();
    for (QScreen* screen : QGuiApplication::screens())
        capture.displays.push_back(ScreenCaptureDouble::display(screenID(screen), screen->geometry(),
                                                                screen->devicePixelRatio(), Qt::green));
    QScreen* right = tessik::testing::TwoMonitors::screen("tessik-right");
    desktop.cursor = QGuiApplication::primaryScreen()->geometry().center();
    session->start();
    ASSERT_EQ(session->overlays().size(), 2u);
    // The fractions check that the loupe snaps to the middle of the pixel under the cursor: an
    // offset ending in .25 or .75 becomes one ending in .5.
    desktop.cursor = right->geometry().center() + QPointF(0.25, 0.75);
    ASSERT_TRUE(waitUntil([&] {
        QWidget* parent = session->loupeForTesting()->parentWidget();
        return parent && parent->window() &&
               static_cast<OverlayWindow*>(parent->window())->targetScreen() == right;
    }));
    LoupeView* loupe = session->loupeForTesting();
    // Half the loupe's side, 122 at scale 1. Taking it from the pixel's middle gives the top left
    // corner.
    const double h = (180 * loupe->scale + 64) / 2;
    const QPointF local = desktop.cursor - QPointF(right->geometry().topLeft());
    EXPECT_EQ(loupe->pos(), QPoint(int(std::lround(std::floor(local.x()) + 0.5 - h)),
                                   int(std::lround(std::floor(local.y()) + 0.5 - h))));
    EXPECT_FALSE(loupe->readoutAtTop);
    // Within 90 × scale + 8 of the bottom the pill moves to the top.
    desktop.cursor =
        QPointF(right->geometry().center().x(), right->geometry().bottom() - 90 * loupe->scale - 4);
    // The cursor is 90 × scale + 4 above the bottom, 4 inside the limit, so the readout no longer
    // has room below it.
    ASSERT_TRUE(waitUntil([&] { return loupe->readoutAtTop; }));
    // The session has to end before monitors goes out of scope and takes the split away. TearDown
    // would come too late for that.
    session->end();
}

} // namespace
