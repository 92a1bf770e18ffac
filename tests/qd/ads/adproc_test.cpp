// The ad rotation processor: slot draws, refusals, stored state, and what it
// hands the dispatcher.
#include <deque>

#include <gtest/gtest.h>

#include "ads_test_support.h"
#include "engine/net/http.h"
#include "engine/platform/tracking.h"
#include "qd/ads/adproc.h"
#include "qd/gamedata.h"

namespace {

using adstest::RewardLog;
using qd::Value;

std::string pattern(const std::string& unit, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += unit;
    return s;
}

// Every slot shows; shares 60/30/10.
Value rotation() {
    return {{"enabled", true},
            {"default", "admob"},
            {"rotation", pattern("1", 100)},
            {"adProviders", {"admob", "facebook", "chartboost"}},
            {"admob", {{"percent", 60}}},
            {"facebook", {{"percent", 30}}},
            {"chartboost", {{"percent", 10}}}};
}

// Replaces the processor's draw by a queue, so that a test names the number that comes up. A test
// that calls device() has to call load() again, because device() resets the application that `ads`
// was loaded into.
class AdRotation : public adstest::AdsFixture {
protected:
    AdRotation() { load(); }
    void load() {
        ads = qd::ads::loadAdProc(qd::app());
        ASSERT_TRUE(ads);
        ads->draw = [this] {
            // An empty queue draws 1, so tests that go through showAd need not fill it.
            int r = draws.empty() ? 1 : draws.front();
            if (!draws.empty()) draws.pop_front();
            return r;
        };
    }
    Value stored(const std::string& name) {
        auto text = qd::app().gameData->getGameData("ads", name);
        return text ? Value::parse(*text) : Value();
    }
    // Hands `record` and `state` straight to percent, past the settings. The queue is replaced,
    // not extended, so a number that one call left unused cannot reach the next. percent changes
    // `state` in place.
    std::string draw(const Value& record, Value& state, int r) {
        draws = {r};
        return ads->percent("level", record, state);
    }
    qd::ads::AdSystem* ads = nullptr;
    std::deque<int> draws;
};

// The shares add up in list order to 60, 90 and 100, and the first provider whose running sum is
// greater than the draw wins. Draw 59 is below 60 and gives admob, 60 is not and falls to
// facebook, and 100 is below no sum and gives "none".
TEST_F(AdRotation, DrawWalksTheSharesStrictly) {
    struct Case {
        int draw;
        const char* pick;
    };
    for (const Case& c : {Case{1, "admob"}, Case{59, "admob"}, Case{60, "facebook"}, Case{89, "facebook"},
                          Case{90, "chartboost"}, Case{99, "chartboost"}, Case{100, "none"}}) {
        Value state = {{"index", 0}, {"lastAdTime", 0}};
        EXPECT_EQ(draw(rotation(), state, c.draw), c.pick) << c.draw;
    }
    // A listed provider without a rule takes no share.
    Value record = rotation();
    // vungle comes first but has no rule, so the sum is still 0 when admob adds its 60.
    record["adProviders"] = {"vungle", "admob", "facebook"};
    Value state = Value::object();
    EXPECT_EQ(draw(record, state, 59), "admob");
}

TEST_F(AdRotation, SlotIndexCyclesAndIsStoredOnEveryDraw) {
    Value record = rotation();
    record["rotation"] = pattern("0", 99) + "1";
    // Index 98 reads a "0" and moves to 99; index 99 reads the "1" and wraps to 0. A closed slot
    // leaves lastAdTime alone, an open one sets it to the wall clock in seconds.
    Value state = {{"index", 98}, {"lastAdTime", 0}};
    EXPECT_EQ(draw(record, state, 1), "none");
    EXPECT_EQ(state["index"], 99);
    EXPECT_EQ(state["lastAdTime"], 0);
    EXPECT_EQ(draw(record, state, 1), "admob");  // slot 99 reads the hundredth character
    EXPECT_EQ(state["index"], 0);
    EXPECT_EQ(state["lastAdTime"], qdtest::kStartSeconds);
    EXPECT_EQ(stored("level"), state);

    record["rotation"] = pattern("0", 100);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(draw(record, state, 1), "none");
    EXPECT_EQ(stored("level")["index"], 3);
}

// The draw of 1 lands on admob in each case. A refusal goes to the record's default, not to the
// next provider in the list: the first case gives chartboost although facebook comes second. A
// listed version refuses only as a number, so the text "2.26" lets admob through.
TEST_F(AdRotation, RefusedCandidatesGiveTheDefault) {
    struct Case {
        const char* name;
        Value rule;
        Value defaultKey;
        const char* pick;
    };
    const Case cases[] = {
        {"version listed as a number",
         {{"percent", 60}, {"disallowedversions", {2.1, 2.26}}},
         "chartboost",
         "chartboost"},
        {"version listed as text", {{"percent", 60}, {"disallowedversions", {"2.26"}}}, "chartboost", "admob"},
        {"delay counter above zero", {{"percent", 60}, {"delayCounter", 1}}, "facebook", "facebook"},
        {"delay counter zero", {{"percent", 60}, {"delayCounter", 0}}, "facebook", "admob"},
        {"refused without a default", {{"percent", 60}, {"delayCounter", 2}}, nullptr, ""},
    };
    for (const Case& c : cases) {
        Value record = rotation();
        record["admob"] = c.rule;
        // With the key gone a refusal gives an empty string, which is not the "none" of a closed
        // slot.
        if (c.defaultKey.is_null()) record.erase("default");
        else record["default"] = c.defaultKey;
        Value state = Value::object();
        EXPECT_EQ(draw(record, state, 1), c.pick) << c.name;
    }
}

// The period counts minutes. With no real lastAd yet, the first draw writes the current time and
// refuses admob. After 119 seconds it is still refused, at exactly 120 it is picked and lastAd
// moves on, so the draw right after is refused again.
TEST_F(AdRotation, PeriodStartsItsClockOnTheFirstDraw) {
    Value record = rotation();
    record["admob"]["period"] = 2;
    record["default"] = "facebook";
    Value state = {{"index", 0}, {"lastAdTime", 0}};
    EXPECT_EQ(draw(record, state, 1), "facebook");
    EXPECT_EQ(state["admob"]["lastAd"], qdtest::kStartSeconds);
    host.advanceWallClock(119000);
    EXPECT_EQ(draw(record, state, 1), "facebook");
    host.advanceWallClock(1000);
    EXPECT_EQ(draw(record, state, 1), "admob");
    EXPECT_EQ(state["admob"]["lastAd"], qdtest::kStartSeconds + 120);
    EXPECT_EQ(draw(record, state, 1), "facebook");
}

class AdRotationShown : public AdRotation {
protected:
    // "level" from "all", unless the store has its own entry.
    void setRotations(Value level, Value reward = Value()) {
        Value all = {{"level", std::move(level)}};
        if (!reward.is_null()) all["rewardVideo"] = std::move(reward);
        // The settings change after load() has run, so the processor has to read them when it
        // picks, not when it is loaded.
        qd::app().appSettings["adRotationSetting"] = {{"all", all}};
    }
    // A share of 101 is greater than any draw up to 100, so `key` is picked and "none" cannot come
    // up.
    static Value only(const std::string& key) {
        return {{"enabled", true},
                {"default", "admob"},
                {"rotation", pattern("1", 100)},
                {"adProviders", {key}},
                {key, {{"percent", 101}}}};
    }
};

// Each showAd picks once, so two calls leave index 2, but only the second has an earlier pick to
// show. The pick itself does not start Chartboost: its init and load appear only with the show.
TEST_F(AdRotationShown, ShowAdShowsThePreviousPickThenPicksAgain) {
    setRotations(only("chartboost"));
    sdk().setLoaded("chartboost", "Turn Complete", true);
    ads->showAd("level");  // nothing picked yet: nothing shown
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(ads->rotations["level"], "chartboost");
    ads->showAd("level");
    EXPECT_EQ(calls(), (Calls{"init chartboost", "load chartboost Turn Complete", "show chartboost Turn Complete"}));
    EXPECT_EQ(stored("level")["index"], 2);

    // The ad switch off: nothing shown, nothing advanced.
    qd::app().setProp("appAds", false);
    ads->showAd("level");
    ads->forceShowAd();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(stored("level")["index"], 2);
    // Clears the property again, so that the switch does not stay off for later tests.
    qd::app().setProp("appAds", Value());
}

TEST_F(AdRotationShown, StoreEntryWinsAndWithoutAnyRotationNothingIsPicked) {
    ads->showAd("level");
    ads->showAd("level");
    // Tested with empty() because reading the map with [] would insert an entry. The initial state
    // is stored even though nothing was picked.
    EXPECT_TRUE(ads->rotations.empty());
    EXPECT_EQ(stored("level"), (Value{{"index", 0}, {"lastAdTime", 0}}));

    qd::app().appSettings["adRotationSetting"] = {{"all", {{"level", only("facebook")}}},
                                                  {"google", {{"level", only("revmob")}}}};
    ads->getReady("level");
    EXPECT_EQ(ads->rotations["level"], "revmob");
    EXPECT_EQ(calls(), (Calls{"init revmob"}));
}

TEST_F(AdRotationShown, ForceShowAdLeavesTheRotationAlone) {
    setRotations(only("chartboost"));
    ads->forceShowAd();
    ads->forceShowAd("revmob");
    EXPECT_EQ(calls(), (Calls{"init admob", "show admob interstitial", "init revmob", "show revmob fullscreen"}));
    EXPECT_TRUE(ads->rotations.empty());
    EXPECT_TRUE(stored("level").is_null());
}

TEST_F(AdRotationShown, ConfigurationStartUpActionShowsItsNetworkOnce) {
    engine::net::HttpReply reply;
    reply.status = 200;
    reply.response = R"({"startup":[{"go":"sysad","adnet":"revmob"},{"go":"sysad"}]})";
    qd::app().onConfigReply(&reply);
    qd::app().onConfigReply(&reply);  // only the run's first configuration
    EXPECT_EQ(calls(), (Calls{"init revmob", "show revmob fullscreen", "init admob", "show admob interstitial"}));
}

// AdMob asked to hand over from itself adds no call; a second show here would mean that the
// fallback can run in a circle.
TEST_F(AdRotationShown, AdaptersThatCannotShowHandOverToAdMob) {
    qd::app().adServers->nextAdProvider("facebook");
    qd::app().adServers->nextAdProvider("admob");
    EXPECT_EQ(calls(), (Calls{"init admob", "show admob interstitial"}));
}

TEST_F(AdRotationShown, StartUpInitialisesTheLevelNetworksAndPicksBothRotations) {
    setRotations(only("chartboost"), only("facebook"));
    // Start-up runs from a timer 1000 ms after load(), which is why the rotations can still be set
    // in the test body.
    host.advance(999);
    EXPECT_TRUE(calls().empty());
    host.advance(1);
    // Direct init for "level", then the dispatcher's own once-only init of each pick.
    EXPECT_EQ(calls(), (Calls{"init chartboost", "load chartboost Turn Complete", "init chartboost",
                              "load chartboost Turn Complete", "init facebook"}));
    EXPECT_EQ(ads->rotations,
              (std::map<std::string, std::string>{{"level", "chartboost"}, {"rewardVideo", "facebook"}}));

    RewardLog log;
    EXPECT_FALSE(ads->isRewardAvailable());  // Facebook has no reward video to check
    ads->showReward(log.callback());         // but grants at once
    EXPECT_EQ(log.answers, (std::vector<std::string>{"11"}));
    // One pick came from start-up and one from showReward; asking isRewardAvailable moves nothing.
    EXPECT_EQ(stored("rewardVideo")["index"], 2);
}

// Only the tracking question is limited to one; each initProviders still initialises the network.
TEST_F(AdRotationShown, OnIosTrackingIsAskedOncePerRun) {
    device("ios", "apple");
    load();
    setRotations(only("revmob"));
    ads->initProviders("level");
    ads->initProviders("level");
    EXPECT_EQ(engine::tracking::fake()->requests, 1);
    EXPECT_TRUE(ads->atted);
    EXPECT_EQ(ads->att, "notDetermined");
    engine::tracking::fake()->answer("authorized");
    EXPECT_EQ(calls(), (Calls{"init revmob", "init revmob"}));
}

// Availability is counted here, not looked up: five calls say no and the sixth says yes. The
// reward is answered after 5000 ms as completed but not rewarded.
TEST_F(AdRotationShown, SimulatorAnswersWithoutNetworks) {
    device("android", "google", "simulator");
    load();
    setRotations(only("admob"), only("admob"));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(ads->isRewardAvailable()) << i;
    EXPECT_TRUE(ads->isRewardAvailable());
    RewardLog log;
    ads->showReward(log.callback());
    host.advance(4999);
    EXPECT_TRUE(log.answers.empty());
    host.advance(1);
    EXPECT_EQ(log.answers, (std::vector<std::string>{"10"}));
    EXPECT_TRUE(calls().empty());  // no start-up in the simulator either
}

// Callers may use adst without checking for an ad system, so it has to answer false when none was
// loaded.
TEST_F(AdRotationShown, OffPhonesThereIsNoAdSystem) {
    device("linux", "none");
    EXPECT_EQ(qd::ads::loadAdProc(qd::app()), nullptr);
    EXPECT_FALSE(qd::app().adSystem);
    EXPECT_FALSE(qd::app().adServers);
    EXPECT_FALSE(qd::ads::adst.isRewardAvailable());
    EXPECT_FALSE(qd::ads::adst.showAd("level"));
}

}  // namespace
