// One paint of the loupe at scale 2.6 (the largest) into an image, as the
// pick session asks for after every sample (up to every 16 ms). Target:
// at most 3 ms.
#include "Picker/LoupeLayout.h"
#include "Picker/LoupeView.h"
#include "Color/ColorValue.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "bench_app_loupe";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

void paintLoupe(benchmark::State& state, double ratio) {
    application();
    tessik::LoupeView view;
    view.scale = 2.6;
    view.zoom = 8;
    view.aperture = 5;
    view.layoutBand();
    const int side = int(tessik::loupe::viewSide(view.scale));
    view.resize(side, side);

    // radius ceil(180 / 8 / 2) + 1 = 13 device pixels round the cursor.
    QImage pixels(27, 27, QImage::Format_RGB32);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 27; ++x) pixels.setPixelColor(x, y, QColor::fromHsv((x * 13 + y * 7) % 360, 150, 200));
    tessik::SampledRegion region;
    region.image = pixels;
    region.center = {13, 13};
    view.region = region;
    view.currentColor = tessik::ColorValue::sRGB(0.3, 0.5, 0.7);
    view.readout = "oklch(0.5512 0.0871 243.12)";
    for (int i = 0; i < 8; ++i) view.pickedColors.append(tessik::ColorValue::sRGB(i / 8.0, 0.4, 0.6));

    QImage target(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    for (auto _ : state) {
        target.fill(Qt::transparent);
        QPainter painter(&target);
        view.paintLoupe(painter);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_LoupePaintScale26(benchmark::State& state) { paintLoupe(state, 1); }
void BM_LoupePaintScale26Ratio2(benchmark::State& state) { paintLoupe(state, 2); }

} // namespace

BENCHMARK(BM_LoupePaintScale26)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoupePaintScale26Ratio2)->Unit(benchmark::kMillisecond);
