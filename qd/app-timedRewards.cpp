/*
 * Runs the cool-down clocks of collectable rewards and credits a reward when it is collected. The
 * lasting record is a property with the next-ready time; `list` only caches it, and restarting a
 * clock drops the cached entry so that the next query reads the property again. getReward checks
 * the clock and remembers the reward in thisReward, then calls the reward's function if one is
 * registered. collectReward takes the reward from there, restarts its clock and credits the shop;
 * with nothing remembered it does nothing.
 */
#include "qd/app-timedRewards.h"

#include <cmath>

#include "engine/time/clock.h"
#include "qd/app-shop.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd {

namespace {

double nowSeconds() { return std::floor(engine::time::wallSeconds()); }

std::string twoDigits(long long n) { return (n < 10 && n >= 0 ? "0" : "") + std::to_string(n); }

std::string rewardIdOf(const Value& reward) { return values::toText(values::member(reward, "rewardId")); }

}  // namespace

Value AppTimedRewards::getRewardById(const std::string& rewardId) const {
    const Value rewards = app->getSetting("timedRewards");
    if (!rewards.is_array()) return Value();
    for (const auto& reward : rewards) {
        // The contains test keeps an entry without an id from matching through whatever text a
        // missing member yields.
        if (reward.is_object() && reward.contains("rewardId") && rewardIdOf(reward) == rewardId) return reward;
    }
    return Value();
}

std::optional<AppTimedRewards::TimeRemaining> AppTimedRewards::getTimeRemaining(const std::string& rewardId) {
    std::optional<double> readyAt;
    if (auto it = list.find(rewardId); it != list.end()) {
        readyAt = it->second;
    } else {
        const Value stored = app->getProp(kPropPrefix + rewardId);
        if (!stored.is_null()) {
            readyAt = values::toNumber(stored);
        } else if (!values::member(getRewardById(rewardId), "tm").is_null()) {
            // The first query for a reward starts its clock, so merely asking for the time can
            // write the property.
            readyAt = resetTimeRemaining(rewardId);
        }
        if (readyAt) list[rewardId] = *readyAt;
    }
    if (!readyAt) return std::nullopt;
    const double remaining = *readyAt - nowSeconds();
    return TimeRemaining{remaining, remaining <= 0 ? std::string("-") : getTimeDuration(remaining)};
}

std::optional<double> AppTimedRewards::resetTimeRemaining(const std::string& rewardId) {
    const Value reward = getRewardById(rewardId);
    auto wait = values::toNumber(values::member(reward, "tm"));
    if (!wait) return std::nullopt;
    const std::string prop = kPropPrefix + rewardId;
    if (app->getProp(prop).is_null()) {
        // The first wait applies only while no time has ever been stored. With tm 3600 and tmstart
        // 60, a first call at second 1000 stores 1060; a later call at 2000 stores 5600.
        if (auto first = values::toNumber(values::member(reward, "tmstart"))) wait = first;
    }
    const double readyAt = nowSeconds() + *wait;
    app->setProp(prop, readyAt);
    list.erase(rewardId);
    return readyAt;
}

void AppTimedRewards::getReward(const Value& reward) {
    const auto remaining = getTimeRemaining(rewardIdOf(reward));
    if (!remaining) {
        // No clock for this reward: nothing to collect.
        print("timed reward without a time:", rewardIdOf(reward));
        return;
    }
    if (remaining->seconds < 0) {
        // Set before the function runs, because that function may call collectReward straight
        // away.
        thisReward = reward;
        const std::string name = values::toText(values::member(reward, "rewardFunc"));
        if (auto it = rewardFuncs.find(name); !name.empty() && it != rewardFuncs.end() && it->second) {
            it->second(reward);
        }
        return;
    }
    app->showAlert("Reward Video", "Wait just a bit longer to watch the reward video.  Time Left: " + remaining->text,
                   Value::array({"Ok, Thanks"}));
}

void AppTimedRewards::collectReward(std::optional<double> units) {
    if (thisReward.is_null()) return;
    // Emptying thisReward first makes a second call return without crediting again. The clock
    // restarts before unit and qty are checked, so a reward lacking them still begins a new
    // cool-down.
    const Value reward = std::move(thisReward);
    thisReward = Value();
    resetTimeRemaining(rewardIdOf(reward));

    const Value& unit = values::member(reward, "unit");
    const Value& qty = values::member(reward, "qty");
    if (unit.is_null() || qty.is_null()) return;
    const double amount = units ? *units : values::toNumberOr(qty, 0);
    const std::string unitId = values::toText(unit);
    AppShop* shop = app->shop.get();
    if (!shop) return;
    std::optional<std::string> transactionId;
    if (shop->useBank()) {
        transactionId = "tmreward-" + values::numberText(amount) + "-" + values::numberText(nowSeconds());
    }
    shop->addUnits(unitId, amount, transactionId);
    app->logEvent("bonus", "timed-" + unitId, values::numberText(amount));
    shop->openUnitShop();
}

std::string AppTimedRewards::getTimeDuration(double seconds) {
    if (!std::isfinite(seconds)) return "00:00";
    const double s = std::floor(seconds);
    long long hours = static_cast<long long>(values::floorMod(std::floor(s / 3600), 24));
    long long minutes = static_cast<long long>(values::floorMod(std::floor(s / 60), 60));
    long long secs = static_cast<long long>(std::round(values::floorMod(seconds, 60)));
    // Minutes are floored but seconds are rounded, so 119.6 first gives 1 minute and 60 seconds,
    // which the carry turns into "02:00".
    if (secs == 60) {
        secs = 0;
        // The carry goes on into the hours, so 59.6 s before a full hour reads as that hour.
        if (++minutes == 60) {
            minutes = 0;
            hours = (hours + 1) % 24;
        }
    }
    const std::string ms = twoDigits(minutes) + ":" + twoDigits(secs);
    return hours != 0 ? twoDigits(hours) + ":" + ms : ms;
}

}  // namespace qd
