#include "Platform/AudioMixer.h"

#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace tessik;

namespace {

AudioBuffer buffer(std::vector<float> samples) {
    return std::make_shared<const std::vector<float>>(std::move(samples));
}

std::vector<float> mix(AudioMixer& mixer, qsizetype frames) {
    std::vector<float> out(size_t(frames), 99.0f);
    mixer.mix(out.data(), frames);
    return out;
}

} // namespace

TEST(AudioMixerTest, VoicesAddUpClipAndEndAndANewBufferInterrupts) {
    AudioMixer mixer(2);
    EXPECT_EQ(mix(mixer, 2), (std::vector<float>{0, 0}));
    mixer.post(0, buffer({0.5f, 0.5f, 0.5f, 0.5f}));
    mixer.post(1, buffer({0.75f, -0.25f}));
    EXPECT_EQ(mix(mixer, 3), (std::vector<float>{1.0f, 0.25f, 0.5f}));
    // Voice 0 is cut off by the next buffer on it and starts that from its beginning.
    mixer.post(0, buffer({0.1f, 0.2f}));
    EXPECT_EQ(mix(mixer, 3), (std::vector<float>{0.1f, 0.2f, 0.0f}));
    // A voice out of range is ignored.
    mixer.post(7, buffer({0.3f}));
    EXPECT_EQ(mix(mixer, 1), (std::vector<float>{0.0f}));
}

TEST(AudioMixerTest, ConvertsToTheDeviceLayout) {
    struct Case {
        AudioMixer::SampleFormat format;
        std::vector<unsigned char> bytes; // two channels of 0.5 then -1
    };
    const Case cases[] = {
        {AudioMixer::SampleFormat::UInt8, {192, 192, 1, 1}},
        {AudioMixer::SampleFormat::Int16, {0x00, 0x40, 0x00, 0x40, 0x01, 0x80, 0x01, 0x80}},
    };
    for (const Case& c : cases) {
        AudioMixer mixer(1);
        mixer.post(0, buffer({0.5f, -1.0f}));
        std::vector<unsigned char> out(c.bytes.size());
        mixer.read(reinterpret_cast<char*>(out.data()), 2, 2, c.format);
        EXPECT_EQ(out, c.bytes);
    }
    AudioMixer mixer(1);
    mixer.post(0, buffer({0.25f}));
    float out[3];
    mixer.read(reinterpret_cast<char*>(out), 1, 3, AudioMixer::SampleFormat::Float);
    EXPECT_EQ(std::vector<float>(out, out + 3), (std::vector<float>{0.25f, 0.25f, 0.25f}));
}

TEST(AudioMixerTest, TakesBuffersFromAnotherThreadInOrder) {
    AudioMixer mixer(1);
    std::thread producer([&] {
        for (int i = 1; i <= 1000; ++i)
            while (!mixer.post(0, buffer({float(i) / 1000})))
                std::this_thread::yield();
    });
    float last = 0;
    int seen = 0;
    while (last < 1.0f) {
        float sample;
        mixer.mix(&sample, 1);
        if (sample != 0) {
            EXPECT_GE(sample, last);
            last = sample;
            ++seen;
        }
    }
    producer.join();
    EXPECT_GT(seen, 0);
}
