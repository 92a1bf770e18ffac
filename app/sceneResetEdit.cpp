// The relay scene "sceneResetEdit": the edit screen leaves for it and comes
// straight back, so that it is built again from fresh state (the sync-mode
// switch uses it).
#include <memory>

#include "app/sceneEditSession.h"
#include "app/sceneNames.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "qd/app.h"

namespace brevola {
namespace {

constexpr double kRelayDelayMs = 100;

class ResetEditScene : public engine::scene::Scene {
public:
    void show(const engine::scene::SceneEvent& e) override {
        if (e.phase != engine::scene::Phase::Did) return;
        // The timer ends with this scene object, so a relay left early goes nowhere.
        engine::time::after(
            kRelayDelayMs, [] { qd::app().gotoScene(kSceneEditSession); }, alive_);
    }

private:
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace

void registerResetEditScene() {
    engine::scene::registerScene(kSceneResetEdit, [] { return std::make_unique<ResetEditScene>(); });
}

}  // namespace brevola
