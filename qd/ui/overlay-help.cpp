// "qd.ui.overlay-help": The help panel (empty unless a help module installs its hooks).
// Each step: the app's hook `helpCreate` / `helpShow` / `helpHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayHelp() {
    registerWrapper(kOverlayHelp, ReplaceSteps{&CustUI::helpCreate, &CustUI::helpShow, &CustUI::helpHide,
                                               &GameUI::helpCreate, &GameUI::helpShow, &GameUI::helpHide});
}

}  // namespace qd::ui
