// Timed rewards: the time text, the clocks and their persistence, asking for and collecting a reward.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "engine/time/clock.h"
#include "qd/app-shop.h"
#include "qd/app-timedRewards.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace {

using qd::Value;

// Checks AppTimedRewards: how a waiting time is written, how each reward's clock runs and how a
// collected reward is credited. The fixture gives the app three rewards and a reward function that
// only notes who asked. A test first asks for the remaining time, which starts the clock, then
// moves the wall clock forward, calls getReward() and at last collectReward(). Between those two
// calls thisReward holds the reward being collected. The end time lives in an app property, so it
// outlasts the module object.
TEST(TimedRewardsText, TimeDurations) {
    // Hours appear from 3600 seconds on and start again after a day: 90000 seconds are 25 hours
    // and read "01:00:00". Rounding comes before the split, so 59.6 becomes 60 and reads "01:00".
    const std::pair<double, const char*> cases[] = {
        {0, "00:00"},       {5, "00:05"},         {65, "01:05"},       {599, "09:59"},
        {3725, "01:02:05"}, {90000, "01:00:00"},  {86399, "23:59:59"}, {59.4, "00:59"},
        {59.6, "01:00"},    {3599.6, "01:00:00"},  // a rounded-up second carries on into the hours
    };
    for (const auto& [seconds, text] : cases) {
        EXPECT_EQ(qd::AppTimedRewards::getTimeDuration(seconds), text) << seconds;
    }
}

// Writes each transaction down as one line of unit, amount and id, so a test can compare the whole
// list.
struct Ledger : qd::ShopServices {
    std::vector<std::string> transactions;
    void addTransaction(const std::string& unit, double delta, const std::string& id) override {
        transactions.push_back(unit + " " + qd::values::numberText(delta) + " " + id);
    }
};

class TimedRewards : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        app = &qd::app();
        // The rewards differ in what they lack: r1 has a short first wait of 10 seconds and 3600
        // after that, plain has no unit, amount or function, and noclock has no time.
        app->settings["timedRewards"] = Value::array({{{"rewardId", "r1"},
                                                       {"tm", 3600},
                                                       {"tmstart", 10},
                                                       {"unit", "gem"},
                                                       {"qty", 20},
                                                       {"rewardFunc", "video"},
                                                       {"pid", "timedReward"}},
                                                      {{"rewardId", "plain"}, {"tm", 60}},
                                                      {{"rewardId", "noclock"}, {"unit", "gem"}, {"qty", 1}}});
        rewards = std::make_shared<qd::AppTimedRewards>(*app);
        // The key matches rewardFunc of r1. The function only notes the id, so the test itself
        // decides when the reward is collected.
        rewards->rewardFuncs["video"] = [this](const Value& reward) { asked.push_back(reward["rewardId"]); };
        app->timedRewards = rewards;
        engine::scene::registerScene(qd::kOverlayShopUnits, [] { return std::make_unique<engine::scene::Scene>(); });
    }
    void TearDown() override { qd::resetApp(); }
    // Whole seconds, as the stored end times are.
    static double now() { return std::floor(engine::time::wallSeconds()); }
    std::string alertText() const {
        // Both the popup and its text may be absent; either way the result is an empty text.
        return app->alertPopup && app->alertPopup->cbox->text ? app->alertPopup->cbox->text->text() : "";
    }

    engine::host::TestHost host;
    qd::App* app = nullptr;
    std::shared_ptr<qd::AppTimedRewards> rewards;
    std::vector<Value> asked;
};

TEST_F(TimedRewards, FirstWaitThenCoolDownAfterEachCollection) {
    // The first question starts the first clock: tmstart, not tm.
    const double start = now();
    auto left = rewards->getTimeRemaining("r1");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->seconds, 10);
    EXPECT_EQ(left->text, "00:10");
    // The property holds the moment the wait ends, not the time left, under "timedReward" plus the
    // reward id.
    EXPECT_EQ(app->getProp("timedRewardr1"), start + 10);

    // Exactly ready: the text says so, but a tap still waits.
    host.advanceWallClock(10'000);
    left = rewards->getTimeRemaining("r1");
    ASSERT_TRUE(left);
    EXPECT_EQ(left->seconds, 0);
    EXPECT_EQ(left->text, "-");
    // Zero seconds left is not enough; the time left must fall below zero, which the extra second
    // further down brings about.
    rewards->getReward(rewards->getRewardById("r1"));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(alertText(), "Wait just a bit longer to watch the reward video.  Time Left: -");
    EXPECT_EQ(app->alertPopup->cbox->title->text(), "Reward Video");
    rewards->collectReward();  // nothing is being collected
    EXPECT_EQ(app->shop->getUnitBalance("gem"), 0);

    host.advanceWallClock(1000);
    rewards->getReward(rewards->getRewardById("r1"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(rewards->thisReward["rewardId"], "r1");
    rewards->collectReward(5);  // the given number wins over qty
    EXPECT_EQ(app->shop->getUnitBalance("gem"), 5);
    EXPECT_TRUE(rewards->thisReward.is_null());
    // After a collection the wait is tm, 3600 seconds; tmstart counts only for the first clock.
    EXPECT_EQ(app->getProp("timedRewardr1"), now() + 3600);
    // The overlay with the new units opens only after a short delay.
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), qd::kOverlayShopUnits);
    rewards->collectReward();  // collected once only
    EXPECT_EQ(app->shop->getUnitBalance("gem"), 5);

    // The clock is kept in the property: a new module (a new run) reads it.
    app->hideOverlay();
    rewards = std::make_shared<qd::AppTimedRewards>(*app);
    // Reward functions belong to the module object, so the new one needs its own entry.
    rewards->rewardFuncs["video"] = [this](const Value& reward) { asked.push_back(reward["rewardId"]); };
    // 3599 of the 3600 seconds pass, leaving 1; the two seconds added below take it to -1, and the
    // reward is due.
    host.advanceWallClock(3599'000);
    ASSERT_TRUE(rewards->getTimeRemaining("r1"));
    EXPECT_EQ(rewards->getTimeRemaining("r1")->text, "00:01");
    host.advanceWallClock(2000);
    rewards->getReward(rewards->getRewardById("r1"));
    ASSERT_EQ(asked.size(), 2u);
    rewards->collectReward();
    // Without a given number qty counts: 5 from before plus 20.
    EXPECT_EQ(app->shop->getUnitBalance("gem"), 25);
}

TEST_F(TimedRewards, RewardsWithoutAClockOrUnits) {
    // The downloaded configuration's list wins over the settings record's.
    EXPECT_EQ(rewards->getRewardById("plain")["tm"], 60);
    app->appSettings["timedRewards"] = Value::array({{{"rewardId", "plain"}, {"tm", 30}}});
    EXPECT_EQ(rewards->getRewardById("plain")["tm"], 30);
    // The downloaded list replaces the other one as a whole, so a reward it leaves out is not
    // found.
    EXPECT_TRUE(rewards->getRewardById("r1").is_null());
    app->appSettings.erase("timedRewards");

    // No tm: no clock is ever started, and asking for it does nothing.
    EXPECT_FALSE(rewards->getTimeRemaining("noclock"));
    EXPECT_FALSE(rewards->resetTimeRemaining("noclock"));
    EXPECT_TRUE(app->getProp("timedRewardnoclock").is_null());
    rewards->getReward(rewards->getRewardById("noclock"));
    EXPECT_FALSE(app->alertPopup);
    EXPECT_TRUE(rewards->thisReward.is_null());

    // No unit or qty: collecting only restarts the clock (tm, not a first wait).
    ASSERT_TRUE(rewards->getTimeRemaining("plain"));
    // With no tmstart the first wait is tm, so 61 seconds are one more than the 60 needed.
    host.advanceWallClock(61'000);
    rewards->getReward(rewards->getRewardById("plain"));  // no reward function: only remembered
    EXPECT_EQ(rewards->thisReward["rewardId"], "plain");
    rewards->collectReward(3);
    EXPECT_EQ(app->getProp("timedRewardplain"), now() + 60);
    EXPECT_EQ(rewards->getTimeRemaining("plain")->text, "01:00");
    // The given 3 is credited nowhere, since there is no unit, and no overlay opens either.
    EXPECT_EQ(app->shop->getUnitBalance(""), 0);
    EXPECT_EQ(engine::scene::overlayName(), "");
}

TEST_F(TimedRewards, WithTheLedgerTheCreditCarriesATransactionId) {
    auto ledger = std::make_shared<Ledger>();
    app->shop->setServices(ledger);
    app->shop->setUseBank(true);
    // An end time one second in the past makes the reward due at once, without a first wait.
    app->setProp("timedRewardr1", now() - 1);
    rewards->getReward(rewards->getRewardById("r1"));
    rewards->collectReward();
    // The id is made of the amount and the current second, here "tmreward-20-" and the time.
    EXPECT_EQ(ledger->transactions, (std::vector<std::string>{"gem 20 tmreward-20-" + qd::values::numberText(now())}));
}

}  // namespace
