#include "app/config.h"

#include "engine/display/stage.h"
#include "engine/time/scheduler.h"

namespace brevola::config {

const EngineConfig& engineConfig() {
    static const EngineConfig config;
    return config;
}

void applyEngineConfig(const EngineConfig& config) {
    // Letterbox is the engine's only scaling: the design area is fitted whole
    // and the visible area extends beyond it where the screen's aspect differs.
    engine::display::setDesignSize(config.contentWidth, config.contentHeight);
    engine::time::setFrameRate(config.fps);
}

}  // namespace brevola::config
