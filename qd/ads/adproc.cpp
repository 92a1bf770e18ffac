/*
 * Decides ahead of time which ad network a named rotation will use next and hands that key to the
 * dispatcher. computeNext joins the stored slot state with the configured record, percent turns
 * the two into a key, and the key waits in `rotations` until showAd or showReward uses it and has
 * the next one computed. Slot index and last-ad clocks go through the game-data store, so they
 * carry over between runs when game data is present. Callbacks given to the dispatcher and to the
 * tracking API test a weak token before they touch the object.
 */
#include "qd/ads/adproc.h"

#include "engine/codec/json.h"
#include "engine/codec/random.h"
#include "engine/device/device.h"
#include "engine/platform/tracking.h"
#include "engine/time/timers.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gamedata.h"
#include "qd/util/values.h"

namespace qd::ads {

using values::member;
using values::toNumber;
using values::toText;

namespace {
constexpr const char* kStateNamespace = "ads";
constexpr int kSlots = 100;
}  // namespace

AdSystem::AdSystem(App& app, AdServers& servers) : app_(app), servers_(servers) {
    draw = [] { return static_cast<int>(engine::codec::randomInteger(1, 100)); };
    simulator_ = engine::device::isSimulator();
    if (app_.getPlatformName() == "ios") {
        att = engine::tracking::status();
        log().log("tracking status", att);
    }
    // Adapters that cannot show their ad hand the opportunity to AdMob.
    std::weak_ptr<const int> alive = alive_;
    servers_.nextAdProviderFn = [this, alive](const std::string& failedKey) {
        // AdMob ends the chain: answering its own failure with another AdMob page could repeat
        // without end. The token is tested because the lambda holds a plain `this`, which does not
        // keep the AdSystem alive.
        if (alive.expired() || failedKey == "admob") return;
        servers_.showAdFullPage("admob");
    };
    if (!simulator_) {
        engine::time::after(
            1000,
            [this] {
                initProviders("level");
                getReady("level");
                getReady("rewardVideo");
            },
            alive_);
    }
}

DebugModule& AdSystem::log() { return app_.getDebugModule("ads"); }

// Only an explicit false in "appAds" turns ads off; a null or a value of another type leaves them
// on.
bool AdSystem::adsOn() const { return app_.ads && app_.getProp("appAds") != Value(false); }

// ---- the operations ---------------------------------------------------------------------

void AdSystem::showAd(const std::string& rotation) {
    // Leaving here also skips computeNext, so while ads are off the waiting pick and the slot
    // index stay as they are.
    if (!adsOn()) return;
    auto it = rotations.find(rotation);
    servers_.showAdFullPage(it == rotations.end() ? "" : it->second);
    computeNext(rotation);
}

void AdSystem::showReward(RewardCallback callback) {
    if (simulator_) {
        // No networks in the simulator: the video "ends" after 5 s, unrewarded.
        engine::time::after(
            5000,
            [callback] {
                if (callback) callback(true, false);
            },
            alive_);
        return;
    }
    auto it = rotations.find("rewardVideo");
    servers_.showReward(it == rotations.end() ? "" : it->second, std::move(callback));
    computeNext("rewardVideo");
}

bool AdSystem::isRewardAvailable() {
    // The increment comes first, so in the simulator the first five checks answer false and the
    // sixth and later ones true.
    if (simulator_) return ++rewardChecks_ > 5;
    auto it = rotations.find("rewardVideo");
    return servers_.isRewardAvailable(it == rotations.end() ? "" : it->second);
}

void AdSystem::forceShowAd(const std::string& key) {
    if (adsOn()) servers_.showAdFullPage(key.empty() ? "admob" : key);
}

void AdSystem::getReady(const std::string& rotation) {
    computeNext(rotation);
    // There is no entry when the rotation has been disabled from the start or its last candidate
    // was refused without a default; nothing is preloaded then.
    if (auto it = rotations.find(rotation); it != rotations.end()) servers_.preloadAd(it->second);
}

void AdSystem::requestTracking() {
    if (app_.getPlatformName() != "ios" || atted) return;
    if (engine::tracking::status() == "authorized") return;
    // Set before the request goes out, because initProviders calls this once per listed key and
    // the user should be asked a single time.
    atted = true;
    std::weak_ptr<const int> alive = alive_;
    engine::tracking::requestAuthorization([this, alive](const std::string& status) {
        if (!alive.expired()) log().log("tracking authorization", status);
    });
}

void AdSystem::initProviders(const std::string& rotation) {
    const Value record = findRotation(rotation);
    const Value& keys = member(record, "adProviders");
    if (!keys.is_array()) return;
    for (const Value& key : keys) {
        requestTracking();
        // Directly, not through the dispatcher's once-only initialisation.
        if (AdProvider* p = servers_.get(toText(key))) p->init();
    }
}

// ---- rotations and their state ----------------------------------------------------------

Value AdSystem::defaultRotation() {
    std::string pattern;
    // Fifty times "10" makes 100 characters, so even slots show an ad and odd ones do not.
    for (int i = 0; i < kSlots / 2; ++i) pattern += "10";
    return {{"rotationType", "interstitial"},
            {"enabled", false},
            {"default", "admob"},
            {"rotation", pattern},
            {"adProviders", {"admob"}},
            {"admob", {{"percent", 60}, {"period", 2}}},
            {"facebook", {{"percent", 30}}},
            {"chartboost", {{"percent", 10}}}};
}

Value AdSystem::findRotation(const std::string& rotation) const {
    const Value setting = app_.getSetting("adRotationSetting");
    const Value* store = &member(setting, app_.getAppStoreName());
    // "all" stands in only when the store has no object of its own. A store object that lacks this
    // rotation gives null, even if "all" has a record for it.
    if (!store->is_object()) store = &member(setting, "all");
    const Value& record = member(*store, rotation);
    return record.is_object() ? record : Value();
}

Value AdSystem::readState(const std::string& rotation) {
    if (app_.gameData) {
        if (auto text = app_.gameData->getGameData(kStateNamespace, rotation)) {
            if (auto state = engine::codec::parseJson(*text); state && state->is_object()) return *state;
        }
    }
    // Absent or unparsable state starts again at slot 0 and is written back at once.
    Value state = {{"index", 0}, {"lastAdTime", 0}};
    storeState(rotation, state);
    return state;
}

void AdSystem::storeState(const std::string& rotation, const Value& state) {
    if (app_.gameData) app_.gameData->setGameData(kStateNamespace, rotation, engine::codec::dumpJson(state));
}

void AdSystem::computeNext(const std::string& rotation) {
    Value state = readState(rotation);
    Value record = findRotation(rotation);
    if (record.is_null()) record = defaultRotation();
    // Only a boolean true enables a rotation. Otherwise the slot does not advance and an earlier
    // pick stays in `rotations`; the built-in record has enabled false, so a rotation without a
    // record stops here.
    if (member(record, "enabled") != Value(true)) return;
    const std::string pick = percent(rotation, record, state);
    if (pick.empty()) {
        rotations.erase(rotation);
    } else {
        rotations[rotation] = pick;
    }
}

std::string AdSystem::percent(const std::string& name, const Value& rotation, Value& state) {
    std::string result = "none";
    if (!state.is_object()) state = Value::object();
    // Brings a stored index into 0..99, so -1 becomes 99; the cast to an unsigned position below
    // relies on it not being negative.
    const auto slot = static_cast<std::int64_t>(
        values::floorMod(values::toInteger(member(state, "index")).value_or(0), std::int64_t{kSlots}));
    state["index"] = slot + 1 >= kSlots ? 0 : slot + 1;

    const std::string pattern = toText(member(rotation, "rotation"));
    // A slot beyond the end of a short pattern counts as "0", and the result stays "none".
    if (static_cast<std::size_t>(slot) < pattern.size() && pattern[static_cast<std::size_t>(slot)] == '1') {
        const std::int64_t now = unixNow();
        double r = draw ? draw() : 100;
        std::string candidate;
        const Value* rule = nullptr;
        const Value& keys = member(rotation, "adProviders");
        if (keys.is_array()) {
            // Walks the shares in list order, taking each failed share off the draw. With shares
            // 60 and 30, a draw of 75 fails 75 < 60, becomes 15 and passes 15 < 30, so the second
            // key wins. A draw that outlasts all the shares leaves "none".
            for (const Value& key : keys) {
                const Value& entry = member(rotation, toText(key));
                if (!entry.is_object()) continue;  // no rule: no share
                const double share = values::toNumberOr(member(entry, "percent"), 0);
                if (r < share) {
                    candidate = toText(key);
                    rule = &entry;
                    break;
                }
                r -= share;
            }
        }
        if (rule) {
            bool refused = false;
            const std::optional<double> version = toNumber(member(app_.settings, "version"));
            const Value& disallowed = member(*rule, "disallowedversions");
            if (version && disallowed.is_array()) {
                for (const Value& v : disallowed) {
                    if (v.is_number() && v.get<double>() == *version) refused = true;
                }
            }
            if (const Value& delay = member(*rule, "delayCounter");
                delay.is_number() && delayCounter < delay.get<double>()) {
                refused = true;
            }
            // The period is in minutes and the clock in seconds. A candidate without a clock gets
            // one starting now, so a positive period refuses it the first time. With period 2 and
            // lastAd 1000, 1119 is refused, while 1120 passes and moves the clock. A candidate
            // already refused above neither starts nor moves its clock.
            if (const Value& period = member(*rule, "period"); !refused && period.is_number()) {
                Value& clock = state[candidate];
                if (!clock.is_object() || !member(clock, "lastAd").is_number()) clock = {{"lastAd", now}};
                const double last = clock["lastAd"].get<double>();
                if (static_cast<double>(now) - last < period.get<double>() * 60) {
                    refused = true;
                } else {
                    clock["lastAd"] = now;
                }
            }
            // The default replaces a refused candidate without being tested against its own rule,
            // and its clock does not move.
            result = refused ? toText(member(rotation, "default")) : candidate;
        }
        state["lastAdTime"] = now;
    }
    // Saved for empty slots too; otherwise the rotation would stay on the same "0" slot.
    storeState(name, state);
    return result;
}

// ---- loading ----------------------------------------------------------------------------

AdSystem* loadAdProc(App& app) {
    if (app.adSystem) return app.adSystem.get();
    const std::string platform = app.getPlatformName();
    if (platform != "ios" && platform != "android") return nullptr;
    AdServers& servers = loadAdProviders(app);
    app.adSystem = std::make_shared<AdSystem>(app, servers);
    return app.adSystem.get();
}

}  // namespace qd::ads
