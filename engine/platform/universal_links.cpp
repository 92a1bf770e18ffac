/*
 * Holds the listeners for universal links and a flag telling whether they were enabled. A host
 * passes an arriving link to deliver(), which calls the listeners in the order they were added;
 * the flag is only recorded here and does not filter deliveries.
 */
#include "engine/platform/universal_links.h"

#include <utility>
#include <vector>

#include "engine/core/errors.h"

namespace engine::links {
namespace {

struct State {
    bool enabled = false;
    int nextId = 1;
    std::vector<std::pair<int, UniversalLinkListener>> listeners;
};
State& state() {
    static State s;
    return s;
}

}  // namespace

nlohmann::json toJson(const UniversalLinkEvent& event) { return {{"name", "universalLink"}, {"url", event.url}}; }

void enable() { state().enabled = true; }
bool enabled() { return state().enabled; }

int addListener(UniversalLinkListener listener) {
    auto& s = state();
    const int id = s.nextId++;
    s.listeners.emplace_back(id, std::move(listener));
    return id;
}

void removeListener(int id) {
    auto& l = state().listeners;
    // An unknown or already removed id matches nothing and is ignored.
    std::erase_if(l, [id](const auto& entry) { return entry.first == id; });
}

void deliver(const UniversalLinkEvent& event) {
    auto listeners = state().listeners;  // a listener may add or remove listeners
    for (auto& entry : listeners) {
        auto& fn = entry.second;
        if (fn) guard("universal link listener", [&] { fn(event); });
    }
}

void resetBackend() {
    auto& s = state();
    // The id counter is left running, so ids from before the reset stay unused.
    s.enabled = false;
    s.listeners.clear();
}

}  // namespace engine::links
