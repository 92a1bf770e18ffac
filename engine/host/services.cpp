/*
 * Switches the engine's facilities together between their backends: one call installs them for the
 * desktop or for tests, the other resets them. Both go through the facilities in the same order,
 * so the reset is not a reversed install.
 */
#include "engine/host/detail/services.h"

#include "engine/audio/audio.h"
#include "engine/device/device.h"
#include "engine/display/render.h"
#include "engine/native/native.h"
#include "engine/net/detail/backend.h"
#include "engine/platform/ads.h"
#include "engine/platform/analytics.h"
#include "engine/platform/cloud_store.h"
#include "engine/platform/game_services.h"
#include "engine/platform/push.h"
#include "engine/platform/tracking.h"
#include "engine/platform/universal_links.h"
#include "engine/storage/files.h"

// Each facility adds its installation and reset here (install in dependency
// order; reset undoes it).

namespace engine::host {

void installServices(const ServiceSetup& setup) {
    native::installBackend(setup.test);
    storage::installBackend(setup.test);
    // After storage: the desktop's settings file and cloud store live in its folders.
    device::installBackend(setup.test);
    // Passed as a function, so the byte count is taken when the source is called, not frozen at
    // installation.
    device::setTextureMemorySource([] { return display::textureBytes(); });
    audio::installBackend(setup.test);
    cloud::installBackend(setup.test);
    gameservices::installBackend(setup.test);
    push::installBackend(setup.test);
    analytics::installBackend(setup.test);
    tracking::installBackend(setup.test);
    ads::installBackend(setup.test);
    // The flag has the opposite sense here: true asks for the real network. The desktop always
    // gets true, whatever realNetwork says; a test host gets it only with realNetwork set.
    net::installBackend(!setup.test || setup.realNetwork);
}

void resetServices() {
    native::resetBackend();
    storage::resetBackend();
    device::setTextureMemorySource({});
    device::resetBackend();
    audio::resetBackend();
    cloud::resetBackend();
    gameservices::resetBackend();
    push::resetBackend();
    analytics::resetBackend();
    tracking::resetBackend();
    links::resetBackend();
    ads::resetBackend();
    net::resetBackend();
}

}  // namespace engine::host
