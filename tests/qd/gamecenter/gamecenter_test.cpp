// The platform game services.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/input/events.h"
#include "engine/platform/game_services.h"
#include "qd/app.h"
#include "qd/gamecenter/gamecenter.h"

namespace {

namespace gs = engine::gameservices;
using qd::Value;

// Builds an answer that carries a type alone, the other fields keeping their defaults. The tests
// hand it to `gs::fake()->answer` to play the platform's reply to an earlier call.
gs::GameServiceEvent answerOf(const std::string& type) {
    gs::GameServiceEvent e;
    e.type = type;
    return e;
}

class GameServices : public ::testing::Test {
protected:
    // A phone build for `store`, not the simulator.
    void phone(const std::string& platform, const std::string& store) {
        auto& d = engine::device::fake()->edit();
        d.platform = platform;
        d.environment = "device";
        d.store = store;
        // The application object is dropped after the device is edited, so that the `qd::app()`
        // below is built for the new platform and store.
        qd::resetApp();
        qd::app().setProp("gpgs", "on");
    }
    // `gamecenterhack` is a global that outlives the application object, so it has to be put back
    // by hand or later tests would stay silent.
    void TearDown() override {
        qd::gamecenterhack = false;
        qd::resetApp();
    }
    // Flattens each recorded call to "name:argument", so a call without an argument ends in a bare
    // colon, as in "init:". The score is left out, and tests read it from `value`.
    std::vector<std::string> calls() const {
        std::vector<std::string> names;
        for (const auto& c : gs::fake()->calls) names.push_back(c.name + ":" + c.argument);
        return names;
    }
    qd::GameCenter& gc() { return *qd::app().gamecenter; }

    const Value board = {{"name", "gc.levels"}, {"id", "gp-levels"}};
    const Value achievement = {{"name", "gc.first"}, {"id", "gp-first"}};
    engine::host::TestHost host;
};

TEST_F(GameServices, GamecenterhackSilencesEveryCall) {
    for (const char* store : {"google", "apple"}) {
        qd::gamecenterhack = true;
        phone(store == std::string("apple") ? "ios" : "android", store);
        host.system(engine::input::SystemEventType::Start);
        host.advance(1500);
        gc().login();
        gc().setHighScore(board, 10);
        gc().unlockAchievement(achievement);
        qd::app().showLeaderboard();
        EXPECT_TRUE(calls().empty()) << store;
        // The property is still "on", so the silence came from the flag and not from lacking
        // consent.
        EXPECT_EQ(qd::app().getProp("gpgs"), "on");
    }
}

TEST_F(GameServices, PlayGamesLogsInAfterTheLoadAndShowsLeaderboardsAfterTheLogin) {
    phone("android", "google");
    // Each answer releases the next step: showing asks for init, its answer brings the login, and
    // the login's answer runs the show that was waiting.
    gc().setHighScore(board, 5);  // the client is not loaded yet: dropped
    gc().showLeaderboards();      // logs in first
    EXPECT_EQ(calls(), (std::vector<std::string>{"init:"}));
    ASSERT_TRUE(gs::fake()->answer(answerOf("init")));
    ASSERT_TRUE(gs::fake()->answer(answerOf("login")));
    EXPECT_EQ(calls(), (std::vector<std::string>{"init:", "login:", "showLeaderboards:AllTime"}));
    // A score held as text arrives as the number 12. Three calls came before, so this one is at
    // index 3 and the achievement at 4.
    gc().setHighScore(board, Value("12"));
    gc().unlockAchievement(achievement);
    EXPECT_EQ(gs::fake()->calls[3].argument, "gp-levels");
    EXPECT_EQ(gs::fake()->calls[3].value, 12);
    EXPECT_EQ(gs::fake()->calls[4].argument, "gp-first");
    EXPECT_FALSE(gc().onLoginFunc);
}

TEST_F(GameServices, PlayGamesWaitsForConsent) {
    phone("android", "google");
    qd::app().setProp("gpgs", Value());
    host.advance(1000);
    EXPECT_TRUE(calls().empty());
    qd::app().setProp("gpgs", "on");
    qd::resetApp();
    qd::app();  // the next run: the login follows 1000 ms after the load
    host.advance(999);
    EXPECT_TRUE(calls().empty());
    host.advance(1);
    EXPECT_EQ(calls(), (std::vector<std::string>{"init:"}));
}

// On this store the init answer alone logs in, with no separate login call. Two scores are sent
// but only one is recorded: the one before the login is dropped, not queued.
TEST_F(GameServices, GameCenterScoresOnlyWhileLoggedIn) {
    phone("ios", "apple");
    gc().setHighScore(board, 7);
    host.system(engine::input::SystemEventType::Start);
    ASSERT_TRUE(gs::fake()->answer(answerOf("init")));
    gc().setHighScore(board, 7);
    gc().unlockAchievement(achievement);
    EXPECT_EQ(calls(), (std::vector<std::string>{"init:", "submitScore:gc.levels", "unlockAchievement:gc.first"}));
}

TEST_F(GameServices, DesktopHasNoLeaderboardScreen) {
    phone("linux", "none");
    EXPECT_FALSE(gc().hasShowLeaderboards());
    EXPECT_TRUE(qd::app().showLeaderboard());
    // Runs past the 1000 ms login delay, so a late login would show up here.
    host.advance(1500);
    EXPECT_TRUE(calls().empty());
}

}  // namespace
