// One interface sound: rendered on its first play (on the main thread, so it
// must stay well under a frame) and served from the cache on every later one.
#include "Picker/SoundRenderer.h"
#include "Picker/Sounds.h"
#include "Platform/AudioOutput.h"

#include <benchmark/benchmark.h>

using namespace tessik;

namespace {

// An output that takes every buffer and plays nothing.
class DiscardingOutput final : public AudioOutput {
public:
    int sampleRate() override { return 48000; }
    bool setUp(int, int) override { return true; }
    bool isRunning() const override { return running; }
    bool start(QString&) override { return running = true; }
    void schedule(int, AudioBuffer buffer) override { benchmark::DoNotOptimize(buffer.get()); }
    void tearDown() override { running = false; }
    bool running = false;
};

const Sound& shippedSound(const QString& pack, const QString& key) {
    static const QList<SoundPack> packs = Sounds::loadPacks();
    for (const SoundPack& p : packs)
        if (p.id == pack) return p.sounds.find(key).value();
    std::abort();
}

// The default pack's pick, and the longest sound we ship (three layers, 0.7 s).
void renderFirstUse(benchmark::State& state, const char* pack, const char* key) {
    const Sound& sound = shippedSound(pack, key);
    for (auto _ : state)
        benchmark::DoNotOptimize(SoundRenderer::render(sound, 48000));
}
BENCHMARK_CAPTURE(renderFirstUse, mechanical_select, "mechanical", "select")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(renderFirstUse, soft_success, "soft", "success")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(renderFirstUse, crisp_delete, "crisp", "delete")->Unit(benchmark::kMicrosecond);

void playCached(benchmark::State& state) {
    DiscardingOutput output;
    Sounds sounds(Sounds::loadPacks(), output);
    sounds.play(Sounds::Event::pick, "mechanical");
    for (auto _ : state)
        sounds.play(Sounds::Event::pick, "mechanical");
}
BENCHMARK(playCached)->Unit(benchmark::kMicrosecond);

} // namespace
