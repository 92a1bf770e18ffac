// "qd.ui.overlay-settings": The settings overlay: the app's settingsCreate/Show/Hide hooks, else the UI kit's settings
// panel. Each step: the app's hook `settingsCreate` / `settingsShow` / `settingsHide` when present, else the UI kit's
// default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlaySettings() {
    registerWrapper(kOverlaySettings,
                    ReplaceSteps{&CustUI::settingsCreate, &CustUI::settingsShow, &CustUI::settingsHide,
                                 &GameUI::settingsCreate, &GameUI::settingsShow, &GameUI::settingsHide});
}

}  // namespace qd::ui
