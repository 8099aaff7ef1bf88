// Laying out the library window's sidebar over 100 palettes: the rows made,
// laid out at a sidebar's width and drawn once, with names of 100
// characters and with names of 1 MB each (names arrive from synced files
// and the bridge at any length). Target: the 1 MB names within 1.2× of the
// 100-character ones, since no more of a name is looked at than could show.
// The names part near their start and share a long end, as numbered copies do.
//
// Needs a display the sidebar can be shown on, e.g.
//   xvfb-run -a build/bench/bench_app_sidebar_names
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualDebounceTimer.h"
#include "MainWindow/MainWindowModel.h"
#include "MainWindow/Sidebar/Sidebar.h"
#include "support/BenchApplication.h"
#include "support/StateRig.h"

#include <QApplication>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tessik;

namespace {

QApplication& application() {
    return bench::application("bench_app_sidebar_names", bench::Platform::asTheEnvironmentSays);
}

struct Rig : bench::StateRig {
    explicit Rig(qsizetype nameLength) {
        application();
        Library::Services services;
        // Saves held: the benchmark measures the sidebar, not 100 MB of writing.
        services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        library = std::make_unique<Library>(store, 100, std::move(services));
        const QString words = QStringLiteral(" for the spring catalogue and the print shop");
        const QDateTime at = QDateTime::currentDateTimeUtc();
        library->transaction(QStringLiteral("Setup"), [&] {
            for (int p = 0; p < 100; ++p) {
                QString name = QStringLiteral("Palette %1").arg(p, 2, 10, QLatin1Char('0'));
                name += words.repeated((nameLength - name.size()) / words.size() + 1);
                name.truncate(nameLength);
                library->insert(Palette(QUuid::createUuid(), name, {}, {}, {}, at, at),
                                QStringLiteral("Add"));
            }
        });
        // Written once now, so no save runs beside the measured work.
        library->flush();
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
    }
};

void layOutSidebar(benchmark::State& state) {
    Rig rig(qsizetype(state.range(0)));
    MainWindowModel model(rig.defaults);
    for (auto _ : state) {
        Sidebar sidebar(*rig.state, model);
        sidebar.resize(240, 800);
        sidebar.show();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        const QPixmap drawn = sidebar.grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
    }
    state.SetLabel(state.range(0) >= 1'000'000 ? "names of 1 MB" : "names of 100 characters");
}

} // namespace

BENCHMARK(layOutSidebar)->ArgName("characters")->Arg(100)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
