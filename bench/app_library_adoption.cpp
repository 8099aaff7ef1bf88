// The event loop's longest stall while a large library is handed over after
// the launch's read ahead: 4 palettes of 150,000 swatches (600,000 in all),
// with the colour dock showing all four, and two URL commands that came
// during the read (a colour added to each of two palettes) waiting for it.
// The probe runs from the hand-over until the library is loaded and the dock
// has been rebuilt. Target: no stall above 16 ms (one frame at 60 Hz).
//
// The argument says how the contents are handed over: 0 all in one turn of
// the event loop (the library adopted at once, as at quitting), 1 in slices,
// as the launch does it.
//   QT_QPA_PLATFORM=offscreen build/bench/bench_app_library_adoption
#include "Dock/DockController.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualDebounceTimer.h"
#include "Palettes/FileStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"
#include "support/BenchApplication.h"
#include "support/EventLoopStall.h"
#include "support/StateRig.h"

#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tessik;

namespace {

constexpr int paletteCount = 4;
constexpr int swatchesPerPalette = 150000;

QApplication& application() {
    return bench::application("bench_app_library_adoption", bench::Platform::offscreenOnlyWithoutDisplay);
}

// What the read ahead hands over, made once: each iteration adopts a copy
// (shared until an edit changes it, as the read's own lists would be).
const FileStore::Contents& bigContents() {
    static const FileStore::Contents contents = [] {
        FileStore::Contents made;
        const QDateTime at = QDateTime::currentDateTimeUtc();
        for (int p = 0; p < paletteCount; ++p) {
            SwatchArray swatches;
            for (int i = 0; i < swatchesPerPalette; ++i)
                swatches.append(Swatch(QUuid::createUuid(),
                                       ColorValue::sRGB8(i % 256, (i / 256) % 256, p * 40), {}, {}, at));
            made.palettes.append(Palette(QUuid::createUuid(), QStringLiteral("Palette %1").arg(p), {},
                                         std::move(swatches), {}, at, at, std::nullopt, p));
        }
        return made;
    }();
    return contents;
}

// A launch's library still being read, the state and the dock over it.
struct Rig : bench::StateRig {
    std::unique_ptr<DockController> dock;

    Rig() {
        application();
        Library::Services services;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        services.contentsFollow = true;
        library = std::make_unique<Library>(store, 200, std::move(services));
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
        QList<QUuid> ids;
        for (const Palette& palette : bigContents().palettes)
            ids.append(palette.id);
        settings.setDockPaletteIDs(ids);
        settings.setDockEnabled(true);
        dock = std::make_unique<DockController>(*state);
        bench::EventLoopStall::turnFor(200);
        // Two URL commands that came while the library was read.
        for (int p = 0; p < 2; ++p)
            library->whenLoaded(
                [this, id = ids[p]] { library->addSwatch(ColorValue::sRGB8(255, 136, 0), {}, id); });
    }
};

void adoptingALargeLibrary(benchmark::State& state) {
    const bool inSlices = state.range(0) != 0;
    const FileStore::Contents& contents = bigContents();
    tessik::bench::EventLoopStall probe;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Rig rig; // its library writes the two changed palettes when it goes, outside the probe
        const int refreshes = rig.dock->refreshCountForTesting();
        state.ResumeTiming();
        probe.start();
        if (inSlices)
            rig.library->adoptInSlices(contents);
        else
            rig.library->adoptForTesting(contents);
        bool done = tessik::bench::EventLoopStall::runUntil(
            [&] { return rig.library->isLoaded() && rig.dock->refreshCountForTesting() > refreshes; });
        // A stall that ends with the work shows only in the tick after it.
        const qint64 ticks = probe.tickCount();
        done = done && tessik::bench::EventLoopStall::runUntil([&] { return probe.tickCount() > ticks; });
        probe.stop();
        if (!done) {
            state.SkipWithError("the library was not taken in");
            return;
        }
        worst = std::max(worst, probe.worstMilliseconds());
    }
    state.counters["worst_stall_ms"] = worst;
    state.SetLabel(std::string(inSlices ? "in slices" : "in one turn") + ", 4 x 150,000 swatches");
}

} // namespace

BENCHMARK(adoptingALargeLibrary)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);
