// The ad dispatcher and the network adapters of its module, over the fake SDK layer.
#include <gtest/gtest.h>

#include "ads_test_support.h"
#include "qd/ads/adproviders.h"
#include "qd/gamedata.h"

namespace {

using adstest::RewardLog;
using qd::Value;

// Loads the dispatcher and replaces its hand-over function by a recorder, so a network that cannot
// show leaves its key in `fallbacks` and no other ad follows. `servers` has to be renewed with
// load() after device().
class AdDispatcher : public adstest::AdsFixture {
protected:
    AdDispatcher() { load(); }
    void load() {
        servers = &qd::ads::loadAdProviders(qd::app());
        servers->nextAdProviderFn = [this](const std::string& key) { fallbacks.push_back(key); };
    }
    qd::ads::AdServers* servers = nullptr;
    std::vector<std::string> fallbacks;
};

// An unknown key is served by AdMob, and "iads" leads to the same adapter, so no second init
// follows. An empty key, "qd" and "none" are different: they show nothing and do not fall back.
TEST_F(AdDispatcher, FullPagesFallBackToAdMobAndInitialiseOnce) {
    servers->showAdFullPage("");
    EXPECT_TRUE(calls().empty());

    servers->showAdFullPage("nosuchnet");  // no adapter: AdMob's full page
    EXPECT_EQ(calls(), (Calls{"init admob", "show admob interstitial"}));
    EXPECT_EQ(lastCall().network, "admob");
    servers->showAdFullPage("iads");  // the same adapter
    EXPECT_EQ(calls(), (Calls{"show admob interstitial"}));

    servers->preloadAd("facebook");
    servers->preloadAd("facebook");
    EXPECT_EQ(calls(), (Calls{"init facebook"}));
    servers->showAdFullPage("qd");
    servers->showAdFullPage("none");
    EXPECT_TRUE(calls().empty());
}

// A request that cannot be served is still answered, as "00", so the caller is not left waiting.
// The log grows by one entry per request, in order.
TEST_F(AdDispatcher, RewardRequestsAreAnsweredOnce) {
    RewardLog log;
    servers->showReward("", log.callback());
    EXPECT_EQ(log.answers, (std::vector<std::string>{"00"}));
    servers->showReward("nosuchnet", log.callback());  // AdMob, nothing loaded
    servers->showReward("vungle", log.callback());     // no reward videos
    servers->showReward("facebook", log.callback());   // grants at once
    EXPECT_EQ(log.answers, (std::vector<std::string>{"00", "00", "00", "11"}));

    for (const char* key : {"", "revmob", "nosuchnet", "qd"}) EXPECT_FALSE(servers->isRewardAvailable(key)) << key;
}

// On iOS the store has no effect: even "google" gives "ios". On Android the store decides, and
// amazon becomes "kindle".
TEST_F(AdDispatcher, StoreKeyFollowsPlatformAndStore) {
    struct Case {
        const char *platform, *store, *key;
    };
    for (const Case& c : {Case{"android", "google", "google"}, Case{"android", "amazon", "kindle"},
                          Case{"ios", "apple", "ios"}, Case{"ios", "google", "ios"}}) {
        device(c.platform, c.store);
        EXPECT_EQ(qd::ads::loadAdProviders(qd::app()).adStoreKey(), c.key) << c.platform << " " << c.store;
    }
}

// ---- AdMob ------------------------------------------------------------------------------

class AdMobAdapter : public AdDispatcher {
protected:
    // Looked up on each use, so it stays right after load() has replaced `servers`. The cast is
    // unchecked and relies on "admob" being registered with this type.
    qd::ads::AdMobProvider& admob() { return static_cast<qd::ads::AdMobProvider&>(*servers->get("admob")); }
    // Brings the adapter past its first loads: the SDK reports its init, then the 2000 ms delay
    // runs out. The calls made on the way stay unread.
    void started() {
        servers->preloadAd("admob");
        event("admob", "init");
        host.advance(2000);
    }
};

TEST_F(AdMobAdapter, InitLoadsTheStoresUnitsAfterTwoSeconds) {
    servers->preloadAd("admob");
    EXPECT_EQ(lastCall().data["appId"], "pub-test");
    admob().init();  // a second init does nothing
    event("admob", "init");
    EXPECT_EQ(calls(), (Calls{"init admob"}));
    host.advance(1999);
    EXPECT_TRUE(calls().empty());
    host.advance(1);
    EXPECT_EQ(calls(), (Calls{"load admob interstitial", "load admob rewardedVideo"}));
    // Indexes count from the start of the log, not from the last look: 0 is the init, 1 and 2 are
    // the loads.
    EXPECT_EQ(sdk().calls[1].data["adUnitId"], "g-inter");
    EXPECT_EQ(sdk().calls[2].data["adUnitId"], "g-reward");

    // After a shown interstitial only interstitials load again.
    event("admob", "displayed", "interstitial");
    host.advance(2000);
    EXPECT_EQ(calls(), (Calls{"load admob interstitial"}));

    // A full page cancels the pending preload.
    admob().prepNextAd();
    admob().fullpage();
    // 5000 ms is well past the 2000 ms delay, so a preload that survived the full page would show
    // up here.
    host.advance(5000);
    EXPECT_EQ(calls(), (Calls{"show admob interstitial"}));
}

TEST_F(AdMobAdapter, KindleReadsTheGoogleUnits) {
    // The settings have no "kindle" block, so the adapter has to turn that store key into the
    // "google" units.
    device("android", "amazon");
    load();
    started();
    EXPECT_EQ(calls(), (Calls{"init admob", "load admob interstitial", "load admob rewardedVideo"}));
    EXPECT_EQ(lastCall().data["adUnitId"], "g-reward");
}

// The wait grows by 10 seconds per failure and the usual 2 seconds come on top: the loads follow
// after 12000, 22000 and 32000 ms. The loads in between do not reset failedCounter, and a failed
// interstitial loads both formats again.
TEST_F(AdMobAdapter, EachFailureOfTheRunWaitsTenSecondsLonger) {
    started();
    calls();
    for (double wait : {10000.0, 20000.0, 30000.0}) {
        event("admob", "failed", "interstitial", true);
        host.advance(wait + 2000 - 1);
        EXPECT_TRUE(calls().empty()) << wait;
        host.advance(1);
        EXPECT_EQ(calls(), (Calls{"load admob interstitial", "load admob rewardedVideo"})) << wait;
    }
    EXPECT_EQ(admob().failedCounter, 3);
}

TEST_F(AdMobAdapter, RewardVideoAnswers) {
    started();
    RewardLog log;
    admob().showReward(log.callback());  // nothing loaded
    EXPECT_EQ(log.answers, (std::vector<std::string>{"00"}));
    event("admob", "failed", "rewardedVideo", true);  // nothing pending: no answer
    EXPECT_EQ(log.answers.size(), 1u);

    // A shown video stays pending until its first outcome, and later events find nothing left to
    // answer. The loaded flag stays set in the fake, so the second showReward needs no new load.
    sdk().setLoaded("admob", "rewardedVideo", true);
    EXPECT_TRUE(servers->isRewardAvailable("admob"));
    admob().showReward(log.callback());
    EXPECT_EQ(lastCall().name + " " + lastCall().slot, "show rewardedVideo");
    event("admob", "failed", "rewardedVideo", true);
    event("admob", "reward", "rewardedVideo");  // already answered
    EXPECT_EQ(log.answers, (std::vector<std::string>{"00", "00"}));

    admob().showReward(log.callback());
    event("admob", "reward", "rewardedVideo");
    event("admob", "closed", "rewardedVideo");
    EXPECT_EQ(log.answers, (std::vector<std::string>{"00", "00", "11"}));
}

TEST_F(AdMobAdapter, BannerOptionsCarryThePlatformsUnit) {
    for (const char* platform : {"android", "ios"}) {
        device(platform, platform == std::string("ios") ? "apple" : "google");
        load();
        // banner() makes no SDK call. It completes the caller's options in place, keeps entries
        // already there, and takes the unit from the server settings, not from adConfig().
        Value options = {{"x", 1}};
        servers->get("admob")->banner(options);
        EXPECT_EQ(options["interval"], 20);
        EXPECT_EQ(options["appId"], platform == std::string("ios") ? "banner-i" : "banner-a");
        EXPECT_EQ(options["x"], 1);
    }
    EXPECT_TRUE(calls().empty());
}

// ---- the other networks of the module ---------------------------------------------------

TEST_F(AdDispatcher, FacebookShowsALoadedInterstitialElseHandsOn) {
    servers->preloadAd("facebook");
    EXPECT_EQ(lastCall().data["placementId"], "fb-place");
    event("facebook", "init");
    host.advance(2000);
    EXPECT_EQ(calls(), (Calls{"init facebook", "load facebook fb-place"}));
    servers->showAdFullPage("facebook");  // not loaded yet: reload and hand on
    host.advance(2000);
    EXPECT_EQ(calls(), (Calls{"load facebook fb-place"}));
    // This event, not a loaded flag set in the fake, is what lets the next full page show. That
    // show hands nothing on, so `fallbacks` keeps its single entry.
    event("facebook", "loaded", "fb-place");
    servers->showAdFullPage("facebook");
    servers->get("facebook")->hide();
    EXPECT_EQ(calls(), (Calls{"show facebook fb-place", "hide facebook fb-place"}));
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"facebook"}));
}

TEST_F(AdDispatcher, ChartboostCachesForTurnCompleteAndRestartsOnSystemEvents) {
    servers->preloadAd("chartboost");
    EXPECT_EQ(sdk().calls[0].data, (Value{{"appId", "cb-a"}, {"appSignature", "cb-a-sig"}}));
    EXPECT_EQ(calls(), (Calls{"init chartboost", "load chartboost Turn Complete"}));
    // Both the full page without a cached ad and the banner hand on, hence two entries.
    servers->showAdFullPage("chartboost");  // nothing cached
    Value banner = Value::object();
    servers->get("chartboost")->banner(banner);
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"chartboost", "chartboost"}));

    event("chartboost", "failed", "Turn Complete", true);
    sdk().setLoaded("chartboost", "Turn Complete", true);
    servers->showAdFullPage("chartboost");
    // Resume initialises the SDK again, so for this network init is not limited to once per run.
    host.system(engine::input::SystemEventType::Resume);
    EXPECT_EQ(calls(), (Calls{"load chartboost Turn Complete", "show chartboost Turn Complete", "init chartboost"}));
}

// The period is 600 seconds, given as text. 599 seconds after Vungle's ad the network named by
// vungleNext is shown instead; 2 seconds later, at 601, Vungle is due again. The ad in between
// does not restart the period, or the third full page would not be Vungle's.
TEST_F(AdDispatcher, VungleShowsOncePerPeriodAndTheNextNetworkInBetween) {
    qd::app().appSettings = {{"adsVideoPeriod", "600"}, {"vungleNext", "revmob"}};
    servers->preloadAd("vungle");
    EXPECT_EQ(calls(), (Calls{"init vungle"}));
    EXPECT_EQ(lastCall().data["appId"], "vg-a");
    sdk().setLoaded("vungle", "interstitial", true);

    host.advanceWallClock(601000);
    servers->showAdFullPage("vungle");
    EXPECT_EQ(calls(), (Calls{"show vungle interstitial"}));
    host.advanceWallClock(599000);
    servers->showAdFullPage("vungle");
    EXPECT_EQ(calls(), (Calls{"show revmob fullscreen"}));
    host.advanceWallClock(2000);
    servers->showAdFullPage("vungle");
    EXPECT_EQ(calls(), (Calls{"show vungle interstitial"}));

    // Every system event restarts the period; Vungle never names itself as next.
    qd::app().appSettings["vungleNext"] = "vungle";
    // 700 seconds alone would make Vungle due, but Resume restarts the count. With Vungle named as
    // its own successor, AdMob steps in.
    host.advanceWallClock(700000);
    host.system(engine::input::SystemEventType::Resume);
    servers->showAdFullPage("vungle");
    EXPECT_EQ(calls(), (Calls{"show admob interstitial"}));

    servers->get("vungle")->setAdProvider();
    EXPECT_EQ(engine::ads::currentNetwork(), "vungle");
}

TEST_F(AdDispatcher, IdentifiersComeFromTheSettingsOfThePlatform) {
    struct Case {
        const char *platform, *store, *os, *vungle, *buddiz;
    };
    for (const Case& c :
         {Case{"android", "google", "13", "vg-a", "buddiz-a"}, Case{"ios", "apple", "17.2", "vg-i", "buddiz-i"},
          Case{"ios", "apple", "6.1", nullptr, "buddiz-i"}}) {
        device(c.platform, c.store, "device", c.os);
        load();
        for (const char* key : {"vungle", "adbuddiz", "revmob"}) servers->preloadAd(key);
        std::map<std::string, Value> init;
        for (const auto& call : sdk().calls) {
            if (call.name == "init") init[call.network] = call.data;
        }
        SCOPED_TRACE(std::string(c.platform) + " " + c.os);
        if (c.vungle) {
            EXPECT_EQ(init["vungle"]["appId"], c.vungle);
        } else {
            // Uses count() because reading the map with [] would insert the missing network.
            EXPECT_FALSE(init.count("vungle"));
        }
        EXPECT_EQ(init["adbuddiz"], (Value{{"logLevel", "Info"}, {"publisherKey", c.buddiz}}));
        EXPECT_EQ(init["revmob"]["mediaIds"], (Value{{"Android", "revmob-a"}, {"iPhone OS", "revmob-i"}}));
    }
}

}  // namespace
