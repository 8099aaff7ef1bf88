#include "Picker/SoundRenderer.h"
#include "Picker/Sounds.h"
#include "Platform/AudioOutputDouble.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

using namespace tessik;
using Event = Sounds::Event;

namespace {

QList<SoundPack> testPacks() {
    const auto first = SoundPack::read("first", R"({"sounds": {
        "select": {"source": {"type": "noise"}, "envelope": {"decay": 0.05}},
        "delete": {"source": {"type": "sine", "frequency": 440}, "envelope": {"decay": 0.1}},
        "error": {"source": {"type": "sine", "frequency": 440}, "envelope": {"decay": 20}}
    }})");
    const auto second = SoundPack::read("second", R"({"sounds": {
        "success": {"source": {"type": "triangle", "frequency": 660}, "envelope": {"decay": 0.2}}
    }})");
    return {*first, *second};
}

class SoundsTest : public ::testing::Test {
protected:
    AudioOutputDouble output;
    Sounds sounds{testPacks(), output};

    QList<int> voicesUsed() const {
        QList<int> voices;
        for (const auto& s : output.scheduled)
            voices.append(s.voice);
        return voices;
    }
};

} // namespace

TEST_F(SoundsTest, SetsUpOnTheFirstPlayAndRendersAtTheOutputRate) {
    EXPECT_EQ(output.setUpCalls, 0);
    EXPECT_FALSE(sounds.formatForTesting());
    output.rate = 44100;
    sounds.play(Event::delete_, "first");
    EXPECT_EQ(output.setUpCalls, 1);
    EXPECT_EQ(output.setUpRate, 44100);
    EXPECT_EQ(output.voices.size(), size_t(Sounds::playerCount));
    EXPECT_EQ(sounds.formatForTesting(), 44100);
    ASSERT_EQ(output.scheduled.size(), 1);
    EXPECT_EQ(output.scheduled[0].buffer->size(), size_t((0.1 + 0.1) * 44100));
    EXPECT_EQ(sounds.cacheForTesting().keys(), QStringList{"first/delete"});
}

TEST_F(SoundsTest, FivePlaysGoRoundTheFourVoicesAndTheFifthInterruptsTheFirst) {
    const Event events[] = {Event::pick, Event::delete_, Event::copy, Event::delete_, Event::success};
    for (Event event : events)
        sounds.play(event, "first");
    // "success" is not in the first pack: nothing played for it.
    EXPECT_EQ(voicesUsed(), (QList<int>{0, 1, 2, 3}));
    sounds.play(Event::success, "second");
    EXPECT_EQ(voicesUsed(), (QList<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(output.voices[0], output.scheduled.last().buffer);
    EXPECT_EQ(output.setUpCalls, 1);
}

TEST_F(SoundsTest, PickAndCopyShareOneCachedNoiseUntilATeardown) {
    sounds.play(Event::pick, "first");
    sounds.play(Event::copy, "first");
    EXPECT_EQ(sounds.cacheForTesting().keys(), QStringList{"first/select"});
    ASSERT_EQ(output.scheduled.size(), 2);
    // The same buffer, so the same noise, not a second rendering.
    EXPECT_EQ(output.scheduled[0].buffer, output.scheduled[1].buffer);

    sounds.tearDown();
    EXPECT_TRUE(sounds.cacheForTesting().isEmpty());
    sounds.play(Event::pick, "first");
    ASSERT_EQ(output.scheduled.size(), 3);
    EXPECT_NE(*output.scheduled[2].buffer, *output.scheduled[0].buffer);
}

TEST_F(SoundsTest, ADeviceChangeClearsTheCacheAndTheNextSoundUsesTheNewRate) {
    sounds.play(Event::delete_, "first");
    ASSERT_EQ(sounds.formatForTesting(), 48000);
    output.changeDevice(96000);
    // The teardown runs after the notification, on the event loop.
    EXPECT_EQ(sounds.cacheForTesting().size(), 1);
    ASSERT_TRUE(tessik::testing::waitUntil([&] { return sounds.cacheForTesting().isEmpty(); }));
    EXPECT_EQ(output.tearDownCalls, 1);
    EXPECT_FALSE(sounds.formatForTesting());
    EXPECT_FALSE(output.running);

    sounds.play(Event::delete_, "first");
    EXPECT_EQ(output.setUpCalls, 2);
    EXPECT_EQ(sounds.formatForTesting(), 96000);
    EXPECT_EQ(output.scheduled.last().buffer->size(), size_t((0.1 + 0.1) * 96000));
}

TEST_F(SoundsTest, PackLookUpFallsBackToTheFirstPack) {
    EXPECT_EQ(sounds.pack("second")->id, "second");
    EXPECT_EQ(sounds.pack("Second")->id, "first");
    EXPECT_EQ(sounds.pack("")->id, "first");
    sounds.play(Event::delete_, "no such pack");
    EXPECT_EQ(sounds.cacheForTesting().keys(), QStringList{"first/delete"});
    // The engine is told the pack asked for, whatever is found.
    EXPECT_EQ(sounds.played.last(), std::make_pair(Event::delete_, QStringLiteral("no such pack")));

    AudioOutputDouble silent;
    Sounds empty({}, silent);
    EXPECT_EQ(empty.pack("first"), nullptr);
    empty.play(Event::pick, "first");
    EXPECT_EQ(silent.setUpCalls, 0);
}

TEST_F(SoundsTest, WithoutADeviceItIsSilentLogsOnceAndTriesAgain) {
    output.rate = 0;
    ::testing::internal::CaptureStderr();
    sounds.play(Event::delete_, "first");
    sounds.play(Event::delete_, "first");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(output.setUpCalls, 0);
    EXPECT_TRUE(output.scheduled.isEmpty());
    const auto first = log.find("no audio output device");
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find("no audio output device", first + 1), std::string::npos) << log;
    EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;

    output.rate = 48000;
    sounds.play(Event::delete_, "first");
    EXPECT_EQ(output.scheduled.size(), 1);
}

TEST_F(SoundsTest, AFailedStartIsLoggedAndRetriedWithoutASecondSetUp) {
    output.startFailure = QStringLiteral("device busy");
    ::testing::internal::CaptureStderr();
    sounds.play(Event::delete_, "first");
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("audio engine failed to start: device busy"),
              std::string::npos);
    EXPECT_TRUE(output.scheduled.isEmpty());
    EXPECT_TRUE(sounds.cacheForTesting().isEmpty());

    output.startFailure.reset();
    sounds.play(Event::delete_, "first");
    EXPECT_EQ(output.setUpCalls, 1);
    EXPECT_EQ(output.startCalls, 2);
    EXPECT_EQ(output.scheduled.size(), 1);

    // Stopped from outside: the next play only starts it again, the cache stays.
    output.running = false;
    sounds.play(Event::delete_, "first");
    EXPECT_EQ(output.setUpCalls, 1);
    EXPECT_EQ(output.startCalls, 3);
    EXPECT_EQ(output.scheduled[1].buffer, output.scheduled[0].buffer);
}

TEST_F(SoundsTest, ASoundThatRendersToNothingIsNotCached) {
    ::testing::internal::CaptureStderr();
    sounds.play(Event::error, "first"); // 20 s of decay: longer than a sound may be
    sounds.play(Event::error, "first");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(output.scheduled.isEmpty());
    EXPECT_TRUE(sounds.cacheForTesting().isEmpty());
    EXPECT_NE(log.find("sound refused"), std::string::npos);
}
