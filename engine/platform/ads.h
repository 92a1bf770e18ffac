#pragma once
// The ad networks' SDK layer that the ad adapters stand on.
//
// Networks by name: "admob", "facebook", "applovin", "unityads", "chartboost",
// "adbuddiz", "revmob", "vungle", and "eads", the engine's own ad network. Ads are named by a slot: an ad type
// ("interstitial", "banner", "rewardedVideo") or a network's placement or
// location ("video", "Turn Complete", ...). A network is initialised with a
// listener and its identifiers (app id, keys: whatever the network takes, as
// JSON); from then on its events go to that listener, through engine::guard.
//
// The desktop has no network SDKs. Its stand-in answers "init" shortly after
// init; a load reports "failed" (isError, the reason in `response`) after a
// short delay, unless the setting ads is "test": then the load reports
// "loaded", and show of a loaded slot reports "displayed", ("reward" for a
// rewardedVideo) and "closed" straight away. Every delay is on the engine clock.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace engine::platform {
class DesktopSettings;  // the desktop host's settings (engine-private)
}

namespace engine::ads {

struct AdEvent {
    std::string network;
    std::string phase;  // "init", "loaded", "failed", "displayed", "closed", "clicked", "reward", ...
    bool isError = false;
    std::string type;      // the slot the event is about
    std::string response;  // the network's answer text (an error's reason)
    std::string data;      // a network's extra data, often JSON text
};
using AdListener = std::function<void(const AdEvent&)>;

// The network names this layer knows.
const std::vector<std::string>& networks();
bool isKnownNetwork(const std::string& network);

// False for an unknown network. A second init replaces the listener.
bool init(const std::string& network, AdListener listener, const nlohmann::json& identifiers = {});
bool isInitialized(const std::string& network);
void load(const std::string& network, const std::string& slot, const nlohmann::json& options = {});
bool isLoaded(const std::string& network, const std::string& slot);
void show(const std::string& network, const std::string& slot, const nlohmann::json& options = {});
void hide(const std::string& network, const std::string& slot = "");

// The general ad library's current network (the one its generic calls
// address; "" until one is set). Set by the adapters that work through it.
void setCurrentNetwork(const std::string& network);
const std::string& currentNetwork();

// Backend side: hands an event to its network's listener (event.network).
// Dropped when that network has no listener.
void emit(const AdEvent& event);

class AdBackend {
public:
    virtual ~AdBackend() = default;
    virtual void init(const std::string& network, const nlohmann::json& identifiers) = 0;
    virtual void load(const std::string& network, const std::string& slot, const nlohmann::json& options) = 0;
    virtual bool isLoaded(const std::string& network, const std::string& slot) const = 0;
    virtual void show(const std::string& network, const std::string& slot, const nlohmann::json& options) = 0;
    virtual void hide(const std::string& network, const std::string& slot) = 0;
};

struct DesktopAdTimings {
    double initMs = 100;  // init answers after this
    double loadMs = 500;  // a load answers after this
};
std::unique_ptr<AdBackend> makeDesktopBackend(const platform::DesktopSettings& settings, DesktopAdTimings timings = {});

// The test host's fake: records the calls; a test marks slots loaded and
// drives the events.
class FakeAds : public AdBackend {
public:
    struct Call {
        std::string name;  // "init", "load", "show", "hide"
        std::string network;
        std::string slot;
        nlohmann::json data;  // identifiers or options
    };
    void init(const std::string& network, const nlohmann::json& identifiers) override;
    void load(const std::string& network, const std::string& slot, const nlohmann::json& options) override;
    bool isLoaded(const std::string& network, const std::string& slot) const override;
    void show(const std::string& network, const std::string& slot, const nlohmann::json& options) override;
    void hide(const std::string& network, const std::string& slot) override;

    void setLoaded(const std::string& network, const std::string& slot, bool loaded);
    // Delivers an event to the network's listener (as the SDK would).
    void event(const AdEvent& e) { emit(e); }
    std::vector<Call> calls;

private:
    std::set<std::pair<std::string, std::string>> loaded_;
};

void installBackend(bool test);
// Forgets the listeners and installs a fresh backend of the same kind.
void resetBackend();
void setBackend(std::unique_ptr<AdBackend> backend);
FakeAds* fake();

}  // namespace engine::ads
