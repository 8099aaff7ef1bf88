#pragma once

// The sound output: a few mono voices at the output device's sample rate.
// A buffer handed to a voice is immutable and shared; the voice plays it from
// the start and cuts off whatever it still played. Main thread only.

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace tessik {

using AudioBuffer = std::shared_ptr<const std::vector<float>>;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;

    // The current output device's sample rate; 0 when there is no device.
    virtual int sampleRate() = 0;
    // Prepares the voices at the rate (mono, 32-bit float); false when the
    // output cannot take that format.
    virtual bool setUp(int sampleRate, int voices) = 0;
    virtual bool isRunning() const = 0;
    // Starts the prepared voices; false with a description when the device refuses.
    virtual bool start(QString& error) = 0;
    // Plays the buffer on the voice at once, interrupting it.
    virtual void schedule(int voice, AudioBuffer buffer) = 0;
    // Stops the output and drops the voices; setUp starts over.
    virtual void tearDown() = 0;

    // Called on the main thread when the devices or the default output changed.
    std::function<void()> onConfigurationChange;

    // QAudioSink on the default device, from the sound module loaded on first
    // use; a silent output without a device where the module is missing.
    static AudioOutput& shared();
    static void setSharedForTesting(AudioOutput* override); // tests install a double; nullptr restores
};

} // namespace tessik
