// Generators and extraction at the sizes the app uses: extract() on the 256 x 256
// raster the extraction sheet feeds it (and a 1024 x 1024 one), the stylesheet
// census over 5 MB of CSS, the ranking of many distinct colours, and a
// 24-hue design system.

#include "Palettes/DesignSystemGenerator.h"
#include "Palettes/PaletteExtractor.h"
#include "Tokens/CSSColorCensus.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <cstdint>
#include <vector>

using namespace tessik;

namespace {

std::vector<std::uint8_t> photoLike(int w, int h) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(w) * h * 4);
    std::uint32_t state = 12345;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            state = state * 1664525u + 1013904223u;
            const int noise = static_cast<int>(state >> 26);
            std::uint8_t* p = &bytes[(static_cast<std::size_t>(y) * w + x) * 4];
            p[0] = static_cast<std::uint8_t>((x * 255 / w + noise) & 255);
            p[1] = static_cast<std::uint8_t>((y * 200 / h + 2 * noise) & 255);
            p[2] = static_cast<std::uint8_t>(((x + y) * 90 / (w + h) + 120) & 255);
            p[3] = 255;
        }
    }
    return bytes;
}

void BM_Extract(benchmark::State& state, PaletteExtractor::Mode mode) {
    const int side = static_cast<int>(state.range(0));
    const auto bytes = photoLike(side, side);
    const PaletteExtractor::Pixels pixels{side, side, side * 4, bytes};
    const PaletteExtractor::Options options(8, mode, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteExtractor::extract(pixels, options));
}
BENCHMARK_CAPTURE(BM_Extract, dominant, PaletteExtractor::Mode::dominant)
    ->Arg(256)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Extract, vibrant, PaletteExtractor::Mode::vibrant)
    ->Arg(256)
    ->Unit(benchmark::kMillisecond);

// `distinct` bounds how many custom properties and colours the text holds: a
// framework bundle repeats a few hundred, a generated sheet may hold thousands.
QString stylesheet(qsizetype bytes, int distinct) {
    QString css;
    css.reserve(bytes + 512);
    int i = 0;
    while (css.size() < bytes) {
        css += QStringLiteral(
                   ":root { --c%1: #%2; --alias%1: var(--c%1); }\n"
                   "/* card %1 */ .card-%1 > a:hover, #id%1 { color: var(--c%1); "
                   "background: linear-gradient(rgb(%3 20 40 / 50%), #fafafa); border: 1px solid #e5e7eb; "
                   "box-shadow: 0 1px 2px hsl(220 13% %4%); }\n")
                   .arg(i % distinct)
                   .arg(((i % distinct) * 7919) % 0xffffff, 6, 16, QLatin1Char('0'))
                   .arg(i % 256)
                   .arg(i % 100);
        ++i;
    }
    return css;
}

void BM_Census(benchmark::State& state) {
    const QString css = stylesheet(5 * 1024 * 1024, static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(CSSColorCensus::census(css));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * css.size());
}
BENCHMARK(BM_Census)->Arg(256)->Arg(1 << 30)->Unit(benchmark::kMillisecond);

void BM_CensusAndRank(benchmark::State& state) {
    const auto entries = CSSColorCensus::census(stylesheet(5 * 1024 * 1024, 1 << 30));
    for (auto _ : state)
        benchmark::DoNotOptimize(CSSColorCensus::rank(entries, 12, true, true));
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_CensusAndRank)->Unit(benchmark::kMillisecond);

// Ranking n distinct colours spread over the whole sRGB cube, as a page of
// generated rules gives (2 MiB of them is about 100,000): the time should
// grow as n log n (the merge of near colours looks among neighbours only),
// where comparing each with every colour kept grew as n times the kept.
void BM_RankDistinct(benchmark::State& state) {
    const auto n = static_cast<int>(state.range(0));
    std::vector<CSSColorCensus::Entry> entries;
    entries.reserve(static_cast<std::size_t>(n));
    std::uint32_t seed = 2463534242u;
    for (int i = 0; i < n; ++i) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        entries.push_back({ColorValue::sRGB8(seed & 255, (seed >> 8) & 255, (seed >> 16) & 255), n - i, {}});
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(CSSColorCensus::rank(entries, 16, true, false));
    state.SetComplexityN(n);
}
BENCHMARK(BM_RankDistinct)
    ->RangeMultiplier(4)
    ->Range(1 << 12, 1 << 20)
    ->Complexity(benchmark::oNLogN)
    ->Unit(benchmark::kMillisecond);

void BM_Generate24(benchmark::State& state) {
    DesignSystemGenerator::Spec spec({ColorValue::sRGB8(13, 117, 238), ColorValue::sRGB8(220, 38, 38)}, 24,
                                     DesignSystemGenerator::Curve::sevranta,
                                     DesignSystemGenerator::StepNaming::tailwind, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(DesignSystemGenerator::generate(spec));
}
BENCHMARK(BM_Generate24)->Unit(benchmark::kMicrosecond);

} // namespace
