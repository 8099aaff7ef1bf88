// The event loop's longest stall with the library window open on a library
// of 1,000 palettes: while a plug-in adds a palette every 50 ms (the call the
// bridge's POST /palettes makes), and while the pick history grows to 1,000
// entries, with the window on the history page or on a palette page.
// Target: at most 16 ms. The time shown is the measured run's length (the
// setup, a library of 1,000 palettes written to disk, is left out).
//
// The second argument says whether the library's delayed save runs during
// the work (1: a real timer, the save on this thread as the program does it)
// or is held until the end (0), which shows what the window alone costs.
// The last two measure one edit's main-thread cost with the window shown:
// a pick into a Recent picks page of 1,000 picks spread over three months,
// and a palette added to a sidebar of 1,000 palettes. The time is from the
// library call until the event loop has nothing left to do (the window's
// repaint included). Targets: 1 ms a pick, 8 ms a palette. Those two also
// run with every palette's name 200 characters long ("names:200"), which
// the sidebar has to cut to its width.
//
// Needs a display the window can be shown on, e.g.
//   xvfb-run -a build/bench/bench_app_library_window_stall
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualDebounceTimer.h"
#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "MainWindow/Swatches/SwatchGrid.h"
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
#include <QEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tessik;

namespace {

constexpr int libraryPalettes = 1000;
constexpr int historyPicks = 1000;

QApplication& application() {
    return bench::application("bench_app_library_window_stall", bench::Platform::asTheEnvironmentSays);
}

// The name, or with `length` a name of that many characters that starts with it.
QString named(const QString& name, qsizetype length) {
    if (length <= name.size()) return name;
    const QString words = QStringLiteral(" for the spring catalogue and the print shop");
    return (name + words.repeated(length / words.size() + 1)).left(length);
}

Palette makePalette(const QString& name, int swatches, int seed, const QDateTime& at) {
    QList<Swatch> list;
    for (int i = 0; i < swatches; ++i)
        list.append(Swatch(QUuid::createUuid(),
                           ColorValue::sRGB8((seed * 37 + i * 11) % 256, (seed * 13) % 256, i % 256),
                           QStringLiteral("Colour %1").arg(i), {}, at));
    return Palette(QUuid::createUuid(), name, {}, list, {}, at, at);
}

// A library of 1,000 palettes (every tenth with two sub-palettes, one of them
// shown open) in a data folder of its own, and the library window over it.
struct Rig : bench::StateRig {
    std::unique_ptr<MainWindowController> controller;
    QUuid firstPalette;

    // `seededHistory`: the history the store holds before the library reads it.
    explicit Rig(bool liveSaves, const History* seededHistory = nullptr, qsizetype nameLength = 0) {
        application();
        if (seededHistory) store.save(*seededHistory);
        Library::Services services;
        if (!liveSaves) services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        library = std::make_unique<Library>(store, historyPicks, std::move(services));
        settings.setHistoryLimit(historyPicks);
        const QDateTime at = QDateTime::currentDateTimeUtc();
        library->transaction(QStringLiteral("Setup"), [&] {
            for (int p = 0; p < libraryPalettes; ++p) {
                Palette palette =
                    makePalette(named(QStringLiteral("Palette %1").arg(p), nameLength), 12, p, at);
                if (p % 10 == 0)
                    palette.children = {makePalette(QStringLiteral("Light %1").arg(p), 4, p + 1, at),
                                        makePalette(QStringLiteral("Dark %1").arg(p), 4, p + 2, at)};
                library->insert(palette, QStringLiteral("Add"));
            }
        });
        library->flush();
        firstPalette = library->palettes().first().id;
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
        controller = std::make_unique<MainWindowController>(*state);
    }

    // Shows the window on a page and waits until it is on screen and settled.
    bool show(const MainWindowRoute& route) {
        controller->show(route);
        LibraryWindow* window = controller->libraryWindowForTesting();
        window->resize(1200, 800);
        const bool shown = bench::EventLoopStall::runUntil([window] {
            return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
                   !window->framePendingForTesting();
        });
        bench::EventLoopStall::turnFor(300);
        return shown;
    }
};

MainWindowRoute routeFor(int page, const Rig& rig) {
    return page == 0 ? MainWindowRoute::history() : MainWindowRoute::palette(rig.firstPalette);
}

std::string label(int page, bool liveSaves) {
    return std::string(page == 0 ? "history page" : "palette page") +
           (liveSaves ? ", saves on" : ", saves held");
}

// 40 palettes of 8 swatches, one every 50 ms, as POST /palettes adds them.
void bridgeAddsPalettes(benchmark::State& state) {
    const int page = int(state.range(0));
    const bool liveSaves = state.range(1) != 0;
    constexpr int adds = 40;
    for (auto _ : state) {
        Rig rig(liveSaves);
        if (!rig.show(routeFor(page, rig))) {
            state.SkipWithError("the library window did not show");
            return;
        }
        int added = 0;
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            Palette palette =
                makePalette(QStringLiteral("From plug-in"), 8, added, QDateTime::currentDateTimeUtc());
            palette.name = rig.library->uniquePaletteName(palette.name);
            rig.library->insert(palette, QStringLiteral("Add Palette"));
            if (++added == adds) ticker.stop();
        });
        bench::EventLoopStall stall;
        QElapsedTimer run;
        run.start();
        stall.start();
        ticker.start();
        bench::EventLoopStall::runUntil([&] { return added == adds; }, 600000);
        // The last add's delayed work (and, with saves on, its save) lands too.
        bench::EventLoopStall::turnFor(500);
        stall.stop();
        state.SetIterationTime(double(run.nsecsElapsed()) / 1e9);
        state.counters["worst_stall_ms"] = stall.worstMilliseconds();
        if (rig.library->palettes().size() != libraryPalettes + adds)
            state.SkipWithError("not every palette was added");
    }
    state.SetLabel(label(page, liveSaves));
}

// A pick every 2 ms until the history holds 1,000.
void historyGrows(benchmark::State& state) {
    const int page = int(state.range(0));
    const bool liveSaves = state.range(1) != 0;
    for (auto _ : state) {
        Rig rig(liveSaves);
        if (!rig.show(routeFor(page, rig))) {
            state.SkipWithError("the library window did not show");
            return;
        }
        int picks = 0;
        QTimer ticker;
        ticker.setInterval(2);
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            rig.library->recordPick(ColorValue::sRGB8(picks % 256, (picks / 256) * 40, 90));
            if (++picks == historyPicks) ticker.stop();
        });
        bench::EventLoopStall stall;
        QElapsedTimer run;
        run.start();
        stall.start();
        ticker.start();
        bench::EventLoopStall::runUntil([&] { return picks == historyPicks; }, 600000);
        bench::EventLoopStall::turnFor(500);
        stall.stop();
        state.SetIterationTime(double(run.nsecsElapsed()) / 1e9);
        state.counters["worst_stall_ms"] = stall.worstMilliseconds();
        if (rig.library->history().entries.size() != historyPicks)
            state.SkipWithError("the history did not grow to 1,000");
    }
    state.SetLabel(label(page, liveSaves));
}

// Delivers what an edit left for later (the views' deferred work, the
// window's repaint) until nothing is left.
void settle() {
    for (int pass = 0; pass < 4; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

// 1,000 picks, newest first, a few an hour back over 90 days: today's group
// and most of the month groups are there.
History spreadHistory() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<Swatch> entries;
    for (int i = 0; i < historyPicks; ++i)
        entries.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, (i / 256) * 50, 200 - i % 100),
                              QString(), QString(),
                              now.addSecs(-qint64(i) * 90 * 24 * 3600 / historyPicks - 60)));
    return History(entries, historyPicks);
}

// One pick into the open Recent picks page, at the history's cap: the pick
// goes to the front of today's group and the oldest drops off.
void pickIntoHistoryPage(benchmark::State& state) {
    const History seeded = spreadHistory();
    Rig rig(false, &seeded, qsizetype(state.range(0)));
    if (!rig.show(MainWindowRoute::history())) {
        state.SkipWithError("the library window did not show");
        return;
    }
    // Every pick must reach the screen: the grid's paints are counted, and
    // the time of one includes painting it and handing it to the display.
    auto* grid =
        rig.controller->libraryWindowForTesting()->findChild<SwatchGrid*>(QStringLiteral("history.grid"));
    if (!grid || !grid->isVisible()) {
        state.SkipWithError("the history page shows no grid");
        return;
    }
    bench::PaintCounter paints(grid->viewport());
    int picks = 0;
    int unpainted = 0;
    double callSeconds = 0;
    qint64 paintedTiles = 0;
    for (auto _ : state) {
        const int paintsBefore = paints.count;
        QElapsedTimer clock;
        clock.start();
        rig.library->recordPick(ColorValue::sRGB8(picks % 256, 17, (picks * 7) % 256));
        callSeconds += double(clock.nsecsElapsed()) / 1e9;
        settle();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        if (paints.count == paintsBefore) ++unpainted;
        paintedTiles += grid->lastPaintedTilesForTesting();
        ++picks;
    }
    // The call alone: the library and the page's update, without the repaint.
    state.counters["call_us"] = benchmark::Counter(callSeconds * 1e6 / std::max(1, picks));
    // Tiles drawn by a pick's repaint, on average.
    state.counters["tiles"] = benchmark::Counter(double(paintedTiles) / std::max(1, picks));
    if (unpainted > 0) state.SkipWithError("a pick was not painted");
    if (rig.library->history().entries.size() != historyPicks)
        state.SkipWithError("the history is not at its cap");
}

// One palette added to a sidebar of 1,000 palettes, as the bridge's POST
// /palettes adds it, on the Recent picks page or on a palette page; with
// "scrolled", after the sidebar was read down to its end and back, so every
// row has been made.
void paletteIntoSidebar(benchmark::State& state) {
    const int page = int(state.range(0));
    const qsizetype nameLength = qsizetype(state.range(1));
    const bool scrolled = state.range(2) != 0;
    Rig rig(false, nullptr, nameLength);
    if (!rig.show(routeFor(page, rig))) {
        state.SkipWithError("the library window did not show");
        return;
    }
    if (scrolled) {
        QScrollBar* bar =
            rig.controller->libraryWindowForTesting()->findChild<SidebarList*>()->verticalScrollBar();
        for (int value = 0; value < bar->maximum(); value += bar->pageStep()) {
            bar->setValue(value);
            settle();
        }
        bar->setValue(0);
        settle();
    }
    int added = 0;
    double callSeconds = 0;
    for (auto _ : state) {
        Palette palette = makePalette(named(QStringLiteral("From plug-in"), nameLength), 8, added,
                                      QDateTime::currentDateTimeUtc());
        palette.name = rig.library->uniquePaletteName(palette.name);
        QElapsedTimer clock;
        clock.start();
        rig.library->insert(palette, QStringLiteral("Add Palette"));
        callSeconds += double(clock.nsecsElapsed()) / 1e9;
        settle();
        state.SetIterationTime(double(clock.nsecsElapsed()) / 1e9);
        ++added;
    }
    state.counters["call_us"] = benchmark::Counter(callSeconds * 1e6 / std::max(1, added));
    if (rig.library->palettes().size() != libraryPalettes + added)
        state.SkipWithError("not every palette was added");
    state.SetLabel(std::string(page == 0 ? "history page" : "palette page") +
                   (scrolled ? ", scrolled through" : ""));
}

} // namespace

BENCHMARK(pickIntoHistoryPage)
    ->ArgName("names")
    ->Arg(0)
    ->Arg(200)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(paletteIntoSidebar)
    ->ArgsProduct({{0, 1}, {0, 200}, {0, 1}})
    ->ArgNames({"page", "names", "scrolled"})
    ->Iterations(100)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(bridgeAddsPalettes)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"page", "saves"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(historyGrows)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"page", "saves"})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
