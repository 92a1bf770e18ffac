// The scene "sceneHelp": the background and the header "How It Works"; the header leads home.
#include "app/sceneHelp.h"

#include <memory>

#include "app/main-ui.h"
#include "app/sceneChrome.h"
#include "engine/scene/scenes.h"

namespace brevola {
namespace {

class SceneHelp : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        auto& v = view();
        const auto m = ScreenMeasures::current();
        auto under = v.addRect(m.cx, m.top + m.Hv / 2, m.Wv, m.Hv);
        under->setFillColor(0.2, 0.2, 0.2);
        shell().setupScene(v, true, "How It Works", "How It Works");
    }
};

}  // namespace

void registerSceneHelp() {
    engine::scene::registerScene(kSceneHelp, [] { return std::make_unique<SceneHelp>(); });
}

}  // namespace brevola
