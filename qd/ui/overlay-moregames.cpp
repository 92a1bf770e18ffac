// "qd.ui.overlay-moregames": The web view of the maker's other apps.
// Each step: the app's hook `moreGamesCreate` / `moreGamesShow` / `moreGamesHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayMoregames() {
    registerWrapper(kOverlayMoreGames,
                    ReplaceSteps{&CustUI::moreGamesCreate, &CustUI::moreGamesShow, &CustUI::moreGamesHide,
                                 &GameUI::moreGamesCreate, &GameUI::moreGamesShow, &GameUI::moreGamesHide});
}

}  // namespace qd::ui
