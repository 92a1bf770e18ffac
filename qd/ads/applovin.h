#pragma once
// "qd.ads.applovin": the AppLovin adapter (provider key "applovin"). A host
// game that wants it loads it after the dispatcher; nothing else does. The SDK
// key is `apikey` of the `applovin` entry of the settings' `adConfig`.

#include "qd/ads/adproviders.h"

namespace qd::ads {

class AppLovinProvider : public AdProvider {
public:
    explicit AppLovinProvider(AdServers& servers);
    void init() override;
    bool hasPrepNextAd() const override { return true; }
    void prepNextAd() override;
    void fullpage(const Value& options = Value()) override;
    void hide() override;
    bool hasReward() const override { return true; }
    void showReward(RewardCallback callback) override;  // grants at once

    bool inited = false;

private:
    void onEvent(const engine::ads::AdEvent& event);
};

// Registers the adapter as "applovin" (loading the dispatcher when needed).
void loadAppLovin(App& app);

}  // namespace qd::ads
