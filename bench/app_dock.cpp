// What the dock does after every pick: rebuild its groups and layout from the
// library (reload) and paint the whole bar once. The dock is at its fullest:
// twelve recent picks and two palettes of 60 swatches, so the bar overflows
// and clips. Target: well under 5 ms per pick.
#include "Dock/DockView.h"
#include "Foundation/Clock.h"
#include "Foundation/DebounceTimer.h"
#include "Palettes/FileStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/UserDefaultsMemory.h"
#include "Platform/Workspace.h"
#include "Settings/AppSettings.h"
#include "State/AppState.h"
#include "State/Library.h"

#include "Foundation/ManualClock.h"
#include "Foundation/ManualDebounceTimer.h"
#include "Platform/FakeWorkspace.h"
#include "support/BenchApplication.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace tessik;

namespace {

QApplication& application() {
    return bench::application("bench_app_dock");
}

void reloadAndPaintAfterAPick(benchmark::State& state) {
    application();
    QTemporaryDir dir;
    FileStore store(dir.path());
    ManualClock clock;
    Library::Services services;
    services.clock = &clock;
    services.flushTimer = std::make_unique<ManualDebounceTimer>(clock); // never advanced: nothing is written
    Library library(store, 200, std::move(services));
    UserDefaults defaults(std::make_shared<MemoryDefaultsStorage>(), QStringLiteral("app.tessik"));
    AppSettings settings(defaults);
    FakeWorkspace workspace;
    AppState appState(settings, library, defaults, workspace);

    QList<QUuid> shown;
    for (int p = 0; p < 2; ++p) {
        const Palette palette = library.addPalette(QStringLiteral("Palette"));
        for (int i = 0; i < 60; ++i)
            library.addSwatch(ColorValue::sRGB8(4 * i, 60 * p, 120), QString(), palette.id);
        shown.append(palette.id);
    }
    for (int i = 0; i < 12; ++i)
        library.recordPick(ColorValue::sRGB8(20 * i, 80, 160));
    settings.setDockPaletteIDs(shown);

    DockView view(appState);
    view.setMaxLength(820);
    view.reload();
    view.resize(view.modelSize().toSize());
    QImage canvas(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(2);

    int step = 0;
    for (auto _ : state) {
        step = (step + 1) % 256;
        state.PauseTiming();
        library.recordPick(ColorValue::sRGB8(step, 255 - step, 90));
        state.ResumeTiming();
        view.reload();
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        view.render(&painter);
    }
    state.SetLabel("12 picks + 2 x 60 swatches, bar " + std::to_string(int(view.geometryModel().length)) +
                   " long");
}

} // namespace

BENCHMARK(reloadAndPaintAfterAPick)->Unit(benchmark::kMillisecond);
