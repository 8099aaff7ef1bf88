#include "Platform/AudioOutput.h"
#include "support/WaitUntil.h"

#include <QElapsedTimer>
#include <cmath>
#include <gtest/gtest.h>

using namespace tessik;

// The system output on a real device. Machines without a sound server (CI,
// containers) skip it; there the engine's fake output stands in.
TEST(AudioOutputTest, SystemOutputPlaysInterruptsAndTearsDown) {
    AudioOutput& output = AudioOutput::shared();
    const int rate = output.sampleRate();
    if (rate <= 0) GTEST_SKIP() << "no audio output device";

    ASSERT_TRUE(output.setUp(rate, 4));
    QString error;
    ASSERT_TRUE(output.start(error)) << error.toStdString();
    ASSERT_TRUE(tessik::testing::waitUntil([&] { return output.isRunning(); }));

    std::vector<float> tone(size_t(rate / 5));
    for (size_t j = 0; j < tone.size(); ++j)
        tone[j] = float(0.2 * std::sin(2 * M_PI * 440 * double(j) / rate));
    const auto buffer = std::make_shared<const std::vector<float>>(std::move(tone));
    for (int i = 0; i < 6; ++i)
        output.schedule(i % 4, buffer);
    // The main thread is busy for a while: the output keeps running on its own.
    QElapsedTimer busy;
    busy.start();
    while (busy.elapsed() < 300) {
    }
    EXPECT_TRUE(output.isRunning());

    output.tearDown();
    EXPECT_FALSE(output.isRunning());
    // Set up again, as after a change of device.
    ASSERT_TRUE(output.setUp(output.sampleRate(), 4));
    ASSERT_TRUE(output.start(error)) << error.toStdString();
    output.schedule(0, buffer);
    output.tearDown();
}
