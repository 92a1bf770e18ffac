// The scene "sceneAbout": the background and the header "Settings"; the header leads home.
#include "app/sceneAbout.h"

#include <memory>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "engine/scene/scenes.h"

namespace brevola {
namespace {

class SceneAbout : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        auto& v = view();
        const auto m = ScreenMeasures::current();
        auto under = v.addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
        under->setFillColor(0.2, 0.2, 0.2);
        shell().setupScene(v, true, "Settings", "Settings");
    }
};

}  // namespace

void registerSceneAbout() {
    engine::scene::registerScene(kSceneAbout, [] { return std::make_unique<SceneAbout>(); });
}

}  // namespace brevola
