#pragma once
// Network reachability as the platform reports it.
//
// Where the platform cannot tell, the network counts as reachable and no
// change events come.

#include <functional>
#include <string>

namespace engine::net {

struct Reachability {
    bool isReachable = true;
    bool viaWiFi = false;      // the platform names Wi-Fi (or Ethernet) as the medium
    bool viaCellular = false;  // the platform names a cellular network as the medium
    // Where the platform tells them (false elsewhere): a connection must be
    // made first, it is made on demand, the user must act (a captive portal).
    bool connectionRequired = false;
    bool connectionOnDemand = false;
    bool interactionRequired = false;
};

Reachability reachability();
// Whether the platform reports changes (listeners can expect events).
bool reachabilityChangesReported();

using ReachabilityListener = std::function<void(const Reachability&)>;
// Listeners run on the main thread (through engine::guard) on each reported change.
int addReachabilityListener(ReachabilityListener listener);
// A listener for the reachability of a named host ("" = the network as a
// whole). It hears the changes of the whole network, and those reported for
// that host alone. The desktop's platform reports only the whole network.
int addReachabilityListener(const std::string& host, ReachabilityListener listener);
void removeReachabilityListener(int id);

}  // namespace engine::net
