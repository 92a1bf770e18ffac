// "qd.ui.overlay-credits": The credits panel.
// Each step: the app's hook `creditsCreate` / `creditsShow` / `creditsHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayCredits() {
    registerWrapper(kOverlayCredits, ReplaceSteps{&CustUI::creditsCreate, &CustUI::creditsShow, &CustUI::creditsHide,
                                                  &GameUI::creditsCreate, &GameUI::creditsShow, &GameUI::creditsHide});
}

}  // namespace qd::ui
