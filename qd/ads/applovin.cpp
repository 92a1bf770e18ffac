/*
 * An interstitial is kept loaded ahead of time: the SDK's init event starts the first load, and a
 * closed ad or finished playback starts the next. A failed event hands the opportunity to the
 * dispatcher's next provider. Loading, showing and hiding do nothing until the init event has set
 * inited.
 */
#include "qd/ads/applovin.h"

#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd::ads {

namespace eads = engine::ads;

AppLovinProvider::AppLovinProvider(AdServers& servers) : AdProvider(servers, "applovin") {}

void AppLovinProvider::init() {
    const Value config = servers_.adConfig("applovin");
    eads::init("applovin", bindListener([this](const eads::AdEvent& e) { onEvent(e); }),
               {{"sdkKey", values::toText(values::member(config, "apikey"))}});
}

void AppLovinProvider::onEvent(const eads::AdEvent& e) {
    log().log("applovin event", e.phase, e.type, e.response);
    if (e.phase == "init") {
        // Set before prepNextAd, which would otherwise return without loading.
        inited = true;
        prepNextAd();
    } else if (e.phase == "failed") {
        servers_.nextAdProvider("applovin");
    } else if (e.phase == "hidden" || e.phase == "playbackEnded") {
        prepNextAd();
    }
}

void AppLovinProvider::prepNextAd() {
    if (inited) eads::load("applovin", "interstitial", {{"incentivized", false}});
}

void AppLovinProvider::fullpage(const Value&) {
    if (inited) eads::show("applovin", "interstitial");
}

void AppLovinProvider::hide() {
    if (inited) eads::hide("applovin", "interstitial");
}

void AppLovinProvider::showReward(RewardCallback callback) {
    if (callback) callback(true, true);
}

void loadAppLovin(App& app) {
    AdServers& servers = loadAdProviders(app);
    // A repeated call keeps the registered adapter and its inited state.
    if (!servers.get("applovin")) servers.add(std::make_shared<AppLovinProvider>(servers));
}

}  // namespace qd::ads
