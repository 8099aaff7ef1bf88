/*
 * Takes sounds from one thread and sums them on another without a lock. post() fills a ring slot
 * and then moves the head; mix() hands each waiting slot's buffer to its voice, moves the tail and
 * adds up the playing voices, and read() turns that sum into the device's format. Each index has a
 * single writer, so this holds only with one posting and one mixing thread.
 */
#include "AudioMixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tessik {

AudioMixer::AudioMixer(int voices) : m_voices(size_t(std::max(voices, 1))) {}

bool AudioMixer::post(int voice, AudioBuffer buffer) {
    const size_t head = m_head.load(std::memory_order_relaxed);
    // The unsigned difference counts the waiting commands: head 70 and tail 6 give 64, a full
    // queue, and the buffer is not taken.
    if (head - m_tail.load(std::memory_order_acquire) >= queueSize) return false;
    m_queue[head % queueSize] = {voice, std::move(buffer)};
    // Stored after the slot is filled: the release pairs with the acquire in mix(), which then
    // sees the whole command.
    m_head.store(head + 1, std::memory_order_release);
    return true;
}

void AudioMixer::mix(float* out, qsizetype frames) {
    const size_t head = m_head.load(std::memory_order_acquire);
    size_t tail = m_tail.load(std::memory_order_relaxed);
    for (; tail != head; ++tail) {
        Command& command = m_queue[tail % queueSize];
        if (command.voice >= 0 && size_t(command.voice) < m_voices.size())
            m_voices[size_t(command.voice)] = {std::move(command.buffer), 0};
        // Empties the slot even when the voice number was out of range, so it keeps no buffer
        // alive.
        command.buffer.reset();
    }
    m_tail.store(tail, std::memory_order_release);

    std::fill(out, out + frames, 0.0f);
    for (Voice& voice : m_voices) {
        if (!voice.buffer) continue;
        const std::vector<float>& samples = *voice.buffer;
        // The position never exceeds the size while a buffer is held, so the subtraction cannot
        // wrap.
        const size_t count = std::min(size_t(frames), samples.size() - voice.position);
        for (size_t i = 0; i < count; ++i)
            out[i] += samples[voice.position + i];
        voice.position += count;
        if (voice.position >= samples.size()) voice.buffer.reset();
    }
    // Clipped only after the full sum: 0.8 + 0.7 - 0.6 comes out as 0.9.
    for (qsizetype i = 0; i < frames; ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

int AudioMixer::bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::UInt8:
        return 1;
    case SampleFormat::Int16:
        return 2;
    case SampleFormat::Int32:
        return 4;
    case SampleFormat::Float:
        return 4;
    }
    return 4;
}

void AudioMixer::read(char* out, qsizetype frames, int channels, SampleFormat format) {
    if (m_scratch.size() < size_t(frames)) m_scratch.resize(size_t(frames));
    mix(m_scratch.data(), frames);
    const int width = bytesPerSample(format);
    for (qsizetype i = 0; i < frames; ++i) {
        const float s = m_scratch[size_t(i)];
        for (int c = 0; c < channels; ++c, out += width) {
            switch (format) {
            case SampleFormat::UInt8:
                *reinterpret_cast<quint8*>(out) = quint8(std::lround(s * 127.0f) + 128);
                break;
            case SampleFormat::Int16: {
                const qint16 v = qint16(std::lround(s * 32767.0f));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            case SampleFormat::Int32: {
                // As a float the factor would round to 2147483648, which overflows at full scale;
                // a double holds it exactly.
                const qint32 v = qint32(std::llround(double(s) * 2147483647.0));
                std::memcpy(out, &v, sizeof v);
                break;
            }
            case SampleFormat::Float:
                std::memcpy(out, &s, sizeof s);
                break;
            }
        }
    }
}

} // namespace tessik
