// Drawing interface icons as lists and the dock do: the same icon at the same
// size in the same ink again and again (served from the tinted rendering),
// against a different ink every time (the drawing rendered afresh).
#include "Views/Icon.h"
#include "Views/IconImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

void ensureApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    new QGuiApplication(argc, argv);
}

void BM_IconPaintSameInk(benchmark::State& state) {
    ensureApplication();
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    for (auto _ : state)
        tessik::paintIcon(painter, tessik::Icon::pick, QRectF(8, 8, 16, 16), Qt::black);
}
BENCHMARK(BM_IconPaintSameInk);

void BM_IconPaintNewInkEachTime(benchmark::State& state) {
    ensureApplication();
    QImage target(32, 32, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&target);
    int shade = 0;
    for (auto _ : state) {
        tessik::paintIcon(painter, tessik::Icon::pick, QRectF(8, 8, 16, 16), QColor(shade, 0, 0));
        shade = (shade + 1) % 256;
    }
}
BENCHMARK(BM_IconPaintNewInkEachTime);

void BM_IconCacheLookup(benchmark::State& state) {
    ensureApplication();
    tessik::IconCache& cache = tessik::IconCache::shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(&cache.image(tessik::Icon::palette, 24));
}
BENCHMARK(BM_IconCacheLookup);

} // namespace
