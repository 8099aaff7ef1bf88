// Saving and loading large palettes, and the nearest-swatch search that runs
// on every loupe frame while token matching is on.

#include "Palettes/FileStore.h"
#include "Palettes/NearestSwatch.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace tessik;

namespace {

ColorValue colorAt(int i) { return ColorValue::sRGB8(i * 37 % 256, i * 91 % 256, i * 13 % 256); }

// Ten top-level palettes, each with ten children, swatches spread evenly.
QList<Palette> library(int swatchCount) {
    const QDateTime t = QDateTime::currentDateTimeUtc();
    QList<Palette> palettes;
    int made = 0;
    for (int p = 0; p < 10; ++p) {
        Palette top(QUuid::createUuid(), QStringLiteral("Palette %1").arg(p), {}, {}, {}, t, t);
        for (int c = 0; c < 10; ++c) {
            Palette child(QUuid::createUuid(), QStringLiteral("Group %1").arg(c), {}, {}, {}, t, t);
            for (int s = 0; s < swatchCount / 100; ++s, ++made)
                child.swatches.append(Swatch(QUuid::createUuid(), colorAt(made), QStringLiteral("%1").arg(s * 100),
                                             {}, t));
            top.children.append(child);
        }
        palettes.append(top);
    }
    return palettes;
}

Palette onePalette(int swatchCount) {
    const QDateTime t = QDateTime::currentDateTimeUtc();
    Palette p(QUuid::createUuid(), QStringLiteral("Big"), {}, {}, {}, t, t);
    for (int i = 0; i < swatchCount; ++i)
        p.swatches.append(Swatch(QUuid::createUuid(), colorAt(i), QStringLiteral("Swatch %1").arg(i), {}, t));
    return p;
}

void BM_SavePalette(benchmark::State& state) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    const Palette p = onePalette(static_cast<int>(state.range(0)));
    for (auto _ : state)
        store.save(p);
}
BENCHMARK(BM_SavePalette)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_LoadPalettes(benchmark::State& state) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    store.save(onePalette(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadPalettes());
}
BENCHMARK(BM_LoadPalettes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NearestSwatches(benchmark::State& state) {
    const QList<Palette> palettes = library(static_cast<int>(state.range(0)));
    const ColorValue target = ColorValue::sRGB8(13, 117, 238);
    for (auto _ : state)
        benchmark::DoNotOptimize(nearestSwatches(palettes, target, 8));
}
BENCHMARK(BM_NearestSwatches)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
