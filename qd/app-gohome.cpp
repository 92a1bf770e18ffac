// "qd.app-gohome": the bounce scene. A screen enters it to leave the current
// scene at once; 500 ms after it has finished showing it goes home, so that
// home is reached through a fresh scene.
#include "engine/display/stage.h"
#include "engine/time/timers.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd {
namespace {

namespace display = engine::display;

class AppGohome : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        auto dots = view().addText({.text = "...",
                                    .x = display::contentArea().centerX(),
                                    .y = display::contentArea().centerY(),
                                    .fontSize = 30,
                                    .align = display::TextAlign::Center});
        dots->setFillColor(1, 1, 1);
    }
    void show(const engine::scene::SceneEvent& e) override {
        if (e.phase != engine::scene::Phase::Did) return;
        // Owned by the view: the timer ends when the scene's view goes.
        engine::time::after(
            500, [] { app().goHome(); }, viewHandle());
    }
};

}  // namespace

void registerAppGohome() {
    ui::registerIfFree(kSceneGohome, [] { return std::make_unique<AppGohome>(); });
}

}  // namespace qd
