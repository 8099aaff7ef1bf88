// One pick's main-thread cost with the tray popover open and the history at
// its cap: the current colour changes and the pick goes to the front of the
// history strip while the oldest chip drops off, as a pick sent through the
// bridge does it. The time is from the calls until the event loop has
// nothing left to do, the popover's repaint included. Target: at most 1 ms.
//
// Needs a display the popover can be shown on, e.g.
//   xvfb-run -a build/bench/bench_app_popover_pick
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualDebounceTimer.h"
#include "MenuBar/MenuBarContent.h"
#include "MenuBar/MenuBarPanel.h"
#include "MenuBar/MenuBarView.h"
#include "Palettes/FileStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "support/BenchApplication.h"
#include "support/EventLoopStall.h"
#include "support/PaintCounter.h"
#include "support/StateRig.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tessik;

namespace {

constexpr int historyPicks = 1000;

QApplication& application() {
    return bench::application("bench_app_popover_pick", bench::Platform::asTheEnvironmentSays);
}

// Delivers what a pick left for later (deferred deletions, layout, the
// popover's repaint) until nothing is left.
void settle() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// A library whose history holds 1,000 picks, its saves held, and the popover open over it.
struct Rig : bench::StateRig {
    std::unique_ptr<MenuBarPanel> panel;
    MenuBarView* view = nullptr;

    Rig() {
        application();
        Library::Services services;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        library = std::make_unique<Library>(store, historyPicks, std::move(services));
        settings.setHistoryLimit(historyPicks);
        for (int i = 0; i < historyPicks; ++i)
            library->recordPick(ColorValue::sRGB8(i % 256, (i / 256) * 50, 90));
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
        view = new MenuBarView(*state);
        panel = std::make_unique<MenuBarPanel>(view, 0, workspace);
    }

    bool show() {
        panel->showUnder(QRect(600, 0, 24, 24));
        const bool shown = bench::EventLoopStall::runUntil([this] {
            return panel->isVisible() && panel->windowHandle() && panel->windowHandle()->isExposed();
        });
        bench::EventLoopStall::turnFor(300);
        return shown;
    }
};

void pickWithPopoverOpen(benchmark::State& state) {
    Rig rig;
    if (!rig.show()) {
        state.SkipWithError("the popover did not show");
        return;
    }
    // Every pick must reach the screen: the strip's paints are counted.
    if (rig.view->chipsForTesting().size() != MenuBarContent::historyChipCount) {
        state.SkipWithError("the popover shows no full history strip");
        return;
    }
    bench::PaintCounter paints(rig.view->historySectionForTesting());
    int picks = 0;
    int unpainted = 0;
    double callSeconds = 0;
    for (auto _ : state) {
        const ColorValue color = ColorValue::sRGB8(picks % 256, 17, (picks * 7) % 256);
        const int paintsBefore = paints.count;
        QElapsedTimer clock;
        clock.start();
        rig.state->setCurrentColor(color);
        rig.library->recordPick(color);
        callSeconds += double(clock.nsecsElapsed()) / 1e9;
        settle();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (paints.count == paintsBefore) ++unpainted;
        ++picks;
    }
    // The calls alone: the library's and the popover's updates, without the repaint.
    state.counters["call_us"] = benchmark::Counter(callSeconds * 1e6 / std::max(1, picks));
    if (unpainted > 0) state.SkipWithError("a pick was not painted");
    if (rig.view->chipsForTesting().size() != MenuBarContent::historyChipCount ||
        rig.view->chipsForTesting().first()->entry().color != rig.library->history().entries.first().color)
        state.SkipWithError("the strip does not show the newest pick first");
}

} // namespace

BENCHMARK(pickWithPopoverOpen)->Iterations(300)->UseManualTime()->Unit(benchmark::kMicrosecond);
