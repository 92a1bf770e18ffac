/*
 * Full-page and reward videos are shown only when their placement is loaded. A reward request is
 * parked in the pending slot before the show call, and a later SDK event answers it.
 */
#include "qd/ads/unityads.h"

#include "engine/codec/json.h"
#include "engine/device/device.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd::ads {

namespace eads = engine::ads;

UnityAdsProvider::UnityAdsProvider(AdServers& servers) : AdProvider(servers, "unity") {}

void UnityAdsProvider::init() {
    // On a simulator the SDK is never started, so inited stays false and showReward grants at
    // once.
    if (aminiting || engine::device::isSimulator()) return;
    aminiting = true;
    if (inited) return;
    const Value config = servers_.adConfig("unity");
    // Android uses the "google" id whatever the target store, unlike adStoreKey, which can return
    // "kindle".
    const char* member = app().getPlatformName() == "android" ? "google" : "ios";
    eads::init("unityads", bindListener([this](const eads::AdEvent& e) { onEvent(e); }),
               {{"gameId", values::toText(values::member(config, member))}});
}

void UnityAdsProvider::onEvent(const eads::AdEvent& e) {
    log().log("unity event", e.phase, e.type, e.response, e.data);
    if (e.phase == "init") {
        inited = true;
    } else if (e.phase == "completed" || e.phase == "failed") {
        // The player is not made to pay for an ad that did not run: a failed
        // video and a missing fill grant the reward as a completed one does.
        reward.answer(true, true);
    } else if (e.phase == "placementStatus" && !e.data.empty()) {
        // Data that does not parse is ignored and the request stays pending. With no request
        // pending, answer does nothing.
        auto status = engine::codec::parseJson(e.data);
        if (status && values::toText(values::member(*status, "statusCode")) == "NO_FILL") reward.answer(true, true);
    }
}

bool UnityAdsProvider::isRewardAvailable() { return inited && eads::isLoaded("unityads", rewardPlacementId); }

void UnityAdsProvider::showReward(RewardCallback callback) {
    if (!inited) {  // no SDK to show through: the reward is granted
        if (callback) callback(true, true);
        return;
    }
    // Checked before start, so a refused request leaves one already pending untouched.
    if (!eads::isLoaded("unityads", rewardPlacementId)) {
        if (callback) callback(false, false);
        return;
    }
    // Started before show, so an event raised during that call already finds the request pending.
    reward.start(std::move(callback));
    eads::show("unityads", rewardPlacementId);
}

void UnityAdsProvider::fullpage(const Value&) {
    if (inited && eads::isLoaded("unityads", placementId)) eads::show("unityads", placementId);
}

void loadUnityAds(App& app) {
    AdServers& servers = loadAdProviders(app);
    if (!servers.get("unity")) servers.add(std::make_shared<UnityAdsProvider>(servers));
}

}  // namespace qd::ads
