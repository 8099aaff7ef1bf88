// Design-token import of large files: a 5 MB stylesheet, a 5 MB design-token
// JSON document, and 5 MB of hostile stylesheet text (unterminated
// declarations and a long run of hyphens) that a backtracking pattern would
// read in quadratic time. And the colour census of a website's CSS: 2 MiB of
// a plain stylesheet against 2 MiB of hostile runs (unterminated
// declarations, hyphens, comments left open, colour functions and var()
// uses that never close), which should take no more than a few times as long.

#include "Tokens/CSSColorCensus.h"
#include "Tokens/TokenImporter.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

// Counted in QString characters, not bytes. The generated texts are plain ASCII, so the throughput
// counters, which pass size() as the byte count, match the length the text would have as a UTF-8
// file.
constexpr qsizetype targetSize = 5 * 1024 * 1024;

// Appends whole rules until `size` is reached, so the result can run past it by part of a rule;
// the spare 256 characters hold that last rule without a reallocation.
QString stylesheet(qsizetype size = targetSize) {
    QString css;
    css.reserve(size + 256);
    int i = 0;
    while (css.size() < size) {
        // Each arg() fills every occurrence of the lowest marker left, so %1 numbers all the names
        // of a rule and %3 serves both the red channel and the pixel size. For i = 300 the colour
        // is #00012c and the channels are 44, 52 and 60.
        css += QStringLiteral(
                   ".block-%1 {\n  /* shade %1 */\n  --brand-%1: #%2;\n  --alias-%1: var(--brand-%1);\n"
                   "  --rgb-%1: rgb(%3 %4 %5 / 0.5);\n  --space-%1: %3px;\n}\n")
                   .arg(i)
                   .arg(i % 0xffffff, 6, 16, QLatin1Char('0'))
                   .arg(i % 256)
                   .arg((i * 7) % 256)
                   .arg((i * 13) % 256);
        ++i;
    }
    return css;
}

// Grows one JSON object by whole groups and closes both open braces at the end, so the text stays
// well-formed at whatever group the size is reached. Each group holds a hex colour, an alias to
// it, a component object and a dimension with its own $type.
QString tokenDocument() {
    QString json;
    json.reserve(targetSize + 256);
    json += QStringLiteral("{\"color\": {");
    int i = 0;
    while (json.size() < targetSize) {
        if (i > 0) json += u',';
        json += QStringLiteral("\"g%1\": {\"$type\": \"color\", \"500\": {\"$value\": \"#%2\"}, "
                               "\"600\": {\"$value\": \"{color.g%1.500}\"}, "
                               "\"obj\": {\"$value\": {\"r\": %3, \"g\": 128, \"b\": 64, \"a\": 0.5}}, "
                               "\"size\": {\"$value\": \"4px\", \"$type\": \"dimension\"}}")
                    .arg(i)
                    .arg(i % 0xffffff, 6, 16, QLatin1Char('0'))
                    .arg(i % 256);
        ++i;
    }
    json += QStringLiteral("}}");
    return json;
}

QString hostileStylesheet() {
    QString css;
    css.reserve(targetSize + 16);
    // Ten characters a piece, so half the target (2621440) is exactly 262144 pieces and the
    // hyphens bring the total to exactly targetSize.
    while (css.size() < targetSize / 2)
        css += QStringLiteral("--a: #fff ");
    css += QString(targetSize / 2, u'-');
    return css;
}

// Only the import is timed, including the building and release of its result. Callers keep the
// text in a static because the library may call a benchmark function several times while it
// settles the iteration count.
void run(benchmark::State& state, const QString& text, tessik::TokenImporter::Kind kind) {
    qsizetype count = 0;
    for (auto _ : state) {
        const auto tokens = tessik::TokenImporter::importTokens(text, QStringLiteral("Bench"), kind);
        count = tokens.size();
        benchmark::DoNotOptimize(count);
    }
    state.counters["tokens"] = double(count);
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_ImportCSS5MB(benchmark::State& state) {
    static const QString css = stylesheet();
    run(state, css, tessik::TokenImporter::Kind::auto_);
}

void BM_ImportJSON5MB(benchmark::State& state) {
    static const QString json = tokenDocument();
    run(state, json, tessik::TokenImporter::Kind::auto_);
}

void BM_ImportHostileCSS5MB(benchmark::State& state) {
    static const QString css = hostileStylesheet();
    run(state, css, tessik::TokenImporter::Kind::css);
}

constexpr qsizetype censusSize = 2 * 1024 * 1024;

// `piece` over and over, `censusSize` characters in all.
QString run2MiB(const QString& piece) {
    return piece.repeated(censusSize / piece.size() + 1).left(censusSize);
}

void census(benchmark::State& state, const QString& css) {
    std::size_t colours = 0;
    for (auto _ : state) {
        const auto entries = tessik::CSSColorCensus::census(css);
        colours = entries.size();
        benchmark::DoNotOptimize(colours);
    }
    state.counters["colours"] = double(colours);
    state.SetBytesProcessed(state.iterations() * css.size());
}

void BM_CensusPlain2MiB(benchmark::State& state) {
    // Cut to the exact length of the hostile texts so that the times compare directly; the last
    // rule may end midway.
    static const QString css = stylesheet(censusSize).left(censusSize);
    census(state, css);
}

void BM_CensusUnterminated2MiB(benchmark::State& state) {
    static const QString css = run2MiB(QStringLiteral("--a:"));
    census(state, css);
}

void BM_CensusHyphens2MiB(benchmark::State& state) {
    static const QString css = run2MiB(QStringLiteral("-"));
    census(state, css);
}

void BM_CensusOpenComments2MiB(benchmark::State& state) {
    static const QString css = run2MiB(QStringLiteral("/*a"));
    census(state, css);
}

void BM_CensusOpenFunctions2MiB(benchmark::State& state) {
    // Each piece opens two parentheses and closes one, so the nesting deepens by one every six
    // characters and never returns to zero.
    static const QString css = run2MiB(QStringLiteral("rgb(()"));
    census(state, css);
}

void BM_CensusOpenUses2MiB(benchmark::State& state) {
    static const QString css = run2MiB(QStringLiteral("var( --a"));
    census(state, css);
}

} // namespace

BENCHMARK(BM_ImportCSS5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJSON5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHostileCSS5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusPlain2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusUnterminated2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusHyphens2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusOpenComments2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusOpenFunctions2MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CensusOpenUses2MiB)->Unit(benchmark::kMillisecond);
