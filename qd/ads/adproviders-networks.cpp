// The network adapters of "qd.ads.adproviders": AdMob, Facebook Audience
// Network, Chartboost, Vungle, AdBuddiz and RevMob, over engine::ads.
#include <optional>

#include "engine/device/device.h"
#include "qd/ads/adproviders.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gamedata.h"
#include "qd/util/values.h"

namespace qd::ads {

namespace eads = engine::ads;
using values::member;
using values::toText;

namespace {

// Both of these stores use the Android identifiers; any other key is treated as iOS by the
// callers.
bool storeIsAndroid(const AdServers& s) {
    const std::string key = s.adStoreKey();
    return key == "google" || key == "kindle";
}

}  // namespace

// ---- AdMob ------------------------------------------------------------------------------

AdMobProvider::AdMobProvider(AdServers& servers) : AdProvider(servers, "admob") {}

void AdMobProvider::init() {
    if (inited) return;  // once per run, however often it is asked
    inited = true;
    config = servers_.adConfig("admob");
    // Nothing is loaded here. The "init" event reaches onEvent, which schedules the first preload,
    // and that reads the `config` saved above.
    eads::init("admob", bindListener([this](const eads::AdEvent& e) { onEvent(e); }),
               {{"appId", toText(member(config, "publisher"))}});
}

void AdMobProvider::prepNextAd() {
    // Restarting the timer merges a burst of events into one preload, 2 s after the last of them.
    if (preloadTimer) engine::time::cancelTimer(preloadTimer);
    preloadTimer = later(2000, [this] { preload(); });
}

void AdMobProvider::preload() {
    // The timer has fired, so its id is dropped; prepNextAd and fullpage would otherwise try to
    // cancel a finished timer.
    preloadTimer = 0;
    std::string key = servers_.adStoreKey();
    // Kindle has no entry of its own here and shares the Google ad units.
    if (key == "kindle") key = "google";
    const Value& entry = member(config, key);
    if (!entry.is_object()) return;
    const Value& interstitial = member(entry, "interstitial");
    // A type is loaded only when `prep` allows it and the store's entry has a unit id for it, so a
    // configuration without a video unit still loads interstitials.
    if ((prep == "all" || prep == "interstitial") && !interstitial.is_null()) {
        eads::load("admob", "interstitial", {{"adUnitId", toText(interstitial)}});
    }
    const Value& video = member(entry, "rewardVideo");
    if ((prep == "all" || prep == "rewardedVideo") && !video.is_null()) {
        eads::load("admob", "rewardedVideo", {{"adUnitId", toText(video)}});
    }
}

void AdMobProvider::onEvent(const eads::AdEvent& e) {
    log().log("admob event", e.phase, e.type, e.isError ? "error" : "", e.response);
    if (e.phase == "init") {
        prepNextAd();
    } else if (e.phase == "displayed") {
        prep = e.type;  // after a shown ad only that type is loaded again
        prepNextAd();
    } else if (e.phase == "reward") {
        reward.answer(true, true);
    } else if (e.phase == "failed") {
        ++failedCounter;  // each failure of the run waits 10 s longer
        // The 2 s of prepNextAd come on top: the first failure leads to a load after about 12 s,
        // the third after about 32 s.
        later(failedCounter * 10000.0, [this] { prepNextAd(); });
    }
    // Separate from the phase branches, so a "failed" event that is also an error both schedules a
    // reload and answers the reward with neither completed nor rewarded.
    if (e.isError) reward.answer(false, false);
}

void AdMobProvider::fullpage(const Value&) {
    // Drops a preload still waiting, so that it does not run while the page is up; the "displayed"
    // event schedules the next one.
    if (preloadTimer) engine::time::cancelTimer(preloadTimer);
    preloadTimer = 0;
    eads::show("admob", "interstitial");
}

bool AdMobProvider::isRewardAvailable() {
    return eads::isInitialized("admob") && eads::isLoaded("admob", "rewardedVideo");
}

void AdMobProvider::showReward(RewardCallback callback) {
    if (!isRewardAvailable()) {
        if (callback) callback(false, false);
        return;
    }
    // The callback is registered before the show call, so that an event raised during that call
    // already finds it.
    reward.start(std::move(callback));
    eads::show("admob", "rewardedVideo");
}

void AdMobProvider::banner(Value& options) {
    // Assigning by string key throws on a JSON array, string or number, so anything but an object
    // is replaced first. An object keeps its other fields, and the caller sees the two values set
    // below.
    if (!options.is_object()) options = Value::object();
    options["interval"] = 20;
    options["appId"] = AdServers::idSetting(app().getPlatformName() == "android" ? "admobBannerAndroid"
                                                                                 : "admobBannerIos");
    log().log("admob banner", options);
}

// ---- Facebook Audience Network ------------------------------------------------------------

FacebookProvider::FacebookProvider(AdServers& servers) : AdProvider(servers, "facebook") {}

std::string FacebookProvider::placement() const { return toText(member(config, "placementId")); }

void FacebookProvider::init() {
    // Must come before the init call, because placement() reads its id from `config`.
    config = servers_.adConfig("facebook");
    eads::init("facebook", bindListener([this](const eads::AdEvent& e) { onEvent(e); }),
               {{"placementId", placement()}});
}

void FacebookProvider::onEvent(const eads::AdEvent& e) {
    log().log("facebook event", e.phase, e.type, e.response);
    // A closed ad is used up, so closing asks for the next one just as start-up and failure do.
    // The wait is the same 2 s each time, without the growing delay of the AdMob adapter.
    if (e.phase == "init" || e.phase == "failed" || e.phase == "closed") {
        prepNextAd();
    } else if (e.phase == "loaded") {
        isloaded = true;
    }
}

void FacebookProvider::prepNextAd() {
    later(2000, [this] {
        if (!eads::isInitialized("facebook")) return;
        // Cleared before the load, so that fullpage does not take the previous ad's flag for the
        // new one; the "loaded" event sets it again.
        isloaded = false;
        eads::load("facebook", placement(), {{"adType", "interstitial"}});
    });
}

void FacebookProvider::fullpage(const Value&) {
    const bool sdk = eads::isInitialized("facebook");
    if (sdk && isloaded) {
        eads::show("facebook", placement(), {{"adType", "interstitial"}});
        return;
    }
    // With no ad ready, a new load is scheduled for a later opportunity and the present one goes
    // to another network. Without an initialised SDK only the handover happens.
    if (sdk) prepNextAd();
    servers_.nextAdProvider("facebook");
}

void FacebookProvider::hide() {
    if (eads::isInitialized("facebook")) eads::hide("facebook", placement());
}

void FacebookProvider::showReward(RewardCallback callback) {
    if (callback) callback(true, true);
}

// ---- Chartboost ---------------------------------------------------------------------------

ChartboostProvider::ChartboostProvider(AdServers& servers) : AdProvider(servers, "chartboost") {}

void ChartboostProvider::init() {
    config = servers_.adConfig("chartboost");
    const Value& ids = member(config, storeIsAndroid(servers_) ? "android" : "ios");
    identifiers_ = {{"appId", toText(member(ids, "appid"))}, {"appSignature", toText(member(ids, "appsig"))}};
    auto listener = bindListener([this](const eads::AdEvent& e) { onEvent(e); });
    if (!systemHooked_) {  // one session start per system event, however often init runs
        systemHooked_ = true;
        std::weak_ptr<const int> alive = alive_;
        // The hook keeps the listener of the first init but reads identifiers_ through `this`, so
        // ids from a later init are used at the next system event. The weak token guards that
        // access, since the hook is held outside this object.
        app().utils->addSystemEventFunction([this, alive, listener](const engine::input::SystemEvent&) {
            if (!alive.expired()) eads::init("chartboost", listener, identifiers_);
        });
    }
    eads::init("chartboost", listener, identifiers_);
    // Requested straight after init because onEvent has no branch for an "init" event; later loads
    // come from its failure branch.
    prepNextAd();
}

void ChartboostProvider::onEvent(const eads::AdEvent& e) {
    log().log("chartboost event", e.phase, e.type, e.response);
    if (e.phase == "failed" || e.response == "failed") prepNextAd();
}

void ChartboostProvider::prepNextAd() { eads::load("chartboost", kLocation, {{"adType", "interstitial"}}); }

void ChartboostProvider::fullpage(const Value&) {
    // Asks the SDK whether an ad is cached instead of keeping a flag as the Facebook adapter does.
    if (eads::isLoaded("chartboost", kLocation)) {
        eads::show("chartboost", kLocation, {{"adType", "interstitial"}});
    } else {
        servers_.nextAdProvider("chartboost");
    }
}

void ChartboostProvider::banner(Value&) { servers_.nextAdProvider("chartboost"); }

// ---- Vungle -------------------------------------------------------------------------------

namespace {
constexpr const char* kVungleNamespace = "vunglead";
constexpr const char* kVungleKey = "lastvunglead";
}  // namespace

VungleProvider::VungleProvider(AdServers& servers) : AdProvider(servers, "vungle") {}

void VungleProvider::storeNow() {
    if (app().gameData) app().gameData->setGameData(kVungleNamespace, kVungleKey, unixNow());
}

void VungleProvider::init() {
    config = servers_.adConfig("vungle");
    auto listener = bindListener([this](const eads::AdEvent& e) { onEvent(e); });
    if (storeIsAndroid(servers_)) {
        // The SDK's init is skipped on iOS 6, but the clock and the system event hook below are
        // still set up.
        eads::init("vungle", listener, {{"appId", toText(member(config, "android"))}});
    } else if (engine::device::osVersion().rfind('6', 0) != 0) {  // the SDK no longer runs on iOS 6
        eads::init("vungle", listener, {{"appId", toText(member(config, "ios"))}});
    }
    // The waiting period starts at init, and the hook below restarts it at each system event, so
    // it does not run from the last Vungle ad alone.
    storeNow();
    if (!systemHooked_) {
        systemHooked_ = true;
        std::weak_ptr<const int> alive = alive_;
        app().utils->addSystemEventFunction([this, alive](const engine::input::SystemEvent&) {
            if (!alive.expired()) storeNow();
        });
    }
}

void VungleProvider::onEvent(const eads::AdEvent& e) {
    log().log("vungle event", e.phase, e.type, e.response);
    if (e.isError) servers_.nextAdProvider("vungle");
}

void VungleProvider::setAdProvider() { eads::setCurrentNetwork("vungle"); }

void VungleProvider::fullpage(const Value& options) {
    const std::int64_t now = unixNow();
    // Stays 0 when there is no game data, no stored time or an unreadable one. Unless a negative
    // period is set, that sends the opportunity to the next network.
    double elapsed = 0;
    if (app().gameData) {
        if (auto stored = app().gameData->getGameData(kVungleNamespace, kVungleKey)) {
            if (auto t = values::toNumber(std::string_view(*stored))) elapsed = static_cast<double>(now) - *t;
        }
    }
    Value periodSetting = member(app().appSettings, "adsVideoPeriod");
    if (periodSetting.is_null()) periodSetting = "600";
    const double period = values::toNumberOr(periodSetting, 600);
    // Strictly greater: with the default of 600 s and a stored time of 1000, a call at 1600 still
    // goes to the other network and one at 1601 is Vungle's turn.
    if (elapsed > period) {
        storeNow();
        if (eads::isLoaded("vungle", "interstitial")) eads::show("vungle", "interstitial", Value::object());
        return;
    }
    std::string next = toText(member(app().appSettings, "vungleNext"));
    // Vungle inside its own period would ask itself again without end.
    if (next.empty() || next == "vungle") next = "admob";
    if (AdProvider* p = servers_.get(next)) {
        p->setAdProvider();
        p->fullpage(options);
    }
}

void VungleProvider::banner(Value&) { servers_.nextAdProvider("vungle"); }

// ---- AdBuddiz -----------------------------------------------------------------------------

AdBuddizProvider::AdBuddizProvider(AdServers& servers) : AdProvider(servers, "adbuddiz") {}

void AdBuddizProvider::init() {
    const bool android = app().getPlatformName() == "android";
    // The listener only logs, so no event leads to a reload; the load after this call is the one
    // this adapter requests, once per init.
    eads::init("adbuddiz", bindListener([this](const eads::AdEvent& e) { log().log("adbuddiz event", e.phase); }),
               {{"logLevel", "Info"},
                {"publisherKey", AdServers::idSetting(android ? "adbuddizAndroid" : "adbuddizIos")}});
    eads::load("adbuddiz", "interstitial");
}

void AdBuddizProvider::fullpage(const Value&) { eads::show("adbuddiz", "interstitial"); }
void AdBuddizProvider::banner(Value&) { servers_.nextAdProvider("adbuddiz"); }
void AdBuddizProvider::hide() { log().log("adbuddiz hide"); }

// ---- RevMob -------------------------------------------------------------------------------

RevMobProvider::RevMobProvider(AdServers& servers) : AdProvider(servers, "revmob") {}

void RevMobProvider::init() {
    // Both platforms' ids are passed in one table keyed by system name, so no platform test is
    // needed here, unlike in the AdBuddiz adapter.
    eads::init("revmob", bindListener([this](const eads::AdEvent& e) { log().log("revmob event", e.phase); }),
               {{"mediaIds",
                 {{"Android", AdServers::idSetting("revmobAndroid")},
                  {"iPhone OS", AdServers::idSetting("revmobIos")}}}});
}

// Shown without a loaded check or a handover to another network; only banner requests are passed
// on.
void RevMobProvider::fullpage(const Value&) { eads::show("revmob", "fullscreen"); }
void RevMobProvider::banner(Value&) { servers_.nextAdProvider("revmob"); }
void RevMobProvider::hide() { log().log("revmob hide"); }

}  // namespace qd::ads
