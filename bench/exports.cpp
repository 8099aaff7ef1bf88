// Every export kind's whole file for palettes of named colours, two levels
// deep: what Copy and Save make. The export sheet makes files above a
// colour count off the main thread; these figures are where that bound
// comes from (the slowest kind at that count should stay well under a frame
// or two).

#include "Palettes/Exporters.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QUuid>

using namespace tessik;

namespace {

Palette named(qsizetype colours) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QStringList hues = {"Blue", "Red", "Green", "Slate", "Amber", "Violet", "Teal", "Rose"};
    QList<Palette> groups;
    const qsizetype perGroup = 100;
    for (qsizetype g = 0; g * perGroup < colours; ++g) {
        SwatchArray swatches;
        for (qsizetype i = g * perGroup; i < std::min(colours, (g + 1) * perGroup); ++i)
            swatches.append(Swatch(
                QUuid::createUuid(), ColorValue::sRGB8(int(i % 256), int((i / 256) % 256), 90),
                hues[i % hues.size()] + QStringLiteral(" %1").arg((i % 10 + 1) * 100), QString(), now));
        groups.append(Palette(QUuid::createUuid(), QStringLiteral("Group %1").arg(g), QString(), swatches, {},
                              now, now));
    }
    return Palette(QUuid::createUuid(), QStringLiteral("Brand"), QString(), SwatchArray(), groups, now, now);
}

void BM_Export(benchmark::State& state) {
    const auto kind = PaletteExporter::allKinds()[std::size_t(state.range(0))];
    const Palette palette = named(state.range(1));
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteExporter::export_(palette, kind, ColorFormat::hex()));
    state.SetLabel(PaletteExporter::toRawValue(kind).toStdString());
    state.SetItemsProcessed(state.iterations() * state.range(1));
}
BENCHMARK(BM_Export)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {1000, 5000}})
    ->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// Two colours under a name of range(1) characters: the names' length costs
// as the colours do.
void BM_ExportLongName(benchmark::State& state) {
    const auto kind = PaletteExporter::allKinds()[std::size_t(state.range(0))];
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString name = QStringLiteral("Brand colours for spring ")
                             .repeated(int(state.range(1) / 25 + 1))
                             .left(state.range(1));
    SwatchArray two;
    two.append(Swatch(QUuid::createUuid(), ColorValue::sRGB8(1, 2, 3), name, QString(), now));
    two.append(
        Swatch(QUuid::createUuid(), ColorValue::sRGB8(4, 5, 6), QStringLiteral("Blue"), QString(), now));
    const Palette palette(QUuid::createUuid(), name, QString(), two, {}, now, now);
    for (auto _ : state)
        benchmark::DoNotOptimize(PaletteExporter::export_(palette, kind, ColorFormat::hex()));
    state.SetLabel(PaletteExporter::toRawValue(kind).toStdString());
}
BENCHMARK(BM_ExportLongName)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 10, 1), {100'000}})
    ->Unit(benchmark::kMillisecond);

} // namespace
