/*
 * Ad requests come in as provider keys and are routed to the adapter registered under that key,
 * with AdMob standing in when a key has none. Full-page and preload requests initialise the
 * adapter on first use, while reward requests and availability checks go straight to it.
 * loadAdProviders fills the table once per App. The base class and PendingReward supply what
 * adapters share: callbacks that lapse with the adapter, and a slot that answers a reward request
 * once.
 */
#include "qd/ads/adproviders.h"

#include <cmath>

#include "engine/device/device.h"
#include "engine/time/clock.h"
#include "qd/ads/unityads.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd::ads {

namespace {

// An adapter that shows nothing: the house adapter "qd" and "none".
class NullProvider : public AdProvider {
public:
    using AdProvider::AdProvider;
};

}  // namespace

// ---- the contract -----------------------------------------------------------------------

AdProvider::AdProvider(AdServers& servers, std::string providerName)
    : name(std::move(providerName)), servers_(servers) {}

App& AdProvider::app() { return servers_.app; }

DebugModule& AdProvider::log() { return servers_.app.getDebugModule("ads"); }

// The weak pointer expires when the adapter and its alive_ are destroyed, so an SDK event that
// arrives later is dropped before fn can touch a dangling this.
engine::ads::AdListener AdProvider::bindListener(std::function<void(const engine::ads::AdEvent&)> fn) const {
    std::weak_ptr<const int> alive = alive_;
    return [alive, fn = std::move(fn)](const engine::ads::AdEvent& e) {
        if (!alive.expired()) fn(e);
    };
}

engine::time::TimerId AdProvider::later(double ms, std::function<void()> fn) const {
    return engine::time::after(ms, std::move(fn), alive_);
}

std::int64_t unixNow() { return static_cast<std::int64_t>(std::floor(engine::time::wallSeconds())); }

// An adapter without reward videos still answers the request, once.
void AdProvider::showReward(RewardCallback callback) {
    if (callback) callback(false, false);
}

void PendingReward::start(RewardCallback callback) {
    // Must precede the assignment below, or an earlier callback would be overwritten without an
    // answer.
    answer(false, false);
    showingReward = true;
    rewardCB = std::move(callback);
}

void PendingReward::answer(bool completed, bool rewarded) {
    if (!showingReward) return;
    showingReward = false;
    // The slot is emptied before the call, so the callback may start a new request without having
    // it wiped afterwards.
    RewardCallback cb = std::move(rewardCB);
    rewardCB = nullptr;
    if (cb) cb(completed, rewarded);
}

// ---- the dispatcher ---------------------------------------------------------------------

AdServers::AdServers(App& a) : app(a) {}

void AdServers::add(std::shared_ptr<AdProvider> provider) {
    if (!provider) return;
    // Copied first because argument evaluation order is unspecified: the move could empty provider
    // before its name is read.
    const std::string key = provider->name;
    add(key, std::move(provider));
}

void AdServers::add(const std::string& key, std::shared_ptr<AdProvider> provider) {
    // A key already in use gets the new adapter in place of the old one.
    if (!key.empty() && provider) providers[key] = std::move(provider);
}

AdProvider* AdServers::get(const std::string& key) const {
    auto it = providers.find(key);
    return it == providers.end() ? nullptr : it->second.get();
}

void AdServers::initLazily(const std::string& key) {
    AdProvider* p = get(key);
    if (!p || p->isinited) return;
    p->init();
    // Records that init was called, not that the SDK is ready; adapters track readiness
    // themselves.
    p->isinited = true;
}

void AdServers::showAdFullPage(const std::string& key) {
    if (key.empty()) return;
    initLazily(key);
    if (AdProvider* p = get(key)) {
        p->fullpage();
    } else if (key != "admob") {  // without an AdMob adapter there is nothing to fall back to
        showAdFullPage("admob");
    }
}

void AdServers::showReward(const std::string& key, RewardCallback callback) {
    if (key.empty()) {
        if (callback) callback(false, false);
        return;
    }
    if (AdProvider* p = get(key)) {
        p->showReward(std::move(callback));
    } else if (key != "admob") {
        showReward("admob", std::move(callback));
    } else if (callback) {
        callback(false, false);
    }
}

bool AdServers::isRewardAvailable(const std::string& key) const {
    AdProvider* p = key.empty() ? nullptr : get(key);
    // There is no AdMob fallback here, so an unknown key reports false.
    return p && p->hasReward() && p->isRewardAvailable();
}

void AdServers::preloadAd(const std::string& key) {
    if (!key.empty()) initLazily(key);
}

void AdServers::nextAdProvider(const std::string& failedKey) {
    if (nextAdProviderFn) nextAdProviderFn(failedKey);
}

std::string AdServers::adStoreKey() const {
    if (app.getPlatformName() != "android") return "ios";
    return engine::device::targetStore() == "google" ? "google" : "kindle";
}

Value AdServers::adConfig(const std::string& network) const {
    return values::member(values::member(app.settings, "adConfig"), network);
}

std::string AdServers::idSetting(const std::string& name) { return config::serverSetting("ads." + name); }

AdServers& loadAdProviders(App& app) {
    if (app.adServers) return *app.adServers;
    // Stored before loadUnityAds runs, because that function calls loadAdProviders again. The
    // early return above then hands it this dispatcher instead of recursing without end.
    app.adServers = std::make_shared<AdServers>(app);
    AdServers& s = *app.adServers;
    loadUnityAds(app);
    auto admob = std::make_shared<AdMobProvider>(s);
    s.add(admob);
    // The same object under a second key, so initialising it through either key counts for both.
    s.add("iads", admob);
    s.add(std::make_shared<FacebookProvider>(s));
    s.add(std::make_shared<RevMobProvider>(s));
    s.add(std::make_shared<VungleProvider>(s));
    s.add(std::make_shared<AdBuddizProvider>(s));
    s.add(std::make_shared<ChartboostProvider>(s));
    s.add(std::make_shared<NullProvider>(s, "qd"));
    s.add(std::make_shared<NullProvider>(s, "none"));
    return s;
}

}  // namespace qd::ads
