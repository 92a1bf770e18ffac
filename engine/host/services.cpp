#include "engine/host/services.h"

#include "engine/native/native.h"

#include "engine/net/backend.h"
#include "engine/storage/files.h"

// Each facility adds its installation and reset here.

namespace engine::host {

void installServices(const ServiceSetup& setup) {
    native::installBackend(setup.test);
    storage::installBackend(setup.test);
    net::installBackend(!setup.test || setup.realNetwork);
    (void)setup;
}

void resetServices() {
    native::resetBackend();
    storage::resetBackend();
    net::resetBackend();
}

}  // namespace engine::host
