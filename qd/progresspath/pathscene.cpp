// "qd.progresspath.pathscene": the single-map entry's scene; it has no steps and shows nothing.
#include "engine/scene/scenes.h"
#include "qd/progresspath/pathmain.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::progresspath {

void registerPathScene() {
    struct Empty : engine::scene::Scene {};
    ui::registerIfFree(kScenePath, [] { return std::make_unique<Empty>(); });
}

}  // namespace qd::progresspath
