// "qd.gameNet.matchSys.matchSetup": the overlay that hosts the match lobby's
// panels. Its view is the lobby's outer group; as it shows, play is over
// ("matchGame" cleared) and the controller shows the first panel. The
// lobby's busy wait for a game and a waiting active-game check end with the
// overlay.
#include <memory>

#include "engine/scene/scenes.h"
#include "qd/gameNet/gameControl.h"
#include "qd/gameNet/gameList.h"
#include "qd/gameNet/matchSys/matchSys.h"
#include "qd/ui/screens.h"

namespace qd {

namespace {

class MatchSetup : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override { ui_.outerGroup = viewHandle(); }
    void show(const engine::scene::SceneEvent& e) override {
        if (e.phase != engine::scene::Phase::Will) return;
        gameModel().matchGame = nullptr;
        matchSys().startUI(ui_);
    }
    void hide(const engine::scene::SceneEvent& e) override {
        if (e.phase != engine::scene::Phase::Will) return;
        gameControl().endMatchupWait();
        matchSys().endActiveGameCheck();
    }

private:
    MatchUI ui_;
};

}  // namespace

void registerMatchSetup() {
    ui::registerIfFree(MatchSys::kOverlay, [] { return std::make_unique<MatchSetup>(); });
}

}  // namespace qd
