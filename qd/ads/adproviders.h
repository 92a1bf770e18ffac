#pragma once
// "qd.ads.adproviders": the ad provider dispatcher `adServers` and the
// adapter contract every ad network adapter fulfils.
//
// The dispatcher holds one adapter per provider key and shows, preloads and
// asks for ads by key; a key without an adapter falls back to AdMob. It lives
// in the application object (`app.adServers`), made by loadAdProviders, which
// also registers the adapters of this module: "admob" (also as "iads"),
// "facebook", "revmob", "vungle", "adbuddiz", "chartboost", the house adapter
// "qd" and "none" (both show nothing), and, through its own module, "unity".
// "applovin" and "eads" register themselves when a host game loads their
// modules (qd/ads/applovin.h, qd/ads/eads.h).
//
// Identifiers: the `adConfig` record of the app's settings holds the
// networks' ids; the AdMob banner units, the AdBuddiz publisher keys and the
// RevMob media ids are server settings (qd/config.h):
//   { "ads": { "admobBannerAndroid": "...", "admobBannerIos": "...",
//              "adbuddizAndroid": "...", "adbuddizIos": "...",
//              "revmobAndroid": "...", "revmobIos": "..." } }
// Nothing of either is written into the code.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/platform/ads.h"
#include "engine/time/timers.h"
#include "qd/util/values.h"

namespace qd {
class App;
class DebugModule;
}  // namespace qd

namespace qd::ads {

// Answers a reward video request: whether the video ran to its end and
// whether the reward is granted. Each request is answered once.
using RewardCallback = std::function<void(bool completed, bool rewarded)>;

class AdServers;

// The wall clock in whole Unix seconds.
std::int64_t unixNow();

// The adapter contract. The defaults do nothing; an adapter overrides what
// its network offers.
class AdProvider {
public:
    AdProvider(AdServers& servers, std::string name);
    virtual ~AdProvider() = default;
    AdProvider(const AdProvider&) = delete;
    AdProvider& operator=(const AdProvider&) = delete;

    std::string name;       // the provider key
    bool isinited = false;  // set by the dispatcher once it has initialised the adapter

    // Loads and initialises the network's SDK with its identifiers.
    virtual void init() {}
    // Makes this network the current one of the engine's general ad library.
    virtual void setAdProvider() {}
    // Starts loading the next ad (absent from some adapters).
    virtual bool hasPrepNextAd() const { return false; }
    virtual void prepNextAd() {}
    virtual void hide() {}
    // Shows a full-page ad now, or hands the opportunity on.
    virtual void fullpage(const Value& options = Value()) { (void)options; }
    virtual void banner(Value& options) { (void)options; }
    // Reward videos (optional: hasReward false means the adapter has neither call).
    virtual bool hasReward() const { return false; }
    virtual bool isRewardAvailable() { return false; }
    virtual void showReward(RewardCallback callback);

protected:
    App& app();
    DebugModule& log();  // the "ads" logger
    // A listener or timer that does nothing once the adapter is gone.
    engine::ads::AdListener bindListener(std::function<void(const engine::ads::AdEvent&)> fn) const;
    engine::time::TimerId later(double ms, std::function<void()> fn) const;
    AdServers& servers_;
    // Timers and listeners the adapter starts hold this weakly.
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// A reward request pending with an adapter; answered at most once.
struct PendingReward {
    bool showingReward = false;
    RewardCallback rewardCB;
    // Keeps the callback; a request still pending is answered failed first.
    void start(RewardCallback callback);
    // Answers the pending request, if any.
    void answer(bool completed, bool rewarded);
};

class AdServers {
public:
    explicit AdServers(App& app);
    AdServers(const AdServers&) = delete;
    AdServers& operator=(const AdServers&) = delete;

    App& app;
    std::map<std::string, std::shared_ptr<AdProvider>> providers;

    // Registers the adapter under its name (or under the key given).
    void add(std::shared_ptr<AdProvider> provider);
    void add(const std::string& key, std::shared_ptr<AdProvider> provider);
    AdProvider* get(const std::string& key) const;

    // "" is no key in every call below.
    void showAdFullPage(const std::string& key);
    void showReward(const std::string& key, RewardCallback callback);
    bool isRewardAvailable(const std::string& key) const;
    void preloadAd(const std::string& key);
    // The fallback adapters call when they cannot show an ad; installed by
    // the rotation processor (nothing happens without it).
    void nextAdProvider(const std::string& failedKey);
    std::function<void(const std::string& failedKey)> nextAdProviderFn;

    // "google" on Android building for the Google store, "kindle" on Android
    // for any other store, "ios" everywhere else.
    std::string adStoreKey() const;

    // The `adConfig` entry of a network in the app's settings (null when none).
    Value adConfig(const std::string& network) const;
    // A server setting under "ads." (the identifiers kept outside adConfig).
    static std::string idSetting(const std::string& name);

private:
    void initLazily(const std::string& key);
};

// Loads the module into the application object once: makes `app.adServers`
// with this module's adapters and the Unity Ads adapter. Returns it.
AdServers& loadAdProviders(App& app);

// ---- the adapters defined in this module --------------------------------------------

// AdMob (keys "admob" and "iads"): the fallback of every other network.
class AdMobProvider : public AdProvider {
public:
    explicit AdMobProvider(AdServers& servers);
    void init() override;
    bool hasPrepNextAd() const override { return true; }
    void prepNextAd() override;
    void fullpage(const Value& options = Value()) override;
    void banner(Value& options) override;
    bool hasReward() const override { return true; }
    bool isRewardAvailable() override;
    void showReward(RewardCallback callback) override;

    std::string prep = "all";  // the ad types the next preload loads
    int failedCounter = 0;     // load failures in this run
    bool inited = false;
    Value config;
    engine::time::TimerId preloadTimer = 0;  // the pending preload (0: none)
    PendingReward reward;

private:
    void preload();
    void onEvent(const engine::ads::AdEvent& event);
};

// Facebook Audience Network.
class FacebookProvider : public AdProvider {
public:
    explicit FacebookProvider(AdServers& servers);
    void init() override;
    bool hasPrepNextAd() const override { return true; }
    void prepNextAd() override;
    void fullpage(const Value& options = Value()) override;
    void hide() override;
    bool hasReward() const override { return true; }
    void showReward(RewardCallback callback) override;  // grants at once

    Value config;
    bool isloaded = false;

private:
    std::string placement() const;
    void onEvent(const engine::ads::AdEvent& event);
};

// Chartboost: interstitials cached for the location "Turn Complete".
class ChartboostProvider : public AdProvider {
public:
    static constexpr const char* kLocation = "Turn Complete";
    explicit ChartboostProvider(AdServers& servers);
    void init() override;
    bool hasPrepNextAd() const override { return true; }
    void prepNextAd() override;
    void fullpage(const Value& options = Value()) override;
    void banner(Value& options) override;

    Value config;

private:
    Value identifiers_;
    bool systemHooked_ = false;
    void onEvent(const engine::ads::AdEvent& event);
};

// Vungle, through the engine's general ad library: one ad per period, the
// `vungleNext` network inside it.
class VungleProvider : public AdProvider {
public:
    explicit VungleProvider(AdServers& servers);
    void init() override;
    void setAdProvider() override;
    void fullpage(const Value& options = Value()) override;
    void banner(Value& options) override;

    Value config;

private:
    bool systemHooked_ = false;
    void storeNow();
    void onEvent(const engine::ads::AdEvent& event);
};

// AdBuddiz.
class AdBuddizProvider : public AdProvider {
public:
    explicit AdBuddizProvider(AdServers& servers);
    void init() override;
    void fullpage(const Value& options = Value()) override;
    void banner(Value& options) override;
    void hide() override;
};

// RevMob.
class RevMobProvider : public AdProvider {
public:
    explicit RevMobProvider(AdServers& servers);
    void init() override;
    void fullpage(const Value& options = Value()) override;
    void banner(Value& options) override;
    void hide() override;
};

}  // namespace qd::ads
