// "qd.ui.overlay-levelcomplete": The level-complete panel.
// Each step: the app's hook `levelcompleteCreate` / `levelcompleteShow` / `levelcompleteHide` when present, else the UI
// kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayLevelcomplete() {
    registerWrapper(kOverlayLevelComplete,
                    ReplaceSteps{&CustUI::levelcompleteCreate, &CustUI::levelcompleteShow, &CustUI::levelcompleteHide,
                                 &GameUI::levelcompleteCreate, &GameUI::levelcompleteShow, &GameUI::levelcompleteHide});
}

}  // namespace qd::ui
