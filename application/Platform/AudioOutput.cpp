#include "AudioOutput.h"

#include "Foundation/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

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

constexpr char moduleFileName[] = "libtessik-audio.so";

// Beside the program (the build tree and a relocated install), then where
// `cmake --install` puts it. Never a path from the environment.
QStringList moduleCandidates() {
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QDir(QCoreApplication::applicationDirPath()).filePath(QLatin1String(moduleFileName));
    candidates << QDir(QStringLiteral(TESSIK_AUDIO_MODULE_DIR)).filePath(QLatin1String(moduleFileName));
    return candidates;
}

AudioOutput* loadSystemOutput() {
    using Factory = AudioOutput* (*)();
    QStringList problems;
    for (const QString& path : moduleCandidates()) {
        if (!QFileInfo::exists(path)) continue;
        // Never unloaded: the output's thread and objects live until the end.
        auto* module = new QLibrary(path);
        if (auto factory = reinterpret_cast<Factory>(module->resolve("tessikCreateSystemAudioOutput")))
            return factory();
        problems << module->errorString();
        delete module;
    }
    Log::info(QStringLiteral("sound output module not available") +
              (problems.isEmpty() ? QString() : QStringLiteral(": ") + problems.join(QStringLiteral("; "))));
    return nullptr;
}

// Loaded once, on first use.
AudioOutput* systemOutput() {
    static AudioOutput* const loaded = loadSystemOutput();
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

bool AudioOutput::hasSystemOutput() { return systemOutput() != nullptr; }

void AudioOutput::setShared(AudioOutput* override) { sharedOverride = override; }

} // namespace tessik
