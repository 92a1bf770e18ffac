// "qd.ui.overlay-levelfail": The level-failed panel.
// Each step: the app's hook `levelfailCreate` / `levelfailShow` / `levelfailHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayLevelfail() {
    registerWrapper(kOverlayLevelFail,
                    ReplaceSteps{&CustUI::levelfailCreate, &CustUI::levelfailShow, &CustUI::levelfailHide,
                                 &GameUI::levelfailCreate, &GameUI::levelfailShow, &GameUI::levelfailHide});
}

}  // namespace qd::ui
