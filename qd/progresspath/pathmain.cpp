/*
 * Hands the entry parameters to the two progress path scenes through one static record, because
 * the scenes are created by name and fetch their input themselves. Each load function registers
 * its scene, stores the parameters and then switches to it; storing must come before gotoScene, as
 * the scene's create reads them through pathParams.
 */
#include "qd/progresspath/pathmain.h"

#include <optional>

#include "qd/app.h"
#include "qd/sceneNames.h"

namespace qd::progresspath {

namespace {

struct Pending {
    std::optional<PathParams> infinite;
    std::shared_ptr<MapDisplay> pathDisplay;
};

Pending& pending() {
    static Pending p;
    return p;
}

}  // namespace

void loadinfinitepath(std::vector<PathMapPtr> path, std::shared_ptr<MapDisplay> mapdisplay, Value data) {
    registerPathSceneInfinite();
    // The data is copied here and moved into the options below; swapping these would store an
    // emptied value.
    pending().infinite = PathParams{std::move(path), std::move(mapdisplay), data};
    SceneOptions options;
    options.params = {{"data", std::move(data)}};
    app().gotoScene(kScenePathInfinite, options);
}

void loadpath(const Value& level, std::shared_ptr<MapDisplay> mapdisplay) {
    registerPathScene();
    pending().pathDisplay = std::move(mapdisplay);
    SceneOptions options;
    options.params = {{"level", level}};
    app().gotoScene(kScenePath, options);
}

// Points into the static record, so the next loadinfinitepath changes what it shows.
const PathParams* pathParams() {
    const auto& p = pending().infinite;
    return p ? &*p : nullptr;
}

std::shared_ptr<MapDisplay> pathSceneDisplay() { return pending().pathDisplay; }

}  // namespace qd::progresspath
