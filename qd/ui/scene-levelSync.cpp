// "qd.ui.scene-levelSync": The "Updating" screen shown while the content sync downloads.
// Each step: the app's hook `levelSyncCreate` / `levelSyncShow` / `levelSyncHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerSceneLevelSync() {
    registerWrapper(kSceneLevelSync,
                    ReplaceSteps{&CustUI::levelSyncCreate, &CustUI::levelSyncShow, &CustUI::levelSyncHide,
                                 &GameUI::levelSyncCreate, &GameUI::levelSyncShow, &GameUI::levelSyncHide});
}

}  // namespace qd::ui
