// "qd.ui.scene-leveltrail": the level trail. Each step: the app's hook
// leveltrailCreate / leveltrailShow / leveltrailHide when present, else the
// UI kit's default; destroy does nothing.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerSceneLeveltrail() {
    registerWrapper(kSceneLeveltrail,
                    ReplaceSteps{&CustUI::leveltrailCreate, &CustUI::leveltrailShow, &CustUI::leveltrailHide,
                                 &GameUI::leveltrailCreate, &GameUI::leveltrailShow, &GameUI::leveltrailHide});
}

}  // namespace qd::ui
