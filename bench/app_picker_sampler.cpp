// The screen sampler's costs: a snapshot of every screen (run it under a
// 1920×1080 X display: xvfb-run -s "-screen 0 1920x1080x24") and the
// linear-light mean of a 7 × 7 aperture.
#include "Picker/SampledRegion.h"
#include "Platform/ScreenCapture.h"
#include "Platform/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

using namespace tessik;

namespace {

void BM_SnapshotOfEveryScreen(benchmark::State& state) {
    // With neither QT_QPA_PLATFORM nor DISPLAY set, main() picks offscreen, so this benchmark is
    // skipped there while the aperture ones still run.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        state.SkipWithError("needs an X display");
        return;
    }
    X11ScreenCapture capture;
    qint64 pixels = 0;
    for (auto _ : state) {
        ScreenCapture::ContentResult result = capture.content({}, nullptr);
        if (!result.content) {
            state.SkipWithError(result.error.toUtf8().constData());
            return;
        }
        // Starts from zero in each iteration, so the counter reports one snapshot's pixels rather
        // than a sum over the run: a single 1920×1080 display gives 2,073,600.
        pixels = 0;
        for (const CaptureDisplay& d : result.content->displays)
            pixels += qint64(d.snapshot->width()) * d.snapshot->height();
        benchmark::DoNotOptimize(result);
    }
    state.counters["pixels"] = double(pixels);
}
BENCHMARK(BM_SnapshotOfEveryScreen)->Unit(benchmark::kMillisecond);

// The fixed seed gives the same noise in each run, so timings compare between builds. For Display
// P3 the region's image is the converted copy, while `exact` keeps the pixels as they were before
// conversion.
SampledRegion noiseRegion(ColorProfile space, bool exact) {
    QImage image(28, 28, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < 28; ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    SampledRegion region;
    region.image = space == ColorProfile::displayP3 ? convertSRGBToDisplayP3(image) : image;
    region.center = {14, 14};
    region.colorSpace = space;
    if (exact) region.exact = image;
    return region;
}

// The region is built before the loop, so only the averaging is timed.
void BM_CenterColor7_sRGB(benchmark::State& state) {
    const SampledRegion region = noiseRegion(ColorProfile::sRGB, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(region.centerColor(7));
}
BENCHMARK(BM_CenterColor7_sRGB)->Unit(benchmark::kMicrosecond);

void BM_CenterColor7_DisplayP3WithExact(benchmark::State& state) {
    const SampledRegion region = noiseRegion(ColorProfile::displayP3, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(region.centerColor(7));
}
BENCHMARK(BM_CenterColor7_DisplayP3WithExact)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    // Has to come before the application object, which reads the variable as it is constructed. A
    // platform the caller has set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("DISPLAY") ? "offscreen" : "xcb");
    // Built before the benchmarks run, as the snapshot one asks it for the platform name.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
