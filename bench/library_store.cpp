// Saving and loading large palettes, and the nearest-swatch search that runs
// on every loupe frame while token matching is on.

#include "Palettes/FileStore.h"
#include "Palettes/JSONCoding.h"
#include "Palettes/NearestSwatch.h"
#include "Palettes/PaletteFileReader.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <memory>
#include <unistd.h>

#include <cstdio>

using namespace tessik;

namespace {

ColorValue colorAt(int i) {
    return ColorValue::sRGB8(i * 37 % 256, i * 91 % 256, i * 13 % 256);
}

// Ten top-level palettes, each with ten children, swatches spread evenly.
QList<Palette> library(int swatchCount) {
    const QDateTime t = QDateTime::currentDateTimeUtc();
    QList<Palette> palettes;
    int made = 0;
    for (int p = 0; p < 10; ++p) {
        Palette top(QUuid::createUuid(), QStringLiteral("Palette %1").arg(p), {}, {}, {}, t, t);
        for (int c = 0; c < 10; ++c) {
            Palette child(QUuid::createUuid(), QStringLiteral("Group %1").arg(c), {}, {}, {}, t, t);
            for (int s = 0; s < swatchCount / 100; ++s, ++made)
                child.swatches.append(
                    Swatch(QUuid::createUuid(), colorAt(made), QStringLiteral("%1").arg(s * 100), {}, t));
            top.children.append(child);
        }
        palettes.append(top);
    }
    return palettes;
}

Palette onePalette(int swatchCount) {
    const QDateTime t = QDateTime::currentDateTimeUtc();
    Palette p(QUuid::createUuid(), QStringLiteral("Big"), {}, {}, {}, t, t);
    for (int i = 0; i < swatchCount; ++i)
        p.swatches.append(Swatch(QUuid::createUuid(), colorAt(i), QStringLiteral("Swatch %1").arg(i), {}, t));
    return p;
}

void BM_SavePalette(benchmark::State& state) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    const Palette p = onePalette(static_cast<int>(state.range(0)));
    for (auto _ : state)
        store.save(p);
}
BENCHMARK(BM_SavePalette)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Deleting 5 palettes of 1,000 swatches from a library of 5 or of 200 such
// palettes, read by the store as at launch: a delete reads the file it
// deletes, never the rest of the library, so both cost the same.
void BM_DeleteFivePalettes(benchmark::State& state) {
    QTemporaryDir dir;
    QList<Palette> palettes;
    {
        FileStore writer(dir.path());
        for (int i = 0; i < state.range(0); ++i) {
            palettes.append(onePalette(1000));
            writer.save(palettes.back());
        }
    }
    FileStore store(dir.path());
    benchmark::DoNotOptimize(store.loadPalettes().size());
    ::sync();
    for (auto _ : state) {
        state.PauseTiming();
        // The five back on disk, as the store wrote them.
        for (int i = 0; i < 5; ++i)
            store.save(palettes[i]);
        state.ResumeTiming();
        for (int i = 0; i < 5; ++i)
            store.deletePalette(palettes[i].id);
    }
}
BENCHMARK(BM_DeleteFivePalettes)->Arg(5)->Arg(200)->Iterations(20)->Unit(benchmark::kMillisecond);

// A stream of edits to one large palette, each saved as the library saves it:
// checked against what the store last wrote, then put in place. The CPU time
// per edit is what the check adds to a save.
void BM_EditStream(benchmark::State& state) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    Palette p = onePalette(static_cast<int>(state.range(0)));
    store.save(p);
    const QString path = store.palettePath(p.id);
    int edit = 0;
    for (auto _ : state) {
        p.swatches.mutableAt(edit % p.swatches.size()).name = QStringLiteral("Edit %1").arg(edit);
        ++edit;
        store.saveUnlessChanged(p, store.takenIn(path));
    }
}
BENCHMARK(BM_EditStream)->Arg(10000)->Iterations(1000)->Unit(benchmark::kMillisecond);

void BM_LoadPalettes(benchmark::State& state) {
    QTemporaryDir dir;
    FileStore store(dir.path());
    store.save(onePalette(static_cast<int>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadPalettes());
}
BENCHMARK(BM_LoadPalettes)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A big library as a picker fills it: 200 palettes of 1,000 unnamed swatches
// (about 78 MB of JSON), written once for every benchmark below and removed
// when the run ends (a static's destructor), so runs leave nothing behind.
const QTemporaryDir& bigLibrary() {
    static const std::unique_ptr<QTemporaryDir> dir = [] {
        auto made = std::make_unique<QTemporaryDir>();
        const FileStore store(made->path());
        const QDateTime t = QDateTime::currentDateTimeUtc();
        int colour = 0;
        for (int p = 0; p < 200; ++p) {
            Palette palette(QUuid::createUuid(), QStringLiteral("Palette %1").arg(p), {}, {}, {}, t, t);
            palette.sortIndex = p;
            for (int s = 0; s < 1000; ++s)
                palette.swatches.append(Swatch(QUuid::createUuid(), colorAt(colour++), {}, {}, t));
            store.save(palette);
        }
        return made;
    }();
    return *dir;
}

qint64 folderBytes(const QString& path) {
    qint64 total = 0;
    QDirIterator it(path, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += QFileInfo(it.next()).size();
    return total;
}

// Resident memory of this process, from /proc/self/statm.
double residentMegabytes() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Loading the whole big library with its history and formats, as the launch
// does, with the shared pool's threads (the argument; 0: the calling thread
// alone, one file after another).
void BM_LoadBigLibrary(benchmark::State& state) {
    const FileStore store(bigLibrary().path());
    QThreadPool* pool = QThreadPool::globalInstance();
    const int threads = pool->maxThreadCount();
    pool->setMaxThreadCount(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.loadContents());
    pool->setMaxThreadCount(threads);
    state.counters["json_MB"] = double(folderBytes(bigLibrary().path())) / (1024.0 * 1024.0);
}
BENCHMARK(BM_LoadBigLibrary)
    ->Arg(0)
    ->Arg(QThread::idealThreadCount())
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the loaded big library holds in memory: resident growth over the load,
// once what decoding freed is handed back, against the size of its JSON.
void BM_BigLibraryMemory(benchmark::State& state) {
    const FileStore store(bigLibrary().path());
    const double json = double(folderBytes(bigLibrary().path())) / (1024.0 * 1024.0);
    double growth = 0;
    for (auto _ : state) {
        malloc_trim(0);
        const double before = residentMegabytes();
        const FileStore::Contents contents = store.loadContents();
        // As the launch's read ahead does: what decoding freed goes back.
        malloc_trim(0);
        growth = residentMegabytes() - before;
        benchmark::DoNotOptimize(contents);
    }
    state.counters["json_MB"] = json;
    state.counters["rss_growth_MB"] = growth;
    state.counters["growth_per_json"] = growth / json;
    state.counters["swatch_bytes"] = double(sizeof(Swatch));
}
BENCHMARK(BM_BigLibraryMemory)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// One palette file of 1,000 swatches as the store writes it, read by the
// quick reader (0) or through the document tree (1), as the launch did before.
void BM_ReadPaletteFile(benchmark::State& state) {
    const QByteArray bytes = JSONCoding::encode(onePalette(1000).toJSON());
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(PaletteFileReader::read(bytes));
        else
            benchmark::DoNotOptimize(Palette::fromJSON(*JSONCoding::decode(bytes)));
    }
    state.SetBytesProcessed(qint64(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadPaletteFile)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_NearestSwatches(benchmark::State& state) {
    const QList<Palette> palettes = library(static_cast<int>(state.range(0)));
    const ColorValue target = ColorValue::sRGB8(13, 117, 238);
    for (auto _ : state)
        benchmark::DoNotOptimize(nearestSwatches(palettes, target, 8));
}
BENCHMARK(BM_NearestSwatches)->Arg(10000)->Arg(20000)->Unit(benchmark::kMicrosecond);

} // namespace
