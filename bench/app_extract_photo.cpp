// A palette from a 12-megapixel camera photo, the whole way from the file to
// the colours, as the extraction sheet does it (read at a reduced size,
// reduce to 256 pixels, cluster), beside ImageMagick doing the same job
// (`convert IMG -resize 256x256 -colors 8`) in the same run.
#include "Extract/ImagePixels.h"
#include "Palettes/PaletteExtractor.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdlib>

using namespace tessik;

namespace {

// Made once per run with ImageMagick: a plasma field, which has the smooth
// shading and the noise of a photo, at 4000 x 3000.
const QString& photo() {
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString file = dir.filePath(QStringLiteral("photo-12mp.jpg"));
        const int made = QProcess::execute(
            QStringLiteral("convert"), {QStringLiteral("-seed"), QStringLiteral("7"), QStringLiteral("-size"),
                                        QStringLiteral("4000x3000"), QStringLiteral("plasma:"),
                                        QStringLiteral("-quality"), QStringLiteral("90"), file});
        if (made != 0 || !QFile::exists(file)) {
            std::fprintf(stderr, "ImageMagick's convert could not make the test photo\n");
            std::exit(1);
        }
        return file;
    }();
    return path;
}

void sheetPalette(benchmark::State& state) {
    const QString path = photo();
    const PaletteExtractor::Options options(8, PaletteExtractor::Mode::dominant, true);
    for (auto _ : state) {
        const QImage image = readImageForTesting(path);
        const auto pixels = ImagePixels::make(image, 256);
        benchmark::DoNotOptimize(PaletteExtractor::extract(pixels->pixels(), options));
    }
}
BENCHMARK(sheetPalette)->Unit(benchmark::kMillisecond)->UseRealTime();

void imageMagickPalette(benchmark::State& state) {
    const QString path = photo();
    QTemporaryDir out;
    const QString result = out.filePath(QStringLiteral("palette.png"));
    for (auto _ : state) {
        const int status = QProcess::execute(QStringLiteral("convert"),
                                             {path, QStringLiteral("-resize"), QStringLiteral("256x256"),
                                              QStringLiteral("-colors"), QStringLiteral("8"), result});
        if (status != 0) state.SkipWithError("convert failed");
    }
}
BENCHMARK(imageMagickPalette)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
