// What a picture decoder does after its last read, which no cancel stops:
// for each kind the extraction sheet reads, the largest picture its bounds
// let through, with its data cut short after the header, decoded whole, in
// a QApplication as the program has one.
// The bounds in Extract/PictureDecoder keep each to a few tenths of a
// second; a progressive JPEG is the one its decoder holds whole.
#include "Extract/ImagePixels.h"
#include "Extract/PictureDecoder.h"
#include "application/Extract/ExtractTestSupport.h"
#include "application/Extract/PictureBombs.h"
#include "support/BenchApplication.h"

#include <benchmark/benchmark.h>
#include <cmath>

using namespace tessik;

namespace {

QByteArray largestCutShort(const PictureKind& kind) {
    const int side = int(std::sqrt(double(kind.maxPixels)));
    if (kind.format == "png") return extracttest::transparentPNG(quint32(side)).left(4096);
    if (kind.format == "jpeg") return picturebombs::jpegDeclaring(side, side);
    if (kind.format == "gif") return picturebombs::gifDeclaring(side, side);
    if (kind.format == "bmp") return picturebombs::bmpDeclaring(side, side);
    return {};
}

void decodeCutShort(benchmark::State& state, const QByteArray& bytes) {
    bench::application("bench_app_picture_bounds");
    bool decoded = false;
    for (auto _ : state) {
        const DecodedPicture picture = PictureDecoder::decode(bytes, imageReadSide);
        decoded = !picture.image.isNull();
        benchmark::DoNotOptimize(picture);
    }
    // A PNG cut short ends at its first missing byte: its cost is in reading.
    state.counters["decoded"] = decoded ? 1 : 0;
}

void registerAll() {
    for (const PictureKind& kind : PictureDecoder::kinds())
        benchmark::RegisterBenchmark(("cutShort/" + kind.name.toStdString()).c_str(), decodeCutShort,
                                     largestCutShort(kind))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    // 8 million pixels at 4:2:0: the most a JPEG held whole may have.
    benchmark::RegisterBenchmark("cutShort/progressive JPEG", decodeCutShort,
                                 picturebombs::jpegDeclaring(2828, 2828, true))
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

} // namespace

int main(int argc, char** argv) {
    bench::application("bench_app_picture_bounds");
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
