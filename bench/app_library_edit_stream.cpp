// A stream of 1,000 swatch edits to one palette of 10,000 swatches, a tenth
// of a second apart, with the saves they lead to written by the library's
// writer, as a plug-in or script that edits steadily would make them. The
// program's CPU time per edit (the writer thread's included) is what the
// library and what follows its writes (the recovery file among them) cost
// while every write lands: that path writes no recovery file.
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"
#include "State/LibraryRecovery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "support/BenchCoreApplication.h"

using namespace tessik;

namespace {

constexpr int swatchCount = 10000;
constexpr int editCount = 1000;

QCoreApplication& application() {
    return bench::coreApplication("bench_app_library_edit_stream");
}

void editStream(benchmark::State& state) {
    application();
    QTemporaryDir data;
    QTemporaryDir preferences;
    FileStore store(data.path());
    ManualClock clock;
    Library::Services services;
    services.clock = &clock;
    services.flushTimer = std::make_unique<ManualDebounceTimer>(clock);
    Library library(store, 200, std::move(services));
    LibraryRecovery recovery(library, preferences.path());

    const Palette palette = library.addPalette("Stream");
    QList<QUuid> swatches;
    library.transaction("Setup", [&] {
        for (int i = 0; i < swatchCount; ++i)
            swatches.append(library.addSwatch(ColorValue::sRGB8(i % 256, 0, 7), "s", palette.id).id);
    });
    library.flush();

    int round = 0;
    for (auto _ : state) {
        for (int edit = 0; edit < editCount; ++edit) {
            const QUuid swatch = swatches[(edit * 37) % swatchCount];
            const int red = (round + edit) % 256;
            library.updateSwatch(swatch, palette.id, "Edit Color",
                                 [red](Swatch& s) { s.color = ColorValue::sRGB8(red, 0, 0); });
            clock.advance(100); // fires the delayed save when it is due
            QCoreApplication::processEvents();
        }
        library.flush();
        ++round;
    }
    if (!library.everyEditIsOnDisk()) state.SkipWithError("some edit is not on disk");
    state.counters["edits"] = benchmark::Counter(double(editCount) * double(state.iterations()));
    state.counters["per_edit"] =
        benchmark::Counter(double(editCount) * double(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel("1000 edits to 1 palette of 10000 swatches");
}

} // namespace

BENCHMARK(editStream)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond)->Iterations(5);
