// A click on a swatch in the library window: from the selection to the
// inspector shown and drawn, for a swatch whose note is 10,000 UTF-16 units
// (the longest note the library keeps) of colour emoji (faces, hearts, food,
// flags, families joined by zero-width joiners), one whose note is 10,000
// units of words, and one without a note. Each click comes from another
// swatch (without a note), so the inspector takes the clicked swatch in as
// a click does. The note card shows the note's start in both cases. Target:
// the emoji note within 1.5x of the words, as a note costs what it shows,
// whatever its script. `first_click_ms` is the first click on the swatch in
// the run, with nothing of its note laid out before.
//
// Needs a display the window can be shown on, e.g.
//   xvfb-run -a build/bench/bench_app_inspector_note
#include "Foundation/ManualDebounceTimer.h"
#include "MainWindow/Inspector/SwatchInspector.h"
#include "MainWindow/LibraryWindow.h"
#include "MainWindow/MainWindowController.h"
#include "MainWindow/MainWindowModel.h"
#include "Palettes/NameBound.h"
#include "Palettes/ValidUnicode.h"
#include "Views/WrappedLabel.h"
#include "support/BenchApplication.h"
#include "support/EventLoopStall.h"
#include "support/PaintCounter.h"
#include "support/StateRig.h"

#include <QWindow>
#include <benchmark/benchmark.h>
#include <memory>

using namespace tessik;

namespace {

QApplication& application() {
    return bench::application("bench_app_inspector_note", bench::Platform::asTheEnvironmentSays);
}

QString emojiNote() {
    QString units;
    for (char32_t code = 0x1F600; code < 0x1F640; ++code)
        units += QString::fromUcs4(&code, 1);
    for (char32_t code = 0x1F490; code < 0x1F4A0; ++code)
        units += QString::fromUcs4(&code, 1);
    units += QStringLiteral("\U0001F34E\U0001F955\U0001F9C1\U0001F1EB\U0001F1F7\U0001F1EF\U0001F1F5"
                            "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"
                            "\U0001F469\u200D\U0001F3A8\U0001F3F3\uFE0F\u200D\U0001F308");
    return ValidUnicode::cut(units.repeated(NameBound::maximumNoteLength / units.size() + 1),
                             NameBound::maximumNoteLength);
}

QString wordsNote() {
    const QString words =
        QStringLiteral("Buttons, links and the focus ring on dark panels; never for body text. ");
    return words.repeated(NameBound::maximumNoteLength / words.size() + 1).left(NameBound::maximumNoteLength);
}

struct Rig : bench::StateRig {
    std::unique_ptr<MainWindowController> controller;
    QUuid palette = QUuid::createUuid();
    QUuid plain = QUuid::createUuid();
    QList<QUuid> noted; // no note, 10,000 units of words, 10,000 units of emoji

    Rig() {
        application();
        Library::Services services;
        services.flushTimer = std::make_unique<ManualDebounceTimer>(heldClock);
        library = std::make_unique<Library>(store, 100, std::move(services));
        const QDateTime at = QDateTime::currentDateTimeUtc();
        QList<Swatch> swatches{Swatch(plain, ColorValue::sRGB8(30, 30, 60), QStringLiteral("Ink"), {}, at)};
        const QString notes[] = {QString(), wordsNote(), emojiNote()};
        for (int i = 0; i < 3; ++i) {
            noted.append(QUuid::createUuid());
            swatches.append(Swatch(noted.back(), ColorValue::sRGB8(255, 127, 80 + 40 * i),
                                   QStringLiteral("Coral %1").arg(i), notes[i], at));
        }
        library->insert(Palette(palette, QStringLiteral("Brand"), {}, swatches, {}, at, at),
                        QStringLiteral("Add"));
        state = std::make_unique<AppState>(settings, *library, defaults, workspace);
        controller = std::make_unique<MainWindowController>(*state);
    }

    bool show() {
        controller->show(MainWindowRoute::palette(palette));
        LibraryWindow* window = controller->libraryWindowForTesting();
        window->resize(1200, 800);
        const bool shown = bench::EventLoopStall::runUntil([window] {
            return window->isVisible() && window->windowHandle() && window->windowHandle()->isExposed() &&
                   !window->framePendingForTesting();
        });
        bench::EventLoopStall::turnFor(300);
        return shown;
    }

    // Selects the swatch and returns once the inspector shows it and what
    // the selection left for later (the repaint among it) is done.
    bool select(const QUuid& id) {
        controller->model().setSelectedSwatchIDs({id});
        for (int pass = 0; pass < 4; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
        }
        const auto* inspector = controller->libraryWindowForTesting()->findChild<SwatchInspector*>();
        return inspector && inspector->isVisible() && inspector->swatch().id == id;
    }
};

void clickSwatch(benchmark::State& state) {
    Rig rig;
    if (!rig.show() || !rig.select(rig.plain)) {
        state.SkipWithError("the library window did not show the inspector");
        return;
    }
    // The note must reach the screen: its paints are counted.
    WrappedLabel* note = rig.controller->libraryWindowForTesting()
                             ->findChild<SwatchInspector*>()
                             ->noteSectionForTesting()
                             ->noteLabelForTesting();
    bench::PaintCounter paints(note);
    const int which = int(state.range(0));
    const QUuid clicked = rig.noted[which];
    double first = -1;
    int unpainted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rig.select(rig.plain);
        bench::EventLoopStall::turnFor(20);
        const int paintsBefore = paints.count;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        if (!rig.select(clicked)) {
            state.SkipWithError("the inspector did not show the swatch");
            return;
        }
        if (first < 0) first = double(clock.nsecsElapsed()) / 1e6;
        if (which > 0 && paints.count == paintsBefore) ++unpainted;
    }
    state.counters["first_click_ms"] = first;
    if (unpainted > 0) state.SkipWithError("a note was not painted");
    const char* labels[] = {"no note", "10,000 units of words", "10,000 units of colour emoji"};
    state.SetLabel(labels[which]);
}

} // namespace

BENCHMARK(clickSwatch)->ArgName("note")->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    application();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
