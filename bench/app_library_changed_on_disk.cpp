// The event loop's longest stall when a very large palette's file was
// changed on disk (by another computer through a synced folder) and the
// palette is then edited here (95,000 swatches make a file of about 38 MB):
// the save finds the other version, which is read and compared, taken in,
// and the program's own version kept as a palette of its own and written.
// The probe runs from the edit until that is all on disk. Target: no stall
// above 100 ms. Run by hand:
//   build/bench/bench_app_library_changed_on_disk
#include "Color/ColorValue.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"
#include "support/EventLoopStall.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "support/BenchCoreApplication.h"

using namespace tessik;

namespace {

QCoreApplication& application() {
    return bench::coreApplication("bench_app_library_changed_on_disk");
}

void changedOnDiskThenEdited(benchmark::State& state) {
    application();
    const int swatchCount = int(state.range(0));
    double worst = 0;
    double fileMegabytes = 0;
    for (auto _ : state) {
        // In the build tree rather than /tmp, which may be a RAM disk.
        QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/changed-XXXXXX"));
        FileStore store(dir.path());
        Library library(store, 200); // the real save delay on the event loop
        const Palette large = library.addPalette(QStringLiteral("Large"));
        library.updatePalette(large.id, QStringLiteral("Fill"), std::nullopt, [&](Palette& palette) {
            for (int i = 0; i < swatchCount; ++i)
                palette.swatches.append(
                    Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, i / 256 % 256, 7),
                           QStringLiteral("Swatch %1").arg(i), QString(), QDateTime::currentDateTimeUtc()));
        });
        library.flush();

        // Another program's version: another name and colour, written over
        // the file by a store of its own.
        Palette theirs = *library.palette(large.id);
        theirs.name = QStringLiteral("Theirs");
        theirs.swatches.mutableAt(0).color = ColorValue::sRGB8(1, 2, 3);
        theirs.updatedAt = theirs.updatedAt.addSecs(60);
        FileStore(dir.path()).save(theirs);
        fileMegabytes = double(QFileInfo(store.palettePath(large.id)).size()) / (1024 * 1024);

        bool kept = false;
        QObject::connect(&library, &Library::keptBothVersions, [&] { kept = true; });
        tessik::bench::EventLoopStall probe;
        library.updatePalette(large.id, QStringLiteral("Rename"), std::nullopt,
                              [](Palette& palette) { palette.name = QStringLiteral("Ours"); });
        probe.start();
        bool done = tessik::bench::EventLoopStall::runUntil(
            [&] { return kept && !library.hasPendingSaves() && !library.isWriting(); });
        // A stall that ends with the last write shows only in the tick after it.
        const qint64 ticks = probe.tickCount();
        done = done && tessik::bench::EventLoopStall::runUntil([&] { return probe.tickCount() > ticks; });
        probe.stop();
        if (!done) {
            state.SkipWithError("the version on disk was not taken in");
            return;
        }
        worst = std::max(worst, probe.worstMilliseconds());
    }
    state.counters["worst_stall_ms"] = worst;
    state.counters["file_mb"] = fileMegabytes;
    if (worst > 100) state.SkipWithError("the event loop stalled over 100 ms");
}

} // namespace

BENCHMARK(changedOnDiskThenEdited)->Arg(95000)->Iterations(2)->Unit(benchmark::kMillisecond);
