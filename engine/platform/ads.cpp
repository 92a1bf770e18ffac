/*
 * Routes ad calls to one replaceable backend and the backend's answers back to a listener per
 * network. The free functions check the network name, then forward to the backend held in a single
 * shared State. Answers return through emit, which finds the listener by the event's network, so
 * init must register one before any event can arrive. The desktop backend plays the SDK's part
 * with timers, while the fake records calls and leaves the events to a test.
 */
#include "engine/platform/ads.h"
#include "engine/platform/detail/desktop_settings.h"

#include <algorithm>

#include "engine/core/errors.h"
#include "engine/time/timers.h"

namespace engine::ads {
namespace {

class DesktopAds : public AdBackend {
public:
    DesktopAds(const platform::DesktopSettings& settings, DesktopAdTimings timings)
        : testAds_(settings.get("ads", "fail") == "test"), timings_(timings) {}

    // The "init" event is no error in either mode; without test ads it is the loads that fail.
    void init(const std::string& network, const nlohmann::json& identifiers) override {
        log("ads: " + network + " init " + identifiers.dump() +
            (testAds_ ? " (desktop test ads)" : " (no ad SDK on the desktop: loads will fail)"));
        later(timings_.initMs, {network, "init", false, "", "", ""});
    }

    // The slot counts as loaded only when the timer fires, by default 500 ms after the call, and
    // not from the call itself.
    void load(const std::string& network, const std::string& slot, const nlohmann::json&) override {
        time::after(
            timings_.loadMs,
            [this, network, slot] {
                if (testAds_) {
                    // Marked before the event goes out, so a listener may call show from within
                    // "loaded".
                    loaded_.insert({network, slot});
                    emit({network, "loaded", false, slot, "desktop test ad", ""});
                } else {
                    emit({network, "failed", true, slot,
                          "no " + network + " SDK on the desktop host: cannot load \"" + slot + "\"", ""});
                }
            },
            owner_);
    }

    bool isLoaded(const std::string& network, const std::string& slot) const override {
        return loaded_.count({network, slot}) > 0;
    }

    void show(const std::string& network, const std::string& slot, const nlohmann::json&) override {
        // A show uses up the loaded ad: erase returns 1 the first time and 0 on a second show,
        // which then reports "failed" until another load completes.
        if (!loaded_.erase({network, slot})) {
            later(0, {network, "failed", true, slot, "nothing loaded for \"" + slot + "\"", ""});
            return;
        }
        log("ads: " + network + " shows a desktop test ad for \"" + slot + "\"");
        time::after(
            0,
            [network, slot] {
                // A "rewardedVideo" slot gives displayed, reward, closed; an "interstitial" gives
                // displayed, closed. Each emit looks the listener up afresh, so one replaced
                // during "displayed" does not get "closed".
                emit({network, "displayed", false, slot, "", ""});
                if (slot == "rewardedVideo") emit({network, "reward", false, slot, "", ""});
                emit({network, "closed", false, slot, "", ""});
            },
            owner_);
    }

    void hide(const std::string& network, const std::string& slot) override {
        log("ads: " + network + " hide \"" + slot + "\"");
    }

private:
    void later(double ms, AdEvent event) {
        time::after(
            ms, [event = std::move(event)] { emit(event); }, owner_);
    }

    bool testAds_;
    DesktopAdTimings timings_;
    std::set<std::pair<std::string, std::string>> loaded_;
    // Timers die with the backend.
    std::shared_ptr<int> owner_ = std::make_shared<int>(0);
};

// What all the free functions share. test remembers the kind last installed, for resetBackend; its
// default matches the fake that backend() makes when none was installed.
struct State {
    std::unique_ptr<AdBackend> backend;
    bool test = true;
    std::map<std::string, AdListener> listeners;
    std::string current;
};
State& state() {
    static State s;
    return s;
}
AdBackend& backend() {
    auto& s = state();
    if (!s.backend) s.backend = std::make_unique<FakeAds>();
    return *s.backend;
}

// Names are matched exactly, case included. The call's name is passed in just for the log line.
bool known(const std::string& network, const char* call) {
    if (isKnownNetwork(network)) return true;
    log(std::string("ads: ") + call + " for unknown network \"" + network + "\"");
    return false;
}

}  // namespace

const std::vector<std::string>& networks() {
    static const std::vector<std::string> names = {"admob",    "facebook", "applovin", "unityads", "chartboost",
                                                   "adbuddiz", "revmob",   "vungle",   "eads"};
    return names;
}

bool isKnownNetwork(const std::string& network) {
    const auto& n = networks();
    return std::find(n.begin(), n.end(), network) != n.end();
}

bool init(const std::string& network, AdListener listener, const nlohmann::json& identifiers) {
    if (!known(network, "init")) return false;
    // Stored before the backend is called, so even an event emitted from inside its init reaches
    // the new listener.
    state().listeners[network] = std::move(listener);
    backend().init(network, identifiers);
    return true;
}

// True as soon as init has been accepted, before the network's "init" event arrives.
bool isInitialized(const std::string& network) { return state().listeners.count(network) > 0; }

void load(const std::string& network, const std::string& slot, const nlohmann::json& options) {
    if (known(network, "load")) backend().load(network, slot, options);
}

bool isLoaded(const std::string& network, const std::string& slot) {
    // A query, so an unknown network is simply not loaded and nothing is logged.
    return isKnownNetwork(network) && backend().isLoaded(network, slot);
}

void show(const std::string& network, const std::string& slot, const nlohmann::json& options) {
    if (known(network, "show")) backend().show(network, slot, options);
}

void hide(const std::string& network, const std::string& slot) {
    if (known(network, "hide")) backend().hide(network, slot);
}

void setCurrentNetwork(const std::string& network) {
    // An unknown name leaves the current one as it was. The empty string is unknown too, so only
    // installBackend goes back to "".
    if (known(network, "setCurrentNetwork")) state().current = network;
}
const std::string& currentNetwork() { return state().current; }

void emit(const AdEvent& event) {
    auto& listeners = state().listeners;
    auto it = listeners.find(event.network);
    if (it == listeners.end() || !it->second) return;
    // A re-init assigns over the stored function and installBackend clears the map; the copy keeps
    // the running listener alive through both.
    auto listener = it->second;  // the listener may re-init its network
    guard("ad listener", [&] { listener(event); });
}

void FakeAds::init(const std::string& network, const nlohmann::json& identifiers) {
    calls.push_back({"init", network, "", identifiers});
}
void FakeAds::load(const std::string& network, const std::string& slot, const nlohmann::json& options) {
    calls.push_back({"load", network, slot, options});
}
// Reflects setLoaded alone: load does not mark a slot here, and show does not use one up.
bool FakeAds::isLoaded(const std::string& network, const std::string& slot) const {
    return loaded_.count({network, slot}) > 0;
}
void FakeAds::show(const std::string& network, const std::string& slot, const nlohmann::json& options) {
    calls.push_back({"show", network, slot, options});
}
void FakeAds::hide(const std::string& network, const std::string& slot) {
    calls.push_back({"hide", network, slot, nullptr});
}
void FakeAds::setLoaded(const std::string& network, const std::string& slot, bool loaded) {
    if (loaded) loaded_.insert({network, slot});
    else loaded_.erase({network, slot});
}

std::unique_ptr<AdBackend> makeDesktopBackend(const platform::DesktopSettings& settings, DesktopAdTimings timings) {
    return std::make_unique<DesktopAds>(settings, timings);
}

// Listeners and the current network go with the old backend, so every network has to be
// initialised again afterwards.
void installBackend(bool test) {
    auto& s = state();
    s.test = test;
    s.listeners.clear();
    s.current.clear();
    if (test) {
        s.backend = std::make_unique<FakeAds>();
    } else {
        s.backend = makeDesktopBackend(platform::DesktopSettings::load());
    }
}
void resetBackend() { installBackend(state().test); }
// Swaps the backend only. Listeners, current network and the remembered kind stay, so a later
// resetBackend returns to the kind installBackend was last given.
void setBackend(std::unique_ptr<AdBackend> b) { state().backend = std::move(b); }
// Null when another kind of backend is installed; with none installed, the call creates the fake.
FakeAds* fake() { return dynamic_cast<FakeAds*>(&backend()); }

}  // namespace engine::ads
