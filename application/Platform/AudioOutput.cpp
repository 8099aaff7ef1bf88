#include "AudioOutput.h"

#include "Platform/ProgramModule.h"

namespace tessik {
namespace {

// Where the system output module is not there, sounds are silent: the engine
// sees an output without a device and says so once.
class SilentAudioOutput final : public AudioOutput {
public:
    int sampleRate() override { return 0; }
    bool setUp(int, int) override { return false; }
    bool isRunning() const override { return false; }
    bool start(QString& error) override {
        error = QStringLiteral("no sound output");
        return false;
    }
    void schedule(int, AudioBuffer) override {}
    void tearDown() override {}
};

// Loaded once, on first use.
AudioOutput* systemOutput() {
    static AudioOutput* const loaded = ProgramModule::make<AudioOutput>(
        "libtessik-audio.so", "tessikCreateSystemAudioOutput", QStringLiteral("sound output module"));
    return loaded;
}

AudioOutput* sharedOverride = nullptr;

} // namespace

AudioOutput& AudioOutput::shared() {
    if (sharedOverride) return *sharedOverride;
    if (AudioOutput* output = systemOutput()) return *output;
    static SilentAudioOutput silent;
    return silent;
}

void AudioOutput::setSharedForTesting(AudioOutput* override) {
    sharedOverride = override;
}

} // namespace tessik
