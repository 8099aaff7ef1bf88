// Throughput of reading colour text and of rendering copy formats: the
// census parses every colour of a stylesheet, and the all-formats list
// renders every format for each colour shown.

#include "Color/CSSColorParser.h"
#include "Color/NamedColors.h"
#include "Formats/ColorFormat.h"
#include "Formats/FormatRenderer.h"

#include <benchmark/benchmark.h>

#include <QStringList>

using namespace tessik;

namespace {

// Built on the first call and shared by reference afterwards, so a caller that fetches it before
// its timed loop keeps the list's construction out of the figures. The last entry is plain words,
// which puts input that is no colour into the mix too.
const QStringList& samples() {
    static const QStringList list{
        QStringLiteral("#0d75ee"),
        QStringLiteral("0x0d75eeff"),
        QStringLiteral("rebeccapurple"),
        QStringLiteral("rgb(255, 128, 0)"),
        QStringLiteral("rgb(0.2 0.5 1.0 / 50%)"),
        QStringLiteral("hsl(210deg 90% 49%)"),
        QStringLiteral("oklch(0.7 0.1 200)"),
        QStringLiteral("lab(50% 40 -20)"),
        QStringLiteral("color(display-p3 1 0 0)"),
        QStringLiteral("not a colour"),
    };
    return list;
}

void BM_ParseMixed(benchmark::State& state) {
    const QStringList& inputs = samples();
    for (auto _ : state)
        for (const QString& s : inputs)
            benchmark::DoNotOptimize(CSSColorParser::parse(s));
    // One iteration parses the whole list, so the time per iteration covers ten strings while the
    // item rate counts single ones: 1000 iterations report 10000 items. That keeps the rate
    // comparable with BM_ParseOne.
    state.SetItemsProcessed(state.iterations() * inputs.size());
}
BENCHMARK(BM_ParseMixed);

void BM_ParseOne(benchmark::State& state, const char* text) {
    // Converted before the loop, so the timing holds the parse without the UTF-8 decoding.
    const QString s = QString::fromUtf8(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(CSSColorParser::parse(s));
    state.SetItemsProcessed(state.iterations());
}
// The second argument only labels the case in the results, as BM_ParseOne/hex; the third is the
// text passed in.
BENCHMARK_CAPTURE(BM_ParseOne, hex, "#0d75ee");
BENCHMARK_CAPTURE(BM_ParseOne, named, "cornflowerblue");
BENCHMARK_CAPTURE(BM_ParseOne, rgb, "rgb(255, 128, 0)");
BENCHMARK_CAPTURE(BM_ParseOne, oklch, "oklch(70% 0.1 200deg / 0.5)");

void BM_RenderAllBuiltIns(benchmark::State& state) {
    // The same colour as the #0d75ee sample: 0x0d is 13, 0x75 is 117 and 0xee is 238.
    const ColorValue color = ColorValue::sRGB8(13, 117, 238);
    const auto& formats = ColorFormat::builtIn();
    for (auto _ : state)
        for (const ColorFormat& f : formats)
            benchmark::DoNotOptimize(f.render(color));
    // Counts single renderings, so the item rate stays comparable when the number of built-in
    // formats changes, while the time per iteration grows with it.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(formats.size()));
}
BENCHMARK(BM_RenderAllBuiltIns);

void BM_RenderTemplate(benchmark::State& state, const char* templateText) {
    const ColorValue color = ColorValue::sRGB8(13, 117, 238);
    const QString t = QString::fromUtf8(templateText);
    // The template goes in as text on each pass, so whatever render does to read it is part of the
    // time.
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatRenderer::render(t, color));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_RenderTemplate, hex, "#{HEX}");
BENCHMARK_CAPTURE(BM_RenderTemplate, oklch, "oklch({ok.l:3} {ok.c:4} {ok.h:1})");
BENCHMARK_CAPTURE(BM_RenderTemplate, name, "{name}");

void BM_NearestName(benchmark::State& state) {
    const ColorValue color = ColorValue::sRGB8(13, 117, 238);
    for (auto _ : state)
        benchmark::DoNotOptimize(NamedColors::nearest(color));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NearestName);

} // namespace
