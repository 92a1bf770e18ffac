// The scene "sceneHelp": the background and the header "How It Works"; the header leads home.
#include "app/sceneHelp.h"

#include "app/sceneChrome.h"
#include "engine/scene/scenes.h"

namespace brevola {

void registerSceneHelp() {
    engine::scene::registerScene(kSceneHelp, [] { return makeTitleOnlyScene("How It Works"); });
}

}  // namespace brevola
