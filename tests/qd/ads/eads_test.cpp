// The adapter of the engine's own ad network, which a host game loads into
// the dispatcher itself.
#include <gtest/gtest.h>

#include "ads_test_support.h"
#include "qd/ads/eads.h"

namespace {

using adstest::RewardLog;

class EngineAdsAdapter : public adstest::AdsFixture {
protected:
    EngineAdsAdapter() {
        qd::ads::loadEngineAds(qd::app());
        servers().nextAdProviderFn = [this](const std::string& key) { fallbacks.push_back(key); };
    }
    qd::ads::AdServers& servers() { return *qd::app().adServers; }
    std::vector<std::string> fallbacks;
};

// A failed init report does not count: the second full page neither shows nor initialises again.
// Only after the good report does the third one show. The two earlier attempts hand nothing on, so
// the single entry in `fallbacks` comes from the failure event.
TEST_F(EngineAdsAdapter, EngineAdsShowItsPlacementOnlyAfterAGoodInit) {
    servers().showAdFullPage("eads");
    EXPECT_EQ(lastCall().data["apiKey"], "e-key");
    event("eads", "init", "", true);  // an init that failed
    servers().showAdFullPage("eads");
    event("eads", "init");
    servers().showAdFullPage("eads");
    EXPECT_EQ(calls(), (Calls{"init eads", "show eads interstitial-1"}));
    event("eads", "failed", "interstitial-1", true);
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"eads"}));
}

// The grant needs neither an init nor an ad, so the SDK log stays empty.
TEST_F(EngineAdsAdapter, RewardIsGrantedAtOnce) {
    RewardLog log;
    servers().showReward("eads", log.callback());
    EXPECT_EQ(log.answers, (std::vector<std::string>{"11"}));
    EXPECT_TRUE(calls().empty());
}

}  // namespace
