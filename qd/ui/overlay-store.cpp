// "qd.ui.overlay-store": the store panel. The app's storeCreate / storeShow /
// storeHide hooks run before ("before"; true ends the step) and after the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayStore() {
    registerWrapper(kOverlayStore, AroundSteps{&CustUI::storeCreate, &CustUI::storeShow, &CustUI::storeHide,
                                               &GameUI::storeCreate, &GameUI::storeShow, &GameUI::storeHide});
}

}  // namespace qd::ui
