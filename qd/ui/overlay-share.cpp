// "qd.ui.overlay-share": The share panel.
// Each step: the app's hook `shareCreate` / `shareShow` / `shareHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayShare() {
    registerWrapper(kOverlayShare, ReplaceSteps{&CustUI::shareCreate, &CustUI::shareShow, &CustUI::shareHide,
                                                &GameUI::shareCreate, &GameUI::shareShow, &GameUI::shareHide});
}

}  // namespace qd::ui
