// One paint of the loupe at scale 2.6 (the largest) into an image, as the
// pick session asks for after every sample. Target: at most 4 ms at pixel
// ratio 2, a 240 Hz frame's budget with the capture. "Changing" paints a
// new capture and a new readout every frame, as when the cursor crosses
// varied colours; "Resizing" changes the scale every frame (Ctrl-scroll),
// which redraws every cached layer; the others repaint the same frame.
// "SizeStep" is the frame right after one Ctrl-scroll notch (8 hundredths
// of scale), going back and forth between 1.8 and 2.6 as a user scrolls,
// beside "Steady", the same loupe repainted at its size, as the floor.
// Target for a size step: at most 8 ms at pixel ratio 2.
#include "Color/ColorValue.h"
#include "Picker/LoupeLayout.h"
#include "Picker/LoupeView.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "support/BenchApplication.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

QApplication& application() {
    return tessik::bench::application("bench_app_loupe");
}

// What a loupe shows mid-pick: a varied capture (radius ceil(180 / 8 / 2) + 1
// = 13 device pixels round the cursor), a colour, a readout and eight picks.
QImage fillContent(tessik::LoupeView& view) {
    QImage pixels(27, 27, QImage::Format_RGB32);
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 27; ++x)
            pixels.setPixelColor(x, y, QColor::fromHsv((x * 13 + y * 7) % 360, 150, 200));
    tessik::SampledRegion region;
    region.image = pixels;
    region.center = {13, 13};
    view.region = region;
    view.currentColor = tessik::ColorValue::sRGB(0.3, 0.5, 0.7);
    view.readout = "oklch(0.5512 0.0871 243.12)";
    for (int i = 0; i < 8; ++i)
        view.pickedColors.append(tessik::ColorValue::sRGB(i / 8.0, 0.4, 0.6));
    return pixels;
}

void paintLoupe(benchmark::State& state, double ratio, bool changing = false, bool resizing = false) {
    application();
    tessik::LoupeView view;
    view.scale = 2.6;
    view.zoom = 8;
    view.aperture = 5;
    view.layoutBand();
    const int side = int(tessik::loupe::viewSide(view.scale));
    view.resize(side, side);

    const QImage pixels = fillContent(view);

    QImage shifted = pixels.copy();
    for (int y = 0; y < 27; ++y)
        for (int x = 0; x < 27; ++x)
            shifted.setPixelColor(x, y, QColor::fromHsv((x * 29 + y * 5) % 360, 120, 180));
    const QString readouts[] = {QStringLiteral("oklch(0.5512 0.0871 243.12)"),
                                QStringLiteral("oklch(0.6021 0.1102 35.80)")};

    QImage target(QSize(side, side) * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    int frame = 0;
    for (auto _ : state) {
        if (resizing) {
            view.scale = frame++ % 2 ? 2.6 : 2.5;
            view.layoutBand();
        }
        if (changing) {
            ++frame;
            view.region->image = frame % 2 ? shifted : pixels;
            view.readout = readouts[frame % 2];
        }
        target.fill(Qt::transparent);
        QPainter painter(&target);
        view.paintLoupe(painter);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

// Scales 1.8, 1.88 … 2.6 and back down, one notch a frame.
double notchScale(int frame) {
    constexpr int notches = 10;
    const int step = frame % (2 * notches);
    return 1.8 + 0.08 * (step <= notches ? step : 2 * notches - step);
}

void paintAfterSizeSteps(benchmark::State& state, bool stepping) {
    application();
    const double ratio = double(state.range(0));
    tessik::LoupeView view;
    view.zoom = 8;
    view.aperture = 5;
    fillContent(view);

    // The target is the widget's backing store: as large as the largest loupe.
    const int largest = int(std::ceil(tessik::loupe::viewSide(2.6) * ratio));
    QImage target(largest, largest, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    int frame = 0;
    view.scale = notchScale(frame);
    view.layoutBand();
    for (auto _ : state) {
        if (stepping) {
            view.scale = notchScale(++frame);
            view.layoutBand();
        }
        target.fill(Qt::transparent);
        QPainter painter(&target);
        view.paintLoupe(painter);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
}

void BM_LoupeSizeStep(benchmark::State& state) {
    paintAfterSizeSteps(state, true);
}
void BM_LoupeSteady(benchmark::State& state) {
    paintAfterSizeSteps(state, false);
}

void BM_LoupePaintScale26(benchmark::State& state) {
    paintLoupe(state, 1);
}
void BM_LoupePaintScale26Ratio2(benchmark::State& state) {
    paintLoupe(state, 2);
}
void BM_LoupePaintScale26Ratio2Changing(benchmark::State& state) {
    paintLoupe(state, 2, true);
}
void BM_LoupePaintResizing(benchmark::State& state) {
    paintLoupe(state, state.range(0), false, true);
}

} // namespace

BENCHMARK(BM_LoupePaintScale26)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoupePaintScale26Ratio2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoupePaintScale26Ratio2Changing)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoupePaintResizing)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoupeSteady)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoupeSizeStep)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
