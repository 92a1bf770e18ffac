#pragma once
// Universal links: addresses of the app's own web domain that the platform
// hands to the app instead of the browser. Apple builds receive them only
// once the platform's universal-links plug-in is loaded (enable()); other
// platforms deliver opened addresses as the system event Open
// (engine/input/events.h), so enable() only records the request there.
//
// Hosts (and tests) hand an arriving link to the listeners with deliver().

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

namespace engine::links {

struct UniversalLinkEvent {
    std::string url;
};

// {"name": "universalLink", "url": ...}
nlohmann::json toJson(const UniversalLinkEvent& event);

// Loads the universal-links plug-in (once); true from then on.
void enable();
bool enabled();

using UniversalLinkListener = std::function<void(const UniversalLinkEvent&)>;
int addListener(UniversalLinkListener listener);
void removeListener(int id);

// Host side: hands the event to every listener, in the order they were added.
void deliver(const UniversalLinkEvent& event);

// Drops the listeners and the plug-in (between tests).
void resetBackend();

}  // namespace engine::links
