#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/host/test_host.h"
#include "engine/storage/files.h"
#include "qd/app-audio.h"
#include "qd/app.h"
#include "qd/sound_files.h"
#include "support/test_support.h"

namespace audio = engine::audio;

namespace {

class AppAudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        dir_ = testsupport::freshDir("qd-audio");
        clickFile_ = qdtest::writeWav(dir_ + "/click.wav");
        musicFile_ = qdtest::writeWav(dir_ + "/music.wav");
        // Switches stored by an earlier test would carry over through the property file.
        app().setProp("sndVol", nullptr);
        app().setProp("sndVolMusic", nullptr);
    }
    void TearDown() override { qd::resetApp(); }

    qd::App& app() { return qd::app(); }
    qd::AppAudio& player() { return *qd::app().audio; }
    audio::FakeAudio& fake() { return *audio::fake(); }

    // The app's table: `click` with its own volume 0.3, `plain` without, an empty `sys`.
    void registerTable() {
        qd::SoundTable t;
        t.entries["click"] = qd::SoundEntry::load(clickFile_, 0.3);
        t.entries["plain"] = qd::SoundEntry::load(clickFile_);
        t.entries["music"] = qd::SoundEntry::load(musicFile_);
        t.sys.emplace();
        player().registerSounds(std::move(t));
    }
    qd::Value propertyFile() {
        auto text = engine::storage::readFile(app().userDataDirectory + "/globalProperties.json");
        return text ? qd::Value::parse(*text, nullptr, false) : qd::Value();
    }

    engine::host::TestHost host;
    std::string dir_, clickFile_, musicFile_;
};

TEST_F(AppAudioTest, StoredVolumesDecideWhetherAndHowLoudEffectsPlay) {
    struct Case {
        const char* name;
        qd::Value sndVol, sndVolMusic;
        double volPlay, volMusic;
        int clickPlays;      // plays of `click` (own volume 0.3)
        double plainVolume;  // channel volume of `plain`, -1: it does not play
    } cases[] = {
        {"nothing stored", nullptr, nullptr, 1, 1, 1, 1},
        {"effects off", 0, 1, 0, 1, 0, -1},
        {"effects on", 1, 0, 1, 0, 1, 1},
        {"half volume", 0.5, 0.25, 0.5, 0.25, 1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qd::resetApp();
        app().setProp("sndVol", c.sndVol);
        app().setProp("sndVolMusic", c.sndVolMusic);
        std::size_t before = fake().plays().size();
        registerTable();
        EXPECT_DOUBLE_EQ(player().getVolume(), c.volPlay);
        EXPECT_DOUBLE_EQ(player().getVolumeBk(), c.volMusic);

        player().playSound("click");
        ASSERT_EQ(fake().plays().size() - before, std::size_t(c.clickPlays));
        if (c.clickPlays) {
            const auto& p = fake().plays().back();
            EXPECT_EQ(p.channel, 2);  // effects leave channel 1 to music
            EXPECT_EQ(p.loops, 0);
            // The entry's own volume, not scaled by the effects volume.
            EXPECT_DOUBLE_EQ(p.volume, 0.3);
            fake().finish(p.channel);
        }
        before = fake().plays().size();
        player().playSound("plain");
        if (c.plainVolume < 0) {
            EXPECT_EQ(fake().plays().size(), before);
        } else {
            ASSERT_EQ(fake().plays().size(), before + 1);
            EXPECT_DOUBLE_EQ(fake().plays().back().volume, c.plainVolume);
            fake().finish(fake().plays().back().channel);
        }
        player().playSound("missing");  // nothing, no error
    }
}

// The property file is written whole each time: storing the two switches as two
// writes left the file with "sndVol" alone when the second write failed.
int propertyWrites = 0;
int failPropertyWrite = 0;  // which write of the property file fails (0: none)
bool failNthPropertyWrite(const std::string& path) {
    if (path.find("globalProperties.json") == std::string::npos) return false;
    return ++propertyWrites == failPropertyWrite;
}

TEST_F(AppAudioTest, BothSwitchesAreStoredTogetherOrNotAtAll) {
    registerTable();
    for (int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        // Never switched before: neither is stored.
        app().setProp("sndVol", nullptr);
        app().setProp("sndVolMusic", nullptr);
        propertyWrites = 0;
        failPropertyWrite = failing;
        engine::storage::writeFailureBeforeRename = failNthPropertyWrite;
        player().setSoundVolume(0, 1, true);  // the first tap on the sound switch
        engine::storage::writeFailureBeforeRename = nullptr;
        const qd::Value file = propertyFile();
        ASSERT_TRUE(file.is_object());
        EXPECT_EQ(file.contains("sndVol"), file.contains("sndVolMusic")) << file.dump();
    }
}

TEST_F(AppAudioTest, SetSoundVolumePersistsAndSetsTheMusicChannelWithoutAPlan) {
    registerTable();
    audio::setVolume(1, 0.4);
    player().setSoundVolume(0, 1, true);
    EXPECT_EQ(player().getVolume(), 0);
    EXPECT_DOUBLE_EQ(audio::volume(1), 1);
    qd::Value file = propertyFile();
    EXPECT_EQ(file["sndVol"], 0);
    EXPECT_EQ(file["sndVolMusic"], 1);

    std::size_t before = fake().plays().size();
    player().playSound("click");
    EXPECT_EQ(fake().plays().size(), before);

    // Without persist the properties keep their values.
    player().setSoundVolume(1, 0.5, false);
    EXPECT_DOUBLE_EQ(audio::volume(1), 0.5);
    EXPECT_EQ(propertyFile()["sndVol"], 0);

    // The next run starts from the stored switches.
    qd::resetApp();
    registerTable();
    EXPECT_EQ(player().getVolume(), 0);
    EXPECT_EQ(player().getVolumeBk(), 1);
}

TEST_F(AppAudioTest, VolumePlanFollowsTheSwitches) {
    struct Case {
        const char* name;
        double effects, music;
        double ch1, ch2, ch3;
    } cases[] = {
        // channel 1 {v 0.5, bk true}, channel 2 {v 0.7}, channel 3 {v 0.6, bk false}
        {"both on", 1, 1, 0.5, 0.7, 0.6},
        {"music off", 1, 0, 0, 0.7, 0.6},
        {"effects off", 0, 1, 0.5, 0, 0.6},
        {"both off", 0, 0, 0, 0, 0.6},
    };
    registerTable();
    player().setVolumeLevels(qd::VolumeLevels::fromJson(
        {{"master", 0.8}, {"levels", {{{"v", 0.5}, {"bk", true}}, {{"v", 0.7}}, {{"v", 0.6}, {"bk", false}}}}}));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        audio::setMasterVolume(1);
        player().setSoundVolume(c.effects, c.music, false);
        EXPECT_DOUBLE_EQ(audio::masterVolume(), 0.8);
        EXPECT_DOUBLE_EQ(audio::volume(1), c.ch1);
        EXPECT_DOUBLE_EQ(audio::volume(2), c.ch2);
        EXPECT_DOUBLE_EQ(audio::volume(3), c.ch3);
    }
    // registerSounds applies a plan set before it.
    qd::resetApp();
    app().setProp("sndVolMusic", 0);
    audio::setVolume(1, 1);
    player().setVolumeLevels(qd::VolumeLevels::fromJson({{"levels", {{{"v", 0.5}, {"bk", true}}}}}));
    registerTable();
    EXPECT_EQ(audio::volume(1), 0);
}

TEST_F(AppAudioTest, BackgroundSoundLoopsOnTheFirstFreeChannelUntilStopped) {
    registerTable();
    auto music = player().sound("music");

    player().setSoundVolume(1, 0, false);
    player().playBackgroundSound(music);
    EXPECT_TRUE(fake().plays().empty());
    EXPECT_EQ(player().bksnd(), nullptr);

    player().setSoundVolume(1, 0.6, false);
    player().playBackgroundSound(music);
    ASSERT_EQ(fake().plays().size(), 1u);
    EXPECT_EQ(fake().plays()[0].channel, 1);
    EXPECT_EQ(fake().plays()[0].loops, -1);
    EXPECT_DOUBLE_EQ(fake().plays()[0].volume, 0.6);
    EXPECT_EQ(music->channel, 1);
    EXPECT_EQ(player().bksnd(), music);

    // Music off later does not change the playing background sound's record.
    player().setSoundVolume(1, 0, false);
    player().playBackgroundSound(player().sound("click"));
    EXPECT_EQ(player().bksnd(), music);

    player().stopBackgroundSound();
    EXPECT_FALSE(audio::isChannelActive(1));
    EXPECT_EQ(music->channel, 0);
    EXPECT_EQ(player().bksnd(), nullptr);
    player().stopBackgroundSound();  // nothing left to stop
}

TEST_F(AppAudioTest, PlaySoundChannelUsesTheChannelsVolume) {
    registerTable();
    audio::setVolume(5, 0.25);
    player().playSoundChannel(player().sound("click"), 5);
    ASSERT_EQ(fake().plays().size(), 1u);
    EXPECT_EQ(fake().plays()[0].channel, 5);
    EXPECT_DOUBLE_EQ(fake().plays()[0].volume, 0.25);

    player().setSoundVolume(0, 0, false);
    player().playSoundChannel(player().sound("click"), 6);
    EXPECT_EQ(fake().plays().size(), 1u);
}

TEST_F(AppAudioTest, SysSoundsPlayOnlyWhenTheTableHasThem) {
    qd::SoundTable t;  // no sys part
    player().registerSounds(t);
    player().playSys("panelOpen");
    t.sys.emplace();  // sys without the entry
    player().registerSounds(t);
    player().playSys("panelOpen");
    EXPECT_TRUE(fake().plays().empty());
    (*t.sys)["panelOpen"] = qd::SoundEntry::load(clickFile_);
    player().registerSounds(t);
    player().playSys("panelOpen");
    EXPECT_EQ(fake().plays().size(), 1u);
}

}  // namespace
