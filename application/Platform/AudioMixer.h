#pragma once

// The mixer behind the audio output. The main thread posts (voice, buffer)
// commands into a fixed lock-free queue; the audio thread takes them and mixes
// the voices, so the audio callback never waits for the main thread.

#include "AudioOutput.h"

#include <QtGlobal>
#include <array>
#include <atomic>
#include <cstddef>
#include <vector>

namespace tessik {

class AudioMixer {
public:
    enum class SampleFormat { UInt8, Int16, Int32, Float };

    explicit AudioMixer(int voices);

    // Main thread. False when the queue is full (the audio thread has stalled).
    bool post(int voice, AudioBuffer buffer);

    // Audio thread: the next frames of the sum of the voices, clipped to -1...1.
    void mix(float* out, qsizetype frames);

    // Audio thread: the next frames in the device's layout: every channel
    // carries the mono mix, interleaved, in the sample format.
    void read(char* out, qsizetype frames, int channels, SampleFormat format);

    static int bytesPerSample(SampleFormat format);

private:
    struct Command {
        int voice = 0;
        AudioBuffer buffer;
    };
    struct Voice {
        AudioBuffer buffer;
        size_t position = 0;
    };
    static constexpr size_t queueSize = 64;

    std::array<Command, queueSize> m_queue;
    std::atomic<size_t> m_head{0}; // written by the main thread
    std::atomic<size_t> m_tail{0}; // written by the audio thread
    std::vector<Voice> m_voices;
    std::vector<float> m_scratch;
};

} // namespace tessik
