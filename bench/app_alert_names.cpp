// The "No duplicates" alert of a palette whose name is 1,024 UTF-16 units of
// emoji families, flags and accented letters (the longest name the library
// keeps), against one named "Brand" and one of the same characters just short
// enough to be quoted whole (61 units): from More > Remove duplicates to the
// alert shown and drawn. Target: the long name within 1.2× of the one quoted
// whole, since an alert quotes no more of a name than that (colour emoji
// cost more than letters however short the name).
//
// Needs a display the alert can be shown on, e.g.
//   xvfb-run -a build/bench/bench_app_alert_names
#include "Foundation/DebounceTimer.h"
#include "Foundation/ManualDebounceTimer.h"
#include "MainWindow/Palette/PalettePageActions.h"
#include "Palettes/ValidUnicode.h"
#include "Platform/Dialogs.h"
#include "support/StateRig.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tessik;

namespace {

struct Rig : bench::StateRig {
    QUuid id = QUuid::createUuid();
    explicit Rig(int which) {
        Library::Services services;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        library = std::make_unique<Library>(store, 100, std::move(services));
        const QString unit =
            QStringLiteral("Brand \U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466 "
                           "\U0001F1EB\U0001F1F7 cafe\u0301\u0323 ");
        const QString name = which == 0 ? QStringLiteral("Brand")
                             : which == 1
                                 ? ValidUnicode::cut(unit.repeated(3), alertNameStart + alertNameEnd + 1)
                                 : unit.repeated(1024 / unit.size()) + QStringLiteral("2");
        const QDateTime at = QDateTime::currentDateTimeUtc();
        const Swatch only(QUuid::createUuid(), ColorValue::sRGB8(40, 120, 200), {}, {}, at);
        library->insert(Palette(id, name, {}, {only}, {}, at, at), QStringLiteral("Add"));
        library->flush();
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
    }
};

void showNoDuplicates(benchmark::State& state) {
    Rig rig(int(state.range(0)));
    for (auto _ : state) {
        // Closed once it is up and drawn.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
            QWidget* alert = QApplication::activeModalWidget();
            if (!alert || !alert->isVisible()) return;
            const QPixmap drawn = alert->grab();
            benchmark::DoNotOptimize(drawn.cacheKey());
            alert->close();
        });
        closer.start(0);
        PalettePage::removeDuplicates(*rig.library, rig.id);
    }
    const char* labels[] = {"named Brand", "61 units with emoji, quoted whole", "1,024 units with emoji"};
    state.SetLabel(labels[state.range(0)]);
}

} // namespace

BENCHMARK(showNoDuplicates)->ArgName("name")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The application is made first and goes last, after every benchmark's rig.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
