// One tick of the pick session's sampling loop: the crop around the cursor,
// the 7 × 7 aperture's colour, the readout text and one paint of the loupe.
#include "Foundation/Clock.h"
#include "Foundation/ManualClock.h"
#include "Picker/LoupeView.h"
#include "Picker/ScreenSampler.h"
#include "Platform/ScreenCapture.h"

#include <QApplication>
#include <QPainter>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace tessik;

namespace {

// Crops from the snapshot as the X11 capture does.
class SnapshotCapture final : public ScreenCapture {
public:
    ShareableContent shared;
    // Hands back the prepared displays whatever it is asked for, with an empty error, so no real
    // screen is read.
    ContentResult content(const QSet<quint32>&, const ShareableContent*) override { return {shared, {}}; }
};

void BM_SessionTick(benchmark::State& state) {
    // Benchmark arguments are integers, so the scale comes in tenths: 26 means 2.6.
    const double scale = double(state.range(0)) / 10;
    const bool paint = state.range(1) != 0;
    const double ratio = double(state.range(2));
    SnapshotCapture capture;
    QImage screen(1920, 1080, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < screen.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(screen.scanLine(y));
        for (int x = 0; x < screen.width(); ++x)
            line[x] = random.generate() | 0xff000000u;
    }
    // The image is moved into the display, so `screen` is not to be used after this. Name and
    // geometry match what screenAt returns below.
    capture.shared.displays.push_back(CaptureDisplay{"bench", QRect(0, 0, 1920, 1080), 1.0,
                                                     std::make_shared<const QImage>(std::move(screen))});
    ManualClock clock;
    ScreenSampler sampler(&capture, &clock);
    sampler.screenAt = [](const QPointF&) { return SamplerScreen{"bench", QRect(0, 0, 1920, 1080), 1.0}; };
    // Done once before the loop, so it is not part of a tick's time.
    sampler.refreshContent();

    LoupeView loupe;
    loupe.scale = scale;
    loupe.zoom = 8;
    loupe.aperture = 7;
    loupe.layoutBand();
    // Scale 1.0 gives 180 + 64 = 244, scale 2.6 gives 468 + 64 = 532.
    const int side = int(180 * scale + 64);
    loupe.resize(side, side);
    // At pixel ratio 2 a side of 244 becomes 488 device pixels, while the painter still works in
    // 244 logical ones.
    QImage canvas(int(side * ratio), int(side * ratio), QImage::Format_ARGB32_Premultiplied);
    canvas.setDevicePixelRatio(ratio);

    int step = 0;
    for (auto _ : state) {
        // The point differs from the last tick's and repeats after 150 ticks. It stays within x
        // 400–449 and y 300–329, so a crop of radius 13 never meets the screen's edge.
        const QPointF point(400 + (step % 50), 300 + (step % 30));
        ++step;
        // 180 / 8 / 2 is 11.25, rounded up to 12, plus 1 makes a radius of 13.
        ScreenSampler::Capture result =
            sampler.capture(point, int(std::ceil(180.0 / 8 / 2)) + 1, ProfileOverride::display, true);
        // The region is moved out of `result`, so the colour below is read from the loupe's copy.
        loupe.region = std::move(result.region);
        const std::optional<ColorValue> color = loupe.region->centerColor(7);
        loupe.currentColor = color;
        loupe.readout = QStringLiteral("#") + color->hex().toUpper();
        if (paint) {
            // The canvas is reused, so without this translucent pixels would build up from tick to
            // tick.
            canvas.fill(Qt::transparent);
            QPainter painter(&canvas);
            loupe.paintLoupe(painter);
            painter.end();
        }
        benchmark::DoNotOptimize(canvas.constBits());
    }
    // std::to_string writes 2.6 as "2.600000", of which the first three characters are kept.
    state.SetLabel((paint ? "with loupe paint, scale " : "sampling only, scale ") +
                   std::to_string(scale).substr(0, 3) + ", pixel ratio " + std::to_string(int(ratio)));
}
// Arguments: loupe scale × 10, whether the loupe is painted, the screen's pixel ratio.
BENCHMARK(BM_SessionTick)
    ->Args({10, 0, 1})
    ->Args({10, 1, 1})
    ->Args({26, 1, 1})
    ->Args({10, 1, 2})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
