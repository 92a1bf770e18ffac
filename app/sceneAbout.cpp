// The scene "sceneAbout": the background and the header "Settings"; the header leads home.
#include "app/sceneAbout.h"

#include "app/sceneChrome.h"
#include "engine/scene/scenes.h"

namespace brevola {

void registerSceneAbout() {
    engine::scene::registerScene(kSceneAbout, [] { return makeTitleOnlyScene("Settings"); });
}

}  // namespace brevola
