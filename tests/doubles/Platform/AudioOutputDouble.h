#pragma once

#include "Platform/AudioOutput.h"

#include <QList>
#include <optional>

namespace tessik {

// Test double: a device of a settable rate that remembers what each voice got.
class AudioOutputDouble final : public AudioOutput {
public:
    struct Scheduled {
        int voice;
        AudioBuffer buffer;
    };

    int sampleRate() override { return rate; }
    bool setUp(int sampleRate, int voiceCount) override {
        ++setUpCalls;
        setUpRate = sampleRate;
        voices.assign(size_t(voiceCount), nullptr);
        return true;
    }
    bool isRunning() const override { return running; }
    bool start(QString& error) override {
        ++startCalls;
        if (startFailure) {
            error = *startFailure;
            return false;
        }
        running = true;
        return true;
    }
    void schedule(int voice, AudioBuffer buffer) override {
        scheduled.append({voice, buffer});
        voices.at(size_t(voice)) = std::move(buffer);
    }
    void tearDown() override {
        ++tearDownCalls;
        running = false;
        voices.clear();
    }

    // The device changes to one of another rate.
    void changeDevice(int newRate) {
        rate = newRate;
        if (onConfigurationChange) onConfigurationChange();
    }

    int rate = 48000;
    bool running = false;
    // When set, start fails with this description.
    std::optional<QString> startFailure;
    int setUpCalls = 0, startCalls = 0, tearDownCalls = 0;
    int setUpRate = 0;
    QList<Scheduled> scheduled;
    std::vector<AudioBuffer> voices; // what each voice plays now
};

} // namespace tessik
