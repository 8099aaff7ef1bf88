// Design-token import of large files: a 5 MB stylesheet, a 5 MB design-token
// JSON document, and 5 MB of hostile stylesheet text (unterminated
// declarations and a long run of hyphens) that a backtracking pattern would
// read in quadratic time.

#include "Tokens/TokenImporter.h"

#include <QString>
#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype targetSize = 5 * 1024 * 1024;

QString stylesheet() {
    QString css;
    css.reserve(targetSize + 256);
    int i = 0;
    while (css.size() < targetSize) {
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
    while (css.size() < targetSize / 2)
        css += QStringLiteral("--a: #fff ");
    css += QString(targetSize / 2, u'-');
    return css;
}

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

} // namespace

BENCHMARK(BM_ImportCSS5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportJSON5MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportHostileCSS5MB)->Unit(benchmark::kMillisecond);
