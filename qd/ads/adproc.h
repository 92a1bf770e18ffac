#pragma once
// "qd.ads.adproc": the ad rotation processor. For each ad opportunity of a
// named rotation ("level" for full-page ads, "rewardVideo" for reward videos)
// it decides which network serves it and hands that provider key to the
// dispatcher (qd/ads/adproviders.h).
//
// The rotations come from the setting `adRotationSetting` (the downloaded
// configuration first): target store name (or "all") -> rotation name ->
// record {enabled, default, rotation: 100 characters "1"/"0" (slot k shows an
// ad when character k + 1 is "1"), adProviders: the draw order, and under each
// provider key its rule {percent, period (minutes), disallowedversions,
// delayCounter}}. A rotation without a record uses the built-in one, which is
// disabled. Each rotation keeps its slot index and the providers' last ad
// times as JSON in the game-data store, namespace "ads", key the rotation.
//
// The pick is made ahead: showAd shows what the previous step picked and then
// picks for the next opportunity.
//
// Loading (loadAdProc): on a phone ("ios" or "android") it loads the
// dispatcher, makes `app.adSystem` and, outside the simulator, runs the
// start-up 1000 ms later (initProviders("level"), getReady("level"),
// getReady("rewardVideo")). Off phones nothing is made and the module answers
// through `adst`: no reward video, no ad.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "qd/ads/adproviders.h"

namespace qd {
class App;
}

namespace qd::ads {

class AdSystem {
public:
    AdSystem(App& app, AdServers& servers);
    AdSystem(const AdSystem&) = delete;
    AdSystem& operator=(const AdSystem&) = delete;

    // Shows the rotation's current pick as a full page (only while the app's
    // ad switch is on), then picks the next.
    void showAd(const std::string& rotation);
    // Reward video of the "rewardVideo" pick; callback(completed, rewarded).
    // Not gated by the ad switch.
    void showReward(RewardCallback callback);
    bool isRewardAvailable();
    // A full page of the network at once ("admob" when none is given), while
    // the ad switch is on; the rotations are neither read nor advanced.
    void forceShowAd(const std::string& key = "");
    // Picks the rotation's next provider and preloads (initialises) it.
    void getReady(const std::string& rotation);
    // The slot draw: advances and stores the state; the provider key, "none",
    // or "" when a refused candidate has no default.
    std::string percent(const std::string& name, const Value& rotation, Value& state);
    // Initialises each listed adapter of the rotation directly.
    void initProviders(const std::string& rotation);
    void computeNext(const std::string& rotation);

    // The rotation's record from the setting; null when it has none.
    Value findRotation(const std::string& rotation) const;
    static Value defaultRotation();
    // The ad switch: `ads` of the app and the property "appAds" not false.
    bool adsOn() const;

    // Rotation name -> provider key picked for its next opportunity.
    std::map<std::string, std::string> rotations;
    std::string att;     // the tracking status at load (iOS only)
    bool atted = false;  // tracking authorization requested in this run
    // Refuses a provider whose rule's delayCounter is above it; nothing advances it.
    double delayCounter = 0;
    // The draw of 1..100 (the engine's random generator unless replaced).
    std::function<int()> draw;

private:
    Value readState(const std::string& rotation);
    void storeState(const std::string& rotation, const Value& state);
    void requestTracking();
    DebugModule& log();

    App& app_;
    AdServers& servers_;
    bool simulator_ = false;
    int rewardChecks_ = 0;  // simulator: answers to isRewardAvailable so far
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// Loads the module into the application object once (see above); the ad
// system, or nullptr off phones.
AdSystem* loadAdProc(App& app);

// The module off phones.
struct AdStub {
    bool isRewardAvailable() const { return false; }
    bool showAd(const std::string& = "") const { return false; }
};
inline constexpr AdStub adst{};

}  // namespace qd::ads
