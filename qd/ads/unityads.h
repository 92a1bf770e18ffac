#pragma once
// "qd.ads.unityads": the Unity Ads adapter (provider key "unity"), over the
// engine network "unityads". Placements: "video" for full-page ads and
// "rewardedVideo" for reward videos. The game ids are the `unity` entry of
// the settings' `adConfig` (`google` on Android, `ios` elsewhere).

#include "qd/ads/adproviders.h"

namespace qd::ads {

class UnityAdsProvider : public AdProvider {
public:
    explicit UnityAdsProvider(AdServers& servers);
    void init() override;
    void fullpage(const Value& options = Value()) override;
    bool hasReward() const override { return true; }
    bool isRewardAvailable() override;
    void showReward(RewardCallback callback) override;

    bool inited = false;     // the SDK reported "init"
    bool aminiting = false;  // init has run once
    std::string placementId = "video";
    std::string rewardPlacementId = "rewardedVideo";
    PendingReward reward;

private:
    void onEvent(const engine::ads::AdEvent& event);
};

// Registers the adapter as "unity" in the dispatcher (loading the dispatcher
// when it is not loaded yet).
void loadUnityAds(App& app);

}  // namespace qd::ads
