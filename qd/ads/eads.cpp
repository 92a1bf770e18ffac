/*
 * Interstitials of the engine's own network are shown by placement, with no preload step of their
 * own. Showing and hiding wait for a successful init event, and a failed event passes the
 * opportunity to the dispatcher's next provider.
 */
#include "qd/ads/eads.h"

#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd::ads {

namespace eads = engine::ads;

EngineAdsProvider::EngineAdsProvider(AdServers& servers) : AdProvider(servers, "eads") {}

void EngineAdsProvider::init() {
    const Value config = servers_.adConfig("eads");
    eads::init("eads", bindListener([this](const eads::AdEvent& e) { onEvent(e); }),
               {{"apiKey", values::toText(values::member(config, "apikey"))}});
}

void EngineAdsProvider::onEvent(const eads::AdEvent& e) {
    log().log("eads event", e.phase, e.type, e.response);
    // An init event with an error leaves inited false, so fullpage and hide stay without effect.
    if (e.phase == "init" && !e.isError) {
        inited = true;
    } else if (e.phase == "failed") {
        servers_.nextAdProvider("eads");
    }
}

void EngineAdsProvider::fullpage(const Value&) {
    if (inited) eads::show("eads", kPlacement);
}

void EngineAdsProvider::hide() {
    if (inited) eads::hide("eads", kPlacement);
}

void EngineAdsProvider::showReward(RewardCallback callback) {
    if (callback) callback(true, true);
}

void loadEngineAds(App& app) {
    AdServers& servers = loadAdProviders(app);
    // Registers once; a later call leaves the existing adapter in place.
    if (!servers.get("eads")) servers.add(std::make_shared<EngineAdsProvider>(servers));
}

}  // namespace qd::ads
