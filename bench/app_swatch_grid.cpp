// One screen of a palette page with 10,000 swatches: laying the grid out
// (with the frames the selection works on) and painting the rows in view,
// as a resize or a zoom step asks for. Target: at most 8 ms at pixel ratio 2.
// The grid keeps its tiles' rounding and captions between paints; the
// "Plain" runs paint every cell from its paths and text, without that; the
// "FirstPaint" runs start from nothing kept each time (a page just opened,
// or a jump to rows never shown).
#include "MainWindow/Swatches/SwatchGridLayout.h"
#include "MainWindow/Swatches/SwatchGridPaint.h"
#include "MainWindow/Swatches/SwatchGridTiles.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "support/BenchApplication.h"

#include <benchmark/benchmark.h>

namespace {

QApplication& application() {
    return tessik::bench::application("bench_app_swatch_grid");
}

QList<tessik::SwatchGridSection> bigPalette() {
    const QDateTime at = QDateTime::currentDateTimeUtc();
    QList<tessik::Swatch> swatches;
    for (int i = 0; i < 10000; ++i)
        swatches.append(tessik::Swatch(QUuid::createUuid(),
                                       tessik::ColorValue::sRGB8(i % 256, (i * 7) % 256, (i * 13) % 256),
                                       i % 3 ? QStringLiteral("Swatch %1").arg(i) : QString(), {}, at));
    return {{QUuid::createUuid(), std::nullopt, swatches}};
}

enum class Keeping { between, none, fresh };

void layOutAndPaint(benchmark::State& state, double ratio, double zoom, Keeping keeping = Keeping::between) {
    application();
    const auto sections = bigPalette();
    const QSize screen(1000, 700);
    QImage target(screen * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    const QPalette palette = QApplication::palette();
    const auto metrics = tessik::SwatchGridLayout::fontMetrics();
    const auto same = [](const tessik::ColorValue& color) { return color; };
    qsizetype painted = 0;
    tessik::SwatchGridTiles tiles;
    for (auto _ : state) {
        if (keeping == Keeping::fresh) tiles = tessik::SwatchGridTiles();
        const tessik::SwatchGridLayout layout(sections, screen.width(), zoom, metrics);
        const auto frames = tessik::swatchGridFrames(layout, sections);
        benchmark::DoNotOptimize(frames.size());
        // Halfway down the palette.
        const double top = layout.contentSize().height() / 2;
        target.fill(palette.color(QPalette::Window));
        QPainter painter(&target);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(0, -top);
        painted =
            tessik::paintSwatchGrid(painter, layout, sections, QRectF(QPointF(0, top), QSizeF(screen)), {},
                                    same, palette, true, keeping == Keeping::none ? nullptr : &tiles);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["tiles"] = double(painted);
}

void BM_SwatchGrid10000(benchmark::State& state) {
    layOutAndPaint(state, 1, 1);
}
void BM_SwatchGrid10000Ratio2(benchmark::State& state) {
    layOutAndPaint(state, 2, 1);
}
void BM_SwatchGrid10000Zoom06Ratio2(benchmark::State& state) {
    layOutAndPaint(state, 2, 0.6);
}
void BM_SwatchGrid10000FirstPaintRatio2(benchmark::State& state) {
    layOutAndPaint(state, 2, 1, Keeping::fresh);
}
void BM_SwatchGrid10000FirstPaintZoom06Ratio2(benchmark::State& state) {
    layOutAndPaint(state, 2, 0.6, Keeping::fresh);
}
void BM_SwatchGrid10000Plain(benchmark::State& state) {
    layOutAndPaint(state, 1, 1, Keeping::none);
}
void BM_SwatchGrid10000PlainRatio2(benchmark::State& state) {
    layOutAndPaint(state, 2, 1, Keeping::none);
}
void BM_SwatchGrid10000PlainZoom06Ratio2(benchmark::State& state) {
    layOutAndPaint(state, 2, 0.6, Keeping::none);
}

} // namespace

BENCHMARK(BM_SwatchGrid10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000Ratio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000Zoom06Ratio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000FirstPaintRatio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000FirstPaintZoom06Ratio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000PlainRatio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwatchGrid10000PlainZoom06Ratio2)->Unit(benchmark::kMillisecond);
