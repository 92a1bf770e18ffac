// "qd.ui.overlay-quendle": The maker's About panel.
// Each step: the app's hook `quendleCreate` / `quendleShow` / `quendleHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayQuendle() {
    registerWrapper(kOverlayQuendle, ReplaceSteps{&CustUI::quendleCreate, &CustUI::quendleShow, &CustUI::quendleHide,
                                                  &GameUI::quendleCreate, &GameUI::quendleShow, &GameUI::quendleHide});
}

}  // namespace qd::ui
