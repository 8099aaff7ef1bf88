// The library window's main-thread time with long names: a sidebar of 1,000
// palettes and a palette page whose grid holds 300 swatches, all named with
// long Latin, Chinese and emoji (ZWJ sequences) names in turn, beside the
// same window with short names ("names:0"). Each iteration is one step of
// what a user does, measured from the step until the event loop has nothing
// left to do (the repaint included):
// - sidebarScroll: the sidebar scrolled by a wheel notch (three rows), down
//   to the end and back up, again and again;
// - narrowing / widening: the window 8 pixels narrower (wider) at a time,
//   between 1,200 and 880 pixels, pass after pass over the same widths, as a
//   user drags a window edge or a splitter back and forth;
// - pick: a colour added to the shown palette, as a pick into it adds one.
// The measure is the main thread's CPU time per step (the program's cost;
// on a loaded machine the wall time mostly tells how busy the machine is),
// wall time beside it. The first pass over the rows or widths is the cold
// one (each name met for the first time) and is reported apart ("cold_*");
// the timed iterations are the steady state that follows, over rows and
// widths already seen. Animations (the inspector's slide, which a width
// crossing its threshold starts) move on 16 ms a step, as at 60 frames a
// second, whatever the machine's speed, so each pass meets every width in
// the same state. Each reports the median and the worst step, and the
// worst frame: a step can put more than one frame on screen (the resize,
// then a slide or a relayout it started), and a frame's time is the main
// thread's since the frame before it went out, its painting included.
// Targets: long names' steady time within 2x the short names', and no
// steady frame ("frame_cpu_worst_ms") over 16 ms.
//
// Needs a display the window can be shown on, e.g.
//   xvfb-run -a -s "-screen 0 1280x800x24" build/bench/bench_app_long_names_scroll
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualDebounceTimer.h"
#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/MainWindowView.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindow/Swatches/SwatchGrid.h"
#include "support/BenchApplication.h"
#include "support/EventLoopStall.h"
#include "support/LongNames.h"
#include "support/StateRig.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QScrollBar>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <string>
#include <time.h>
#include <vector>

using namespace tessik;

namespace {

constexpr int palettes = 1000;
constexpr int gridSwatches = 300;

QApplication& application() {
    return bench::application("bench_app_long_names_scroll", bench::Platform::asTheEnvironmentSays);
}

// A long name, or a short one.
QString nameFor(int n, bool long_) {
    return long_ ? bench::longName(n) : QStringLiteral("Palette %1").arg(n);
}

// Drives every animation of the thread by hand: time moves only when told.
class SteppedAnimations final : public QAnimationDriver {
public:
    SteppedAnimations() { install(); }
    ~SteppedAnimations() override { uninstall(); }
    qint64 elapsed() const override { return m_now; }
    void moveOn(int milliseconds) {
        m_now += milliseconds;
        if (isRunning()) advance();
    }

private:
    qint64 m_now = 0;
};

constexpr int frameMilliseconds = 16;

struct Rig : bench::StateRig {
    SteppedAnimations animations;
    std::unique_ptr<MainWindowController> controller;
    QUuid gridPalette;

    explicit Rig(bool long_) {
        application();
        Library::Services services;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        library = std::make_unique<Library>(store, 100, std::move(services));
        const QDateTime at = QDateTime::currentDateTimeUtc();
        library->transaction(QStringLiteral("Setup"), [&] {
            for (int p = 0; p < palettes; ++p) {
                const int count = p == 0 ? gridSwatches : 4;
                QList<Swatch> swatches;
                for (int i = 0; i < count; ++i)
                    swatches.append(
                        Swatch(QUuid::createUuid(),
                               ColorValue::sRGB8((p * 37 + i * 11) % 256, (i * 13) % 256, (p + i) % 256),
                               nameFor(i, long_), {}, at));
                library->insert(Palette(QUuid::createUuid(), nameFor(p, long_), {}, swatches, {}, at, at),
                                QStringLiteral("Add"));
            }
        });
        library->flush();
        gridPalette = library->palettes().first().id;
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
        controller = std::make_unique<MainWindowController>(*state);
    }

    LibraryWindow* window() const { return controller->libraryWindowForTesting(); }

    bool show() {
        controller->show(MainWindowRoute::palette(gridPalette));
        window()->resize(1200, 800);
        const bool shown = bench::EventLoopStall::runUntil([this] {
            return window()->isVisible() && window()->windowHandle() &&
                   window()->windowHandle()->isExposed() && !window()->framePendingForTesting();
        });
        bench::EventLoopStall::turnFor(300);
        animations.moveOn(DetailColumn::slideMilliseconds + frameMilliseconds);
        bench::EventLoopStall::turnFor(50);
        return shown;
    }
};

// Delivers what a step left for later until nothing is left, row widgets
// let go of included: the program's event loop deletes them as it turns,
// where a benchmark turning it by hand must ask.
void settle() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Splits a step's main-thread time into frames. A frame ends when the
// window has been painted and its picture handed to the display server (an
// update request or an expose delivered to the window, which paint and flush
// before they return); it takes the time since the frame before it ended, or
// since the step began. What comes after a step's last frame joins that one.
class FrameClock final : public QObject {
public:
    explicit FrameClock(QWidget* window) : m_widget(window), m_window(window->windowHandle()) {
        m_widget->installEventFilter(this);
        m_window->installEventFilter(this);
    }
    void begin() {
        m_from = threadMilliseconds();
        m_frames.clear();
    }
    std::vector<double> end() {
        const double since = threadMilliseconds() - m_from;
        if (m_frames.empty())
            m_frames.push_back(since);
        else
            m_frames.back() += since;
        return m_frames;
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        const QEvent::Type type = event->type();
        const bool paints = object == m_widget ? type == QEvent::UpdateRequest
                                               : type == QEvent::UpdateRequest || type == QEvent::Expose ||
                                                     type == QEvent::Paint;
        if (m_inside || (object != m_widget && object != m_window) || !paints) return false;
        // Delivered here so its end is seen: the frame is out when event() returns.
        m_inside = true;
        object->event(event);
        m_inside = false;
        const double now = threadMilliseconds();
        m_frames.push_back(now - m_from);
        m_from = now;
        return true;
    }

private:
    QWidget* m_widget;
    QWindow* m_window;
    bool m_inside = false;
    double m_from = 0;
    std::vector<double> m_frames;
};

// The main thread's CPU time and the wall time of steps, and the CPU time of
// the frames they put out, in milliseconds.
struct StepTimes {
    std::vector<double> cpu, wall, frames;

    template <typename Step> void measure(FrameClock& frameClock, Step&& step) {
        QElapsedTimer clock;
        clock.start();
        const double cpuFrom = threadMilliseconds();
        frameClock.begin();
        step();
        const std::vector<double> stepFrames = frameClock.end();
        cpu.push_back(threadMilliseconds() - cpuFrom);
        wall.push_back(double(clock.nsecsElapsed()) / 1e6);
        frames.insert(frames.end(), stepFrames.begin(), stepFrames.end());
    }

    static double median(std::vector<double> values) {
        if (values.empty()) return 0;
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        return values[values.size() / 2];
    }
    static double worst(const std::vector<double>& values) {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
    void report(benchmark::State& state, const std::string& prefix) const {
        state.counters[prefix + "cpu_median_ms"] = median(cpu);
        state.counters[prefix + "cpu_worst_ms"] = worst(cpu);
        state.counters[prefix + "wall_median_ms"] = median(wall);
        state.counters[prefix + "wall_worst_ms"] = worst(wall);
        state.counters[prefix + "frame_cpu_worst_ms"] = worst(frames);
    }
};

// Runs `step` (given the step's number) for the `firstPass` cold steps, then
// once per iteration; each step's time is the step and what it left. The
// iteration time is the main thread's CPU time. `untimed`, when given, runs
// before each step and settles outside the time.
void timeSteps(benchmark::State& state, Rig& rig, int firstPass, const std::function<void(int)>& step,
               const std::function<void(int)>& untimed = {}) {
    if (!rig.show()) {
        state.SkipWithError("the library window did not show");
        return;
    }
    FrameClock frameClock(rig.window());
    int n = 0;
    StepTimes cold, steady;
    const auto prepare = [&](int k) {
        if (!untimed) return;
        untimed(k);
        settle();
    };
    for (; n < firstPass; ++n) {
        prepare(n);
        cold.measure(frameClock, [&] {
            step(n);
            rig.animations.moveOn(frameMilliseconds);
            settle();
        });
    }
    for (auto _ : state) {
        prepare(n);
        steady.measure(frameClock, [&] {
            step(n++);
            rig.animations.moveOn(frameMilliseconds);
            settle();
        });
        state.SetIterationTime(steady.cpu.back() / 1e3);
    }
    steady.report(state, "");
    cold.report(state, "cold_");
    state.SetLabel(state.range(0) ? "long names" : "short names");
}

void sidebarScroll(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    QScrollBar* bar = nullptr;
    // A wheel notch is three rows; the steps go down to the end and back.
    int notch = 0, steps = 1;
    const auto step = [&](int n) {
        if (!bar) {
            QListWidget* list = rig.window()->findChild<Sidebar*>()->listForTesting();
            bar = list->verticalScrollBar();
            notch = 3 * std::max(1, list->sizeHintForRow(list->count() / 2));
            steps = std::max(1, bar->maximum() / notch);
        }
        const int along = n % (2 * steps);
        bar->setValue((along < steps ? along : 2 * steps - along) * notch);
    };
    // The cold pass scrolls the whole list down and up once (rows are about 28 pixels).
    timeSteps(state, rig, 2 * (palettes * 28 / 84 + 1), step);
}

void resizeSteps(benchmark::State& state, int direction) {
    Rig rig(state.range(0) != 0);
    constexpr int widest = 1200, narrowest = 880, by = 8;
    constexpr int steps = (widest - narrowest) / by;
    // Every pass goes over the same widths; the jump back to a pass's first
    // width is not timed, nor the slide of the inspector it may start.
    const auto jumpBack = [&](int n) {
        if (n % steps != 0) return;
        rig.window()->resize(direction < 0 ? widest : narrowest, 800);
        settle();
        rig.animations.moveOn(DetailColumn::slideMilliseconds + frameMilliseconds);
    };
    const auto step = [&](int n) {
        const int along = n % steps;
        rig.window()->resize(direction < 0 ? widest - by * (along + 1) : narrowest + by * (along + 1), 800);
    };
    timeSteps(state, rig, steps, step, jumpBack);
}

void narrowing(benchmark::State& state) {
    resizeSteps(state, -1);
}
void widening(benchmark::State& state) {
    resizeSteps(state, 1);
}

void pick(benchmark::State& state) {
    Rig rig(state.range(0) != 0);
    const auto step = [&](int n) {
        rig.library->addSwatch(ColorValue::sRGB8(n % 256, 90, (n * 7) % 256), QString(), rig.gridPalette);
    };
    timeSteps(state, rig, 10, step);
}

} // namespace

BENCHMARK(sidebarScroll)
    ->ArgName("names")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(400)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(narrowing)->ArgName("names")->Arg(0)->Arg(1)->Iterations(80)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(widening)->ArgName("names")->Arg(0)->Arg(1)->Iterations(80)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
BENCHMARK(pick)->ArgName("names")->Arg(0)->Arg(1)->Iterations(100)->UseManualTime()->Unit(
    benchmark::kMicrosecond);
