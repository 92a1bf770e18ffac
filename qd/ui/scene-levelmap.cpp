// "qd.ui.scene-levelmap": the chapter list. The app's chapterListCreate /
// chapterListShow / chapterListHide hooks run before ("before"; true ends the
// step) and after the UI kit's default; destroy does nothing.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerSceneLevelmap() {
    registerWrapper(kSceneLevelmap,
                    AroundSteps{&CustUI::chapterListCreate, &CustUI::chapterListShow, &CustUI::chapterListHide,
                                &GameUI::chapterListCreate, &GameUI::chapterListShow, &GameUI::chapterListHide});
}

}  // namespace qd::ui
