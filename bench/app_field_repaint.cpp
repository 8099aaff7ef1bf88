// One repaint of a focused line field, as its cursor's blink asks twice a
// second, holding text of emoji families, flags, accented letters and words
// at each field's bound (the search and colour fields' 256 units, a name's
// 1,024, an address's 2,048, a template's 4,096), at the 32,767 units a line
// field holds by default and at a megabyte, as such fields held a paste
// before they were bound. A line field lays its whole text out again at
// each repaint, so the cost grows with the text: every click, key and
// bridge request waited behind it. Target: every bound within a few
// milliseconds (a frame's share), far under the megabyte's.
#include "Views/TextEntry.h"
#include "support/BenchApplication.h"

#include <QLineEdit>
#include <QPixmap>
#include <benchmark/benchmark.h>
#include <limits>

using namespace tessik;

namespace {

QString textOf(qsizetype units) {
    const QString piece = QStringLiteral("Zq \U0001F468\u200D\U0001F469\u200D\U0001F467 e\u0301\u0323 "
                                         "\U0001F1EB\U0001F1F7 rgb({r} {g} {b}) ");
    QString text = piece.repeated(units / piece.size() + 1);
    text.truncate(units);
    return text;
}

void repaintField(benchmark::State& state) {
    bench::application("bench_app_field_repaint");
    QLineEdit field;
    field.setMaxLength(std::numeric_limits<int>::max());
    field.setText(textOf(state.range(0)));
    field.resize(260, 28);
    field.setCursorPosition(0);
    // Laid out once, as a field on screen is before its cursor blinks.
    benchmark::DoNotOptimize(field.grab().cacheKey());
    for (auto _ : state) {
        // The text changed nothing: only the repaint's own layout is paid.
        field.update();
        benchmark::DoNotOptimize(field.grab().cacheKey());
    }
    state.SetLabel(QStringLiteral("%1 units").arg(state.range(0)).toStdString());
}

} // namespace

BENCHMARK(repaintField)
    ->ArgName("units")
    ->Arg(FieldBound::search)
    ->Arg(1024)
    ->Arg(FieldBound::address)
    ->Arg(FieldBound::formatTemplate)
    ->Arg(32767)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond);
