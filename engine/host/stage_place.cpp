#include "engine/host/detail/stage_place.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/display/stage.h"

namespace engine::host::detail {

namespace {
std::optional<StagePlace>& placed() {
    static std::optional<StagePlace> place;
    return place;
}
}  // namespace

StagePlace stagePlaceIn(double windowWidth, double windowHeight) {
    const auto& area = display::contentArea();
    const double w = std::max(windowWidth, 1.0), h = std::max(windowHeight, 1.0);
    const double scale = std::min(w / area.width, h / area.height);
    // Whole pixels, so that the stage's edges fall on pixel boundaries.
    const double sw = std::max(1.0, std::round(area.width * scale));
    const double sh = std::max(1.0, std::round(area.height * scale));
    return {std::floor((w - sw) / 2), std::floor((h - sh) / 2), sw, sh};
}

void placeStageInWindow(double windowWidth, double windowHeight) {
    placed() = stagePlaceIn(windowWidth, windowHeight);
    display::setScreenSize(placed()->width, placed()->height);
}

StagePlace stagePlace() {
    const auto& area = display::contentArea();
    // A screen size set since (a test host's) is the whole window.
    if (placed() && placed()->width == area.pixelWidth && placed()->height == area.pixelHeight) return *placed();
    return {0, 0, area.pixelWidth, area.pixelHeight};
}

}  // namespace engine::host::detail
