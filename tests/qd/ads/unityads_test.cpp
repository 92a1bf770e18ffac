// The Unity Ads adapter over the fake SDK layer.
#include <gtest/gtest.h>

#include "ads_test_support.h"
#include "qd/ads/unityads.h"

namespace {

using adstest::RewardLog;
using Answers = std::vector<std::string>;

class UnityAdsAdapter : public adstest::AdsFixture {
protected:
    // Asks the loader on each use, so it follows the application that device() last started. The
    // dispatcher knows this network as "unity", the SDK layer as "unityads".
    qd::ads::UnityAdsProvider& unity() {
        return static_cast<qd::ads::UnityAdsProvider&>(*qd::ads::loadAdProviders(qd::app()).get("unity"));
    }
    void started() {
        unity().init();
        event("unityads", "init");
        calls();
    }
};

TEST_F(UnityAdsAdapter, InitsOnceWithThePlatformsGameIdAndNeverInTheSimulator) {
    device("android", "google", "simulator");
    unity().init();
    EXPECT_TRUE(calls().empty());

    // device() starts a new application, so each platform gets its own single init. Android gets
    // "unity-g" even with the store "apple": the platform decides, not the store.
    for (auto [platform, gameId] : {std::pair{"android", "unity-g"}, std::pair{"ios", "unity-i"}}) {
        device(platform, "apple");
        unity().init();
        unity().init();
        EXPECT_EQ(calls(), (Calls{"init unityads"}));
        EXPECT_EQ(lastCall().data["gameId"], gameId);
    }
}

// The first request is granted without an SDK; the second, after init, is refused for want of a
// video. The late "completed" event finds nothing pending and adds no third answer.
TEST_F(UnityAdsAdapter, RewardBeforeInitIsGrantedAndWithoutVideoRefused) {
    RewardLog log;
    unity().showReward(log.callback());  // no SDK yet
    started();
    EXPECT_FALSE(unity().isRewardAvailable());
    unity().showReward(log.callback());  // nothing loaded
    event("unityads", "completed", "rewardedVideo");
    EXPECT_EQ(log.answers, (Answers{"11", "00"}));
    EXPECT_TRUE(calls().empty());
}

TEST_F(UnityAdsAdapter, RewardOutcomesFollowTheVideosEvents) {
    started();
    sdk().setLoaded("unityads", "rewardedVideo", true);
    EXPECT_TRUE(unity().isRewardAvailable());
    struct Case {
        const char* phase;
        const char* data;
        const char* answer;
    };
    // A failed video and a missing fill grant the reward as a completed video does.
    for (const Case& c :
         {Case{"completed", "", "11"}, Case{"failed", "", "11"},
          Case{"placementStatus", R"({"statusCode":"NO_FILL"})", "11"},
          Case{"placementStatus", R"({"statusCode":"READY"})", ""}, Case{"placementStatus", "not json", ""}}) {
        SCOPED_TRACE(std::string(c.phase) + " " + c.data);
        RewardLog log;
        unity().showReward(log.callback());
        EXPECT_EQ(calls(), (Calls{"show unityads rewardedVideo"}));
        event("unityads", c.phase, "rewardedVideo", false, "", c.data);
        // An empty `answer` means that the event leaves the request pending. The "completed" event
        // below then answers it, so the log ends with one entry either way, and no callback is
        // left pointing to a log that is gone.
        EXPECT_EQ(log.answers, *c.answer ? Answers{c.answer} : Answers{});
        event("unityads", "completed", "rewardedVideo");  // answers only what is still pending
        EXPECT_EQ(log.answers.size(), 1u);
    }
}

// Full pages use the placement "video", apart from the "rewardedVideo" of reward requests. Without
// a loaded video the call after init leaves no trace in the log.
TEST_F(UnityAdsAdapter, FullPageShowsTheVideoPlacementWhenLoaded) {
    unity().fullpage();  // not inited
    started();
    unity().fullpage();  // nothing loaded
    sdk().setLoaded("unityads", "video", true);
    unity().fullpage();
    EXPECT_EQ(calls(), (Calls{"show unityads video"}));
}

}  // namespace
