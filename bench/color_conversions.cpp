// Conversions per second from the stored linear RGB to the spaces the
// inspectors show, and the gamut mapping every generated colour goes through.
// Each fast path runs beside its plain C-library form ("Libm"), so one run
// shows both.

#include "Color/ColorValue.h"
#include "Color/GamutMapping.h"
#include "support/LibmColorMath.h"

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

// The sample index wraps by a comparison, not a modulo: a modulo is a 64-bit
// division on the one value carried from iteration to iteration, and would
// time the harness as much as the conversion.
template <typename F> void run(benchmark::State& state, F convert) {
    const auto& colors = samples();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(convert(colors[i]));
        if (++i == colors.size()) i = 0;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
} // namespace

static void BM_ToOKLCH(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return c.oklch(); });
}
static void BM_ToOKLCH_Libm(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return libm::oklch(c); });
}
static void BM_ToLab(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return c.lab(); });
}
static void BM_ToLab_Libm(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return libm::lab(c); });
}

// CIEDE2000 on Lab values: pairs of neighbours in the sample list.
template <typename F> void runPairs(benchmark::State& state, F difference) {
    static const std::vector<Lab> labs = [] {
        std::vector<Lab> out;
        for (const ColorValue& c : samples())
            out.push_back(c.lab());
        return out;
    }();
    std::size_t i = 0;
    for (auto _ : state) {
        const std::size_t next = i + 1 == labs.size() ? 0 : i + 1;
        benchmark::DoNotOptimize(difference(labs[i], labs[next]));
        i = next;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
static void BM_DeltaE2000(benchmark::State& s) {
    runPairs(s, ColorMath::deltaE2000);
}
static void BM_DeltaE2000_Libm(benchmark::State& s) {
    runPairs(s, libm::deltaE2000);
}
static void BM_ToHSL(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return c.hsl(); });
}
static void BM_GamutMapToSRGB(benchmark::State& s) {
    run(s, [](const ColorValue& c) { return c.gamutMappedToSRGB(); });
}
// Only colours that need the chroma search, the expensive path.
template <typename F> void runOutOfGamut(benchmark::State& s, F map) {
    static const std::vector<ColorValue> wide = [] {
        std::vector<ColorValue> out;
        for (int h = 0; h < 360; h += 5)
            out.push_back(ColorValue::oklch({0.7, 0.3, static_cast<double>(h)}));
        return out;
    }();
    std::size_t i = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(map(wide[i]));
        if (++i == wide.size()) i = 0;
    }
    s.SetItemsProcessed(static_cast<int64_t>(s.iterations()));
}
static void BM_GamutMapToSRGBOutOfGamut(benchmark::State& s) {
    runOutOfGamut(s, [](const ColorValue& c) { return c.gamutMappedToSRGB(); });
}
static void BM_GamutMapToSRGBOutOfGamut_Libm(benchmark::State& s) {
    runOutOfGamut(s, [](const ColorValue& c) { return libm::gamutMappedToSRGB(c); });
}

BENCHMARK(BM_ToOKLCH);
BENCHMARK(BM_ToOKLCH_Libm);
BENCHMARK(BM_ToLab);
BENCHMARK(BM_ToLab_Libm);
BENCHMARK(BM_DeltaE2000);
BENCHMARK(BM_DeltaE2000_Libm);
BENCHMARK(BM_ToHSL);
BENCHMARK(BM_GamutMapToSRGB);
BENCHMARK(BM_GamutMapToSRGBOutOfGamut);
BENCHMARK(BM_GamutMapToSRGBOutOfGamut_Libm);
