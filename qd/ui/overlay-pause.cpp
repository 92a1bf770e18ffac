// "qd.ui.overlay-pause": The level game's pause panel.
// Each step: the app's hook `pauseCreate` / `pauseShow` / `pauseHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayPause() {
    registerWrapper(kOverlayPause, ReplaceSteps{&CustUI::pauseCreate, &CustUI::pauseShow, &CustUI::pauseHide,
                                                &GameUI::pauseCreate, &GameUI::pauseShow, &GameUI::pauseHide});
}

}  // namespace qd::ui
