#pragma once
// Timed rewards: units the user may collect again and again, each after its
// own cool-down. The rewards are the entries of the setting "timedRewards"
// (the downloaded configuration's list wins over the settings record's):
// {rewardId, tm (cool-down, s), tmstart (first wait, s; default tm), unit,
// qty, rewardFunc, ...}. The next-ready time of each reward is the property
// "timedReward" + reward id (Unix seconds), so clocks run on while the app
// is closed.
//
// A host app that offers timed rewards makes the module and stores it in
// app.timedRewards; the shop screens look there before they use it.

#include <functional>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/util/values.h"

namespace qd {

class App;
class AppTimedRewards {
public:
    static constexpr const char* kPropPrefix = "timedReward";

    explicit AppTimedRewards(App& app) : app(&app) {}

    // The function a reward's `rewardFunc` names: called with the reward when
    // the user asks for a ready one (e.g. to show a reward video); the reward
    // is credited when collectReward is called afterwards. Keyed by the name
    // in `rewardFunc`; a reward whose name is not here has none.
    std::map<std::string, std::function<void(const Value& reward)>> rewardFuncs;

    // The first entry of the setting with that rewardId; null when none.
    Value getRewardById(const std::string& rewardId) const;

    struct TimeRemaining {
        double seconds = 0;  // zero or negative: ready
        std::string text;    // "-" when ready
    };
    // Nothing when no time is known (a reward without `tm` that never ran).
    std::optional<TimeRemaining> getTimeRemaining(const std::string& rewardId);
    // Starts the reward's next clock; the new next-ready time, or nothing
    // for a reward without `tm`.
    std::optional<double> resetTimeRemaining(const std::string& rewardId);
    // A ready reward starts collecting (rewardFunc); otherwise the wait alert.
    void getReward(const Value& reward);
    // Credits the reward being collected: `units` when given, else its qty.
    void collectReward(std::optional<double> units = std::nullopt);
    // "mm:ss", or "hh:mm:ss" when the hours (modulo 24) are not 0.
    static std::string getTimeDuration(double seconds);

    App* app;
    // Next-ready times read this run, by reward id.
    std::map<std::string, double> list;
    // The reward being collected; null when none.
    Value thisReward;
};

}  // namespace qd
