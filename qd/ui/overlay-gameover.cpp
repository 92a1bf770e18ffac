// "qd.ui.overlay-gameover": The game-over panel.
// Each step: the app's hook `gameOverCreate` / `gameOverShow` / `gameOverHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayGameover() {
    registerWrapper(kOverlayGameOver,
                    ReplaceSteps{&CustUI::gameOverCreate, &CustUI::gameOverShow, &CustUI::gameOverHide,
                                 &GameUI::gameOverCreate, &GameUI::gameOverShow, &GameUI::gameOverHide});
}

}  // namespace qd::ui
