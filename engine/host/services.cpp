#include "engine/host/services.h"

#include "engine/storage/files.h"

// Each facility adds its installation and reset here.

namespace engine::host {

void installServices(const ServiceSetup& setup) {
    storage::installBackend(setup.test);
    (void)setup;
}

void resetServices() {
    storage::resetBackend();
}

}  // namespace engine::host
