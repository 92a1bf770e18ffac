// The AppLovin adapter, which a host game loads into the dispatcher itself.
#include <gtest/gtest.h>

#include "ads_test_support.h"
#include "qd/ads/applovin.h"

namespace {

using adstest::RewardLog;

class AppLovinAdapter : public adstest::AdsFixture {
protected:
    AppLovinAdapter() {
        qd::ads::loadAppLovin(qd::app());
        servers().nextAdProviderFn = [this](const std::string& key) { fallbacks.push_back(key); };
    }
    qd::ads::AdServers& servers() { return *qd::app().adServers; }
    std::vector<std::string> fallbacks;
};

// The first full page only initialises: it neither shows nor hands on. Both the init report and
// the closing of an ad bring a load, which is why one load stands before the show and one after.
// Only the failure at the end reaches `fallbacks`.
TEST_F(AppLovinAdapter, AppLovinShowsOnceInitialisedAndLoadsAfterEachAd) {
    servers().showAdFullPage("applovin");  // initialises; not yet reported
    EXPECT_EQ(calls(), (Calls{"init applovin"}));
    EXPECT_EQ(lastCall().data["sdkKey"], "al-key");
    event("applovin", "init");
    servers().showAdFullPage("applovin");
    event("applovin", "hidden");
    servers().get("applovin")->hide();
    EXPECT_EQ(calls(), (Calls{"load applovin interstitial", "show applovin interstitial", "load applovin interstitial",
                              "hide applovin interstitial"}));
    EXPECT_EQ(lastCall().data, nullptr);
    // Entry 1 is the first load, after the init at 0; it asks for a plain ad, not a rewarded one.
    EXPECT_EQ(sdk().calls[1].data["incentivized"], false);
    event("applovin", "failed", "interstitial", true);
    EXPECT_EQ(fallbacks, (std::vector<std::string>{"applovin"}));
}

// No init and no video come before the answer.
TEST_F(AppLovinAdapter, RewardIsGrantedAtOnce) {
    RewardLog log;
    servers().showReward("applovin", log.callback());
    EXPECT_EQ(log.answers, (std::vector<std::string>{"11"}));
    EXPECT_TRUE(calls().empty());
}

}  // namespace
