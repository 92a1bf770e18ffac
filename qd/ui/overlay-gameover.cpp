// "qd.ui.overlay-gameover": The game-over panel.
// Each step: the app's hook `gameOverCreate` / `gameOverShow` / `gameOverHide` when present, else the UI kit's default.
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayGameover() {
    registerWrapper("qd.ui.overlay-gameover",
                    ReplaceSteps{&CustUI::gameOverCreate, &CustUI::gameOverShow, &CustUI::gameOverHide,
                                 &GameUI::gameOverCreate, &GameUI::gameOverShow, &GameUI::gameOverHide});
}

}  // namespace qd::ui
