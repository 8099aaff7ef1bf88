// The event loop's longest stall while the library saves: one change to many
// palettes at once (an import, a bulk recolour) and one very large palette.
// The probe runs from the end of the change's transaction until every file
// is on disk, the save delay included, so whatever the save does on the main
// thread shows as lateness of a 1 ms timer. Target: no stall above 16 ms (one
// frame at 60 Hz). The idle case is the same probe with no work at all: the
// machine's own floor (a loaded machine delays the timer by itself).
#include "Palettes/FileStore.h"
#include "State/Library.h"
#include "support/EventLoopStall.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "support/BenchCoreApplication.h"

using namespace tessik;

namespace {

QCoreApplication& application() {
    return bench::coreApplication("bench_app_event_loop_stall");
}

// Every change of the last transaction is on disk.
bool settled(const Library& library) {
    return !library.hasPendingSaves() && !library.isWriting();
}

// palettes × swatches, all changed in one transaction per iteration.
void savingPalettes(benchmark::State& state) {
    application();
    const int paletteCount = int(state.range(0));
    const int perPalette = int(state.range(1));

    // In the build tree rather than /tmp, which may be a RAM disk where a
    // file's flush to disk costs nothing.
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/stall-XXXXXX"));
    FileStore store(dir.path());
    Library library(store, 200); // the real save delay on the event loop

    QList<QUuid> ids;
    library.transaction("Setup", [&] {
        for (int p = 0; p < paletteCount; ++p) {
            const Palette palette = library.addPalette("Palette");
            ids.append(palette.id);
            library.updatePalette(palette.id, "Fill", std::nullopt, [&](Palette& target) {
                for (int i = 0; i < perPalette; ++i)
                    target.swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, p % 256, 7),
                                                  QStringLiteral("Swatch"), QString(),
                                                  QDateTime::currentDateTimeUtc()));
            });
        }
    });
    library.flush();

    tessik::bench::EventLoopStall probe;
    double worst = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        library.transaction("Recolour", [&] {
            for (const QUuid& id : std::as_const(ids))
                library.updatePalette(id, "Recolour", std::nullopt, [&](Palette& palette) {
                    palette.swatches.mutableAt(0).color = ColorValue::sRGB8(round % 256, 0, 0);
                });
        });
        probe.start();
        // Waits for the save delay to start the writes, then for the writes.
        bool done = tessik::bench::EventLoopStall::runUntil([&] { return settled(library); });
        // A stall that ends with the last write shows only in the tick after it.
        const qint64 ticks = probe.tickCount();
        done = done && tessik::bench::EventLoopStall::runUntil([&] { return probe.tickCount() > ticks; });
        probe.stop();
        if (!done) {
            state.SkipWithError("the saves did not finish");
            return;
        }
        worst = std::max(worst, probe.worstMilliseconds());
    }
    state.counters["worst_stall_ms"] = worst;
    state.SetLabel(std::to_string(paletteCount) + " palettes of " + std::to_string(perPalette) + " swatches");
}

// The probe alone for as long as a save of 200 palettes takes.
void idleEventLoop(benchmark::State& state) {
    application();
    tessik::bench::EventLoopStall probe;
    double worst = 0;
    for (auto _ : state) {
        probe.start();
        QElapsedTimer elapsed;
        elapsed.start();
        tessik::bench::EventLoopStall::runUntil([&] { return elapsed.elapsed() >= 2000; });
        const qint64 ticks = probe.tickCount();
        tessik::bench::EventLoopStall::runUntil([&] { return probe.tickCount() > ticks; });
        probe.stop();
        worst = std::max(worst, probe.worstMilliseconds());
    }
    state.counters["worst_stall_ms"] = worst;
}

} // namespace

// Each iteration waits out the 0.4 s save delay, so a few are enough.
BENCHMARK(savingPalettes)->Args({200, 50})->Args({1, 10000})->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(idleEventLoop)->Iterations(3)->Unit(benchmark::kMillisecond);
