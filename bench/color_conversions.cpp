// Conversions per second from the stored linear RGB to the spaces the
// inspectors show, and the gamut mapping every generated colour goes through.

#include "Color/ColorValue.h"

#include <benchmark/benchmark.h>
#include <vector>

using namespace tessik;

namespace {
// A fixed spread of colours, a quarter of them outside sRGB.
const std::vector<ColorValue>& samples() {
    static const std::vector<ColorValue> colors = [] {
        std::vector<ColorValue> out;
        for (int i = 0; i < 1024; ++i) {
            const double r = (i * 37 % 256) / 255.0, g = (i * 91 % 256) / 255.0, b = (i * 53 % 256) / 255.0;
            out.push_back(i % 4 == 0 ? ColorValue::displayP3(r, g, b) : ColorValue::sRGB(r, g, b));
        }
        return out;
    }();
    return colors;
}

template <typename F> void run(benchmark::State& state, F convert) {
    const auto& colors = samples();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert(colors[i]));
        i = (i + 1) % colors.size();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
} // namespace

static void BM_ToOKLCH(benchmark::State& s) { run(s, [](const ColorValue& c) { return c.oklch(); }); }
static void BM_ToLab(benchmark::State& s) { run(s, [](const ColorValue& c) { return c.lab(); }); }
static void BM_ToHSL(benchmark::State& s) { run(s, [](const ColorValue& c) { return c.hsl(); }); }
static void BM_GamutMapToSRGB(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return c.gamutMappedToSRGB(); });
}
// Only colours that need the chroma search, the expensive path.
static void BM_GamutMapToSRGBOutOfGamut(benchmark::State& s) {
    static const std::vector<ColorValue> wide = [] {
        std::vector<ColorValue> out;
        for (int h = 0; h < 360; h += 5)
            out.push_back(ColorValue::oklch({0.7, 0.3, static_cast<double>(h)}));
        return out;
    }();
    std::size_t i = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(wide[i].gamutMappedToSRGB());
        i = (i + 1) % wide.size();
    }
    s.SetItemsProcessed(static_cast<int64_t>(s.iterations()));
}

BENCHMARK(BM_ToOKLCH);
BENCHMARK(BM_ToLab);
BENCHMARK(BM_ToHSL);
BENCHMARK(BM_GamutMapToSRGB);
BENCHMARK(BM_GamutMapToSRGBOutOfGamut);
