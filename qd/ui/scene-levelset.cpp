// "qd.ui.scene-levelset": the level grid of one chapter. The app's
// levelsetCreate / levelsetShow / levelsetHide hooks run before ("before";
// true ends the step) and after the UI kit's default; destroy does nothing.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerSceneLevelset() {
    registerWrapper(kSceneLevelset, AroundSteps{&CustUI::levelsetCreate, &CustUI::levelsetShow, &CustUI::levelsetHide,
                                                &GameUI::levelsetCreate, &GameUI::levelsetShow, &GameUI::levelsetHide});
}

}  // namespace qd::ui
