/*
 * Checks channel allocation, volumes, completion events and refusals of the audio module. The
 * fixture installs a fake backend, loads two tiny wav files through it and collects log lines.
 * Tests start sounds with audio::play, end them by hand with finish on the fake, and read the
 * result back from the audio functions or from the fake's records. The last two tests swap in the
 * desktop backend instead, where the scheduler clock or a stop ends the sounds.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "engine/audio/audio.h"
#include "engine/core/errors.h"
#include "engine/time/scheduler.h"
#include "support/test_support.h"

namespace audio = engine::audio;

namespace {

// The listener is stored for later, and the lambdas passed here capture test locals by reference,
// so a sound with such a listener has to end before its test returns.
audio::PlayOptions from(int channel, int loops = 0, audio::CompletionListener onComplete = {}) {
    audio::PlayOptions o;
    o.channel = channel;
    o.loops = loops;
    o.onComplete = std::move(onComplete);
    return o;
}

// A valid, very short 8 kHz mono 16-bit wav file.
std::string writeWav(const std::string& path) {
    // The stream closes when the function returns, so the whole file is on disk before loadSound
    // opens it.
    std::ofstream f(path, std::ios::binary);
    // Writes the integer's own bytes, which matches the little-endian order of RIFF only on a
    // little-endian host.
    auto u32 = [&](std::uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
    const std::uint32_t samples = 80;
    f.write("RIFF", 4);
    // The RIFF size counts what follows this field: 36 header bytes plus 80 samples of 2 bytes, so
    // 196. The data size further down is the 160 alone.
    u32(36 + samples * 2);
    f.write("WAVEfmt ", 8);
    // The fields depend on each other: 8000 samples a second times 2 bytes gives the 16000 byte
    // rate, and one 16-bit mono sample gives the block size of 2. 80 samples last 10 ms.
    u32(16), u16(1), u16(1), u32(8000), u32(16000), u16(2), u16(16);
    f.write("data", 4);
    u32(samples * 2);
    for (std::uint32_t i = 0; i < samples; ++i) u16(0);
    return path;
}

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::time::resetScheduler();
        audio::installBackend(true);
        dir_ = testsupport::freshDir("audio");
        click_ = audio::loadSound(writeWav(dir_ + "/click.wav"));
        music_ = audio::loadSound(writeWav(dir_ + "/music.wav"));
        ASSERT_NE(click_, 0u);
        ASSERT_NE(music_, 0u);
        // Set after the loads, so logs_ holds only what the test body causes and a test can
        // compare exact line counts.
        engine::setLogSink([this](const std::string& line) { logs_.push_back(line); });
    }
    void TearDown() override {
        // The sink captures this fixture, so it goes first, before the resets can log and before
        // the object is destroyed.
        engine::setLogSink({});
        audio::resetBackend();
        engine::time::resetScheduler();
    }
    // Dereferences without a check, so it is for tests that keep the fake backend from SetUp.
    audio::FakeAudio& fake() { return *audio::fake(); }

    std::string dir_;
    audio::SoundId click_ = 0, music_ = 0;
    std::vector<std::string> logs_;
};

TEST_F(AudioTest, PlaysTakeTheFirstFreeChannelAtOrAbove) {
    std::vector<audio::CompletionEvent> ends;
    auto record = [&](const audio::CompletionEvent& e) { ends.push_back(e); };

    EXPECT_EQ(audio::play(click_, from(2, 0, record)), 2);
    EXPECT_EQ(audio::play(click_, from(2, 0, record)), 3);
    EXPECT_EQ(audio::play(music_, from(1, -1)), 1);
    // Channels 1, 2 and 3 are busy by now, so the search from 1 ends at 4.
    EXPECT_EQ(audio::play(click_, from(1)), 4);
    EXPECT_EQ(audio::channelSound(1), music_);

    // A finished sound frees its channel for the next play from 2.
    ASSERT_TRUE(fake().finish(2));
    EXPECT_FALSE(audio::isChannelActive(2));
    EXPECT_EQ(audio::play(click_, from(2)), 2);

    // Stopping reports "not completed"; a stopped channel cannot be finished.
    audio::stop(3);
    EXPECT_FALSE(fake().finish(3));
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[0].channel, 2);
    EXPECT_TRUE(ends[0].completed);
    EXPECT_EQ(ends[1].channel, 3);
    EXPECT_FALSE(ends[1].completed);

    // Full from 30: the last channels fill up, then nothing plays.
    EXPECT_EQ(audio::play(click_, from(31)), 31);
    EXPECT_EQ(audio::play(click_, from(31)), 32);
    // 0 means no free channel at or above the start. The search does not wrap round to lower
    // numbers: channel 3 is free here, as the search from 1 shows.
    EXPECT_EQ(audio::play(click_, from(31)), 0);
    EXPECT_EQ(audio::findFreeChannel(31), 0);
    EXPECT_EQ(audio::findFreeChannel(1), 3);

    audio::stopAll();
    for (int c = 1; c <= audio::kChannels; ++c) EXPECT_FALSE(audio::isChannelActive(c)) << c;
    EXPECT_EQ(fake().playing(1), nullptr);
}

TEST_F(AudioTest, RecordsFileAndLoops) {
    audio::play(click_, from(2));
    audio::play(click_, from(2, 3));
    audio::play(music_, from(1, -1));
    // Any negative count is endless: -7 is recorded as -1, the same as the play before it.
    audio::play(music_, from(1, -7));
    const auto& plays = fake().plays();
    ASSERT_EQ(plays.size(), 4u);
    EXPECT_EQ(plays[0].file, dir_ + "/click.wav");
    EXPECT_EQ(plays[0].loops, 0);
    EXPECT_EQ(plays[1].loops, 3);
    EXPECT_EQ(plays[2].file, dir_ + "/music.wav");
    EXPECT_EQ(plays[2].loops, -1);
    EXPECT_EQ(plays[3].loops, -1);
    EXPECT_EQ(plays[3].channel, 4);

    // A listener may start the next sound on the channel that just ended.
    audio::play(click_, from(10, 0, [&](const audio::CompletionEvent& e) { audio::play(music_, from(e.channel)); }));
    fake().finish(10);
    ASSERT_NE(fake().playing(10), nullptr);
    EXPECT_EQ(fake().playing(10)->file, dir_ + "/music.wav");
}

// The backend receives the product of both volumes, 0.5 * 0.8 = 0.4. A change to either factor
// reaches a sound that is already playing.
TEST_F(AudioTest, ChannelVolumeTimesMaster) {
    audio::setVolume(2, 0.5);
    audio::setMasterVolume(0.8);
    audio::play(click_, from(2));
    ASSERT_NE(fake().playing(2), nullptr);
    EXPECT_DOUBLE_EQ(fake().playing(2)->volume, 0.4);

    audio::setMasterVolume(0.5);
    EXPECT_DOUBLE_EQ(fake().playing(2)->volume, 0.25);
    audio::setVolume(2, 1.7);  // clamped
    EXPECT_DOUBLE_EQ(audio::volume(2), 1.0);
    EXPECT_DOUBLE_EQ(fake().playing(2)->volume, 0.5);

    // The channel keeps its volume after the sound ends.
    fake().finish(2);
    EXPECT_DOUBLE_EQ(audio::volume(2), 1.0);
    EXPECT_DOUBLE_EQ(audio::volume(3), 1.0);
    // Channels count from 1 to 32. Setting one outside that range has no effect, and reading one
    // gives 0.
    audio::setVolume(0, 0.3);  // no such channel
    audio::setVolume(33, 0.3);
    EXPECT_EQ(audio::volume(33), 0.0);

    audio::setSessionMixMode("ambient");
    EXPECT_EQ(audio::sessionMixMode(), "ambient");
    EXPECT_EQ(fake().mixMode, "ambient");

    // A reset puts the volumes back.
    audio::resetBackend();
    EXPECT_DOUBLE_EQ(audio::masterVolume(), 1.0);
    EXPECT_DOUBLE_EQ(audio::volume(2), 1.0);
    EXPECT_EQ(audio::sessionMixMode(), "");
}

TEST_F(AudioTest, RefusesMissingAndForeignFiles) {
    // This file exists, so its refusal cannot come from a missing file.
    std::ofstream(dir_ + "/notes.txt") << "x";
    EXPECT_EQ(audio::loadSound(dir_ + "/absent.wav"), 0u);
    EXPECT_EQ(audio::loadSound(dir_ + "/notes.txt"), 0u);
    EXPECT_EQ(audio::loadSound("snd/absent.mp3"), 0u);
    EXPECT_EQ(audio::loadSound("../outside.wav"), 0u);
    EXPECT_EQ(audio::play(0, {}), 0);
    // Five calls were refused but only four lines logged, so a refusal does not always bring a
    // line of its own.
    EXPECT_EQ(logs_.size(), 4u);

    // Unloading a sound stops its channels.
    audio::play(click_, from(5));
    audio::unloadSound(click_);
    EXPECT_FALSE(audio::isChannelActive(5));
    EXPECT_EQ(audio::play(click_, {}), 0);
}

TEST_F(AudioTest, WithoutAnOutputDevicePlaysSilentlyAndSaysSoOnce) {
    audio::setBackend(audio::makeDesktopBackend({.hasOutputDevice = [] { return false; }}));
    // Loaded again because click_ was handed out by the backend that has just been replaced.
    auto wav = audio::loadSound(dir_ + "/click.wav");
    int ended = 0;
    EXPECT_EQ(audio::play(wav, from(2, 0, [&](auto&) { ++ended; })), 2);
    EXPECT_EQ(audio::play(wav, from(1, -1)), 1);
    // Channel 2 is still held, since a silent sound keeps its channel until the clock moves; hence
    // 3.
    EXPECT_EQ(audio::play(wav, from(2, 2)), 3);
    int deviceLines = 0;
    for (auto& l : logs_) deviceLines += l.find("no audio output device") != std::string::npos;
    EXPECT_EQ(deviceLines, 1);

    // A sound with an end completes at the next tick; an endless one holds its channel.
    engine::time::advance(1);
    EXPECT_EQ(ended, 1);
    EXPECT_FALSE(audio::isChannelActive(2));
    EXPECT_FALSE(audio::isChannelActive(3));
    EXPECT_TRUE(audio::isChannelActive(1));
    audio::stop(1);
    EXPECT_FALSE(audio::isChannelActive(1));
}

// The media framework is a module of its own, loaded with the first play.
TEST_F(AudioTest, TheMediaModuleLoadsWithTheFirstPlay) {
    audio::setBackend(audio::makeDesktopBackend());
    auto wav = audio::loadSound(dir_ + "/click.wav");
    // Endless, because the 10 ms file could otherwise end before the channel is checked below.
    EXPECT_EQ(audio::play(wav, from(4, -1)), 4);  // silent or audible, as the machine allows
    for (auto& l : logs_) EXPECT_EQ(l.find("cannot be loaded"), std::string::npos) << l;
    EXPECT_TRUE(audio::isChannelActive(4));
    audio::stop(4);
    EXPECT_FALSE(audio::isChannelActive(4));
}

}  // namespace
