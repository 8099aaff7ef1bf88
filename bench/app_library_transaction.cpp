// One swatch edit as the colour editor makes it (a keyed transaction) and its
// undo, on a library of 20,000 swatches. Runs on every slider move, so the
// snapshot, the comparison and the undo must stay cheap. The list cases show
// the same steps on a plain list (the former way) and on the chunked one.
// pickIntoLongNames: the library's share of a pick into a page of long
// names (bench_app_long_names_scroll's pick without the window): a colour
// added to a palette of 300 swatches among 1,000 palettes, every name long.
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "Palettes/FileStore.h"
#include "State/Library.h"
#include "support/LongNames.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <type_traits>

using namespace tessik;

namespace {

// Undo steps close when the event loop turns, so each edit and each undo is
// followed by one pass of it, as a user's separate actions would be.
void nextPass() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    QCoreApplication::processEvents();
}

void editAndUndo(benchmark::State& state) {
    const int paletteCount = int(state.range(0));
    const int perPalette = 20000 / paletteCount;

    QTemporaryDir dir;
    FileStore store(dir.path());
    ManualClock clock;      // moved on, so every edit forms a step of its own
    ManualClock stillClock; // never moved: the delayed save never writes
    Library::Services services;
    services.clock = &clock;
    services.flushTimer = std::make_unique<ManualDebounceTimer>(stillClock);
    Library library(store, 200, std::move(services));

    QUuid target;
    QUuid swatch;
    library.transaction("Setup", [&] {
        for (int p = 0; p < paletteCount; ++p) {
            const Palette palette = library.addPalette("Palette");
            for (int i = 0; i < perPalette; ++i) {
                const Swatch s = library.addSwatch(ColorValue::sRGB8(i % 256, p % 256, 7), "s", palette.id);
                if (p == paletteCount / 2 && i == perPalette / 2) {
                    target = palette.id;
                    swatch = s.id;
                }
            }
        }
    });

    nextPass();
    const auto holder = library.palette(target);
    if (!holder || holder->swatches.size() != perPalette) {
        state.SkipWithError("the setup made no palette to edit");
        return;
    }
    const qsizetype stepsBefore = library.undoManager().undoCountForTesting();

    int red = 0;
    for (auto _ : state) {
        clock.advance(2000);
        red = (red + 1) % 256;
        library.updateSwatch(swatch, target, "Edit Color",
                             [red](Swatch& s) { s.color = ColorValue::sRGB8(red, 0, 0); });
        nextPass();
        library.undoManager().undo();
        nextPass();
    }
    if (library.undoManager().undoCountForTesting() != stepsBefore ||
        library.palette(target)->swatches.size() != perPalette)
        state.SkipWithError("an edit and its undo did not leave the library as it was");
    state.SetLabel(std::to_string(paletteCount) + " palettes of " + std::to_string(perPalette) + " swatches");
}

// The same edit and undo done by hand on 20,000 swatches held in one list,
// the way the library did it on a plain QList: the undo snapshot shares the
// list, finding the swatch through a writable loop copies all of it, the
// change is found by comparing swatch by swatch, and the undo puts the
// snapshot back (freeing the copy). The chunked list beside it does the same
// steps with a read-only search and a one-chunk copy.
template <class List> void listEditAndUndo(benchmark::State& state) {
    List list;
    for (int i = 0; i < 20000; ++i)
        list.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(i % 256, 0, 7), QStringLiteral("s"),
                           QString(), QDateTime::currentDateTimeUtc()));
    const QUuid target = list[10000].id;
    int red = 0;
    for (auto _ : state) {
        red = (red + 1) % 256;
        const List snapshot = list;
        if constexpr (std::is_same_v<List, QList<Swatch>>) {
            for (Swatch& swatch : list)
                if (swatch.id == target) {
                    swatch.color = ColorValue::sRGB8(red, 0, 0);
                    break;
                }
        } else {
            list.mutableAt(list.indexOf(target)).color = ColorValue::sRGB8(red, 0, 0);
        }
        const bool same = snapshot == list;
        benchmark::DoNotOptimize(same);
        list = snapshot;
    }
    state.SetLabel("1 list of 20000 swatches");
}

void pickIntoLongNames(benchmark::State& state) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    ManualClock clock;
    ManualClock stillClock;
    Library::Services services;
    services.clock = &clock;
    services.flushTimer = std::make_unique<ManualDebounceTimer>(stillClock);
    Library library(store, 200, std::move(services));
    const QDateTime at = clock.now();
    library.transaction("Setup", [&] {
        for (int p = 0; p < 1000; ++p) {
            QList<Swatch> swatches;
            for (int i = 0; i < (p == 0 ? 300 : 4); ++i)
                swatches.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(p % 256, i % 256, 7),
                                       bench::longName(i), {}, at));
            library.insert(Palette(QUuid::createUuid(), bench::longName(p), {}, swatches, {}, at, at), "Add");
        }
    });
    nextPass();
    const QUuid page = library.palettes().first().id;
    int n = 0;
    for (auto _ : state) {
        clock.advance(2000);
        ++n;
        library.addSwatch(ColorValue::sRGB8(n % 256, 90, (n * 7) % 256), QString(), page);
        nextPass();
    }
    if (library.palettes().first().swatches.size() != 300 + n) state.SkipWithError("a pick was not added");
}

} // namespace

BENCHMARK(pickIntoLongNames)->Iterations(500)->Unit(benchmark::kMicrosecond);
BENCHMARK(editAndUndo)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(listEditAndUndo, QList<Swatch>)
    ->Name("plainListEditAndUndo")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(listEditAndUndo, SwatchArray)
    ->Name("chunkedListEditAndUndo")
    ->Unit(benchmark::kMicrosecond);
