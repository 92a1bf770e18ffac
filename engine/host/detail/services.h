#pragma once
// Installs the platform services of a host. Each facility (net, storage,
// native UI, audio, device, ...) has a real implementation for the desktop and
// a recording fake for tests; the hosts call these once at start-up, and the
// test host calls resetServices between tests.

namespace engine::host {

struct ServiceSetup {
    bool test = false;         // the test host: fakes unless said otherwise
    bool realNetwork = false;  // test host only: the real HTTP/WebSocket stack
};

void installServices(const ServiceSetup& setup);
void resetServices();

}  // namespace engine::host
