// One swatch edit as the colour editor makes it (a keyed transaction) and its
// undo, on a library of 20,000 swatches. Runs on every slider move, so the
// snapshot, the comparison and the undo must stay cheap.
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "State/Library.h"
#include "Palettes/FileStore.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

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
    const qsizetype stepsBefore = library.undoManager().undoCount();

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
    if (library.undoManager().undoCount() != stepsBefore || library.palette(target)->swatches.size() != perPalette)
        state.SkipWithError("an edit and its undo did not leave the library as it was");
    state.SetLabel(std::to_string(paletteCount) + " palettes of " + std::to_string(perPalette) + " swatches");
}

} // namespace

BENCHMARK(editAndUndo)->Arg(20)->Arg(1)->Unit(benchmark::kMicrosecond);
