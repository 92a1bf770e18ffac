#pragma once
// "qd.ads.eads": the adapter of the engine's own ad network (provider key
// "eads"). A host game that wants it loads it after the dispatcher; nothing
// else does. The key is `apikey` of the `eads` entry of the settings' `adConfig`.

#include "qd/ads/adproviders.h"

namespace qd::ads {

class EngineAdsProvider : public AdProvider {
public:
    static constexpr const char* kPlacement = "interstitial-1";
    explicit EngineAdsProvider(AdServers& servers);
    void init() override;
    void fullpage(const Value& options = Value()) override;
    void hide() override;
    bool hasReward() const override { return true; }
    void showReward(RewardCallback callback) override;  // grants at once

    bool inited = false;

private:
    void onEvent(const engine::ads::AdEvent& event);
};

// Registers the adapter as "eads" (loading the dispatcher when needed).
void loadEngineAds(App& app);

}  // namespace qd::ads
