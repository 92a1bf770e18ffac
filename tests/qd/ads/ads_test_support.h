/*
 * Sets up the application, device and SDK log that the ad tests share. Identifiers reach the
 * adapters by two ways: adConfig() goes into the application's settings, the rest into the global
 * server settings. device() starts a new application and SDK backend, so it has to run before a
 * test loads a dispatcher, and pointers taken earlier must be fetched again. A test then plays SDK
 * reports with event(), reads the resulting requests with calls(), and collects reward answers in
 * a RewardLog.
 */
#pragma once
// Shared set-up of the ad tests: an Android phone (not the simulator) for the
// Google store, the app's settings with ad identifiers, the fake ad SDK layer.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/device/device.h"
#include "engine/host/test_host.h"
#include "engine/platform/ads.h"
#include "qd/ads/adproviders.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/qd_test_support.h"

namespace adstest {

// Each value is different per network and platform, so a mix-up shows in the assertion. AdMob and
// Unity are keyed by "google", Chartboost and Vungle by "android".
inline nlohmann::json adConfig() {
    return {{"admob",
             {{"publisher", "pub-test"},
              {"google", {{"interstitial", "g-inter"}, {"rewardVideo", "g-reward"}}},
              {"ios", {{"interstitial", "i-inter"}, {"rewardVideo", "i-reward"}}}}},
            {"unity", {{"google", "unity-g"}, {"ios", "unity-i"}}},
            {"facebook", {{"placementId", "fb-place"}}},
            {"applovin", {{"apikey", "al-key"}}},
            {"eads", {{"apikey", "e-key"}}},
            {"chartboost",
             {{"android", {{"appid", "cb-a"}, {"appsig", "cb-a-sig"}}},
              {"ios", {{"appid", "cb-i"}, {"appsig", "cb-i-sig"}}}}},
            {"vungle", {{"android", "vg-a"}, {"ios", "vg-i"}}}};
}

class AdsFixture : public ::testing::Test {
protected:
    AdsFixture() {
        // The server settings live outside the application object and outlast qd::resetApp(), so
        // they are saved here and put back by the destructor.
        savedServerSettings_ = qd::config::serverSettings();
        nlohmann::json server = savedServerSettings_;
        server["ads"] = {{"admobBannerAndroid", "banner-a"}, {"admobBannerIos", "banner-i"},
                         {"adbuddizAndroid", "buddiz-a"},    {"adbuddizIos", "buddiz-i"},
                         {"revmobAndroid", "revmob-a"},      {"revmobIos", "revmob-i"}};
        qd::config::setServerSettings(server);
        device("android", "google");
    }
    ~AdsFixture() override {
        qd::resetApp();
        qd::config::setServerSettings(savedServerSettings_);
    }
    // Plays a device and starts a fresh application object with the ad settings.
    void device(const std::string& platform, const std::string& store, const std::string& environment = "device",
                const std::string& osVersion = "13") {
        // The device is changed first, so that the fresh application finds the new platform. The
        // settings follow the reset, which would drop them.
        auto& d = engine::device::fake()->edit();
        d.platform = platform;
        d.store = store;
        d.environment = environment;
        d.osVersion = osVersion;
        qd::resetApp();
        engine::ads::resetBackend();
        // Goes with the new backend's empty log; an old position would make calls() skip its first
        // entries.
        seen_ = 0;
        qd::app().settings = qdtest::appSettingsRecord();
        qd::app().settings["adConfig"] = adConfig();
    }
    static engine::ads::FakeAds& sdk() { return *engine::ads::fake(); }
    static void event(const std::string& network, const std::string& phase, const std::string& type = "",
                      bool isError = false, const std::string& response = "", const std::string& data = "") {
        sdk().event({network, phase, isError, type, response, data});
    }
    // The SDK calls since the last look, as "name network slot".
    std::vector<std::string> calls() {
        std::vector<std::string> out;
        auto& all = sdk().calls;
        for (std::size_t i = seen_; i < all.size(); ++i) {
            out.push_back(all[i].name + " " + all[i].network + (all[i].slot.empty() ? "" : " " + all[i].slot));
        }
        seen_ = all.size();
        return out;
    }
    // Reads the whole log, whether or not calls() has been through it; the log must not be empty.
    const engine::ads::FakeAds::Call& lastCall() { return sdk().calls.back(); }
    using Calls = std::vector<std::string>;

    engine::host::TestHost host;

private:
    nlohmann::json savedServerSettings_;
    std::size_t seen_ = 0;
};

// Records reward answers as "completed/rewarded".
struct RewardLog {
    std::vector<std::string> answers;
    // The callback keeps a pointer to this log, so the log has to outlive a pending request.
    qd::ads::RewardCallback callback() {
        return [this](bool completed, bool rewarded) {
            answers.push_back(std::string(completed ? "1" : "0") + (rewarded ? "1" : "0"));
        };
    }
};

}  // namespace adstest
