#include "engine/host/services.h"

// Each facility adds its installation and reset here.

namespace engine::host {

void installServices(const ServiceSetup& setup) {
    (void)setup;
}

void resetServices() {}

}  // namespace engine::host
