// "qd.ui.overlay-webview": A titled web view; params {title, url}.
// Each step: the app's hook `webViewCreate` / `webViewShow` / `webViewHide` when present, else the UI kit's default.
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

void registerOverlayWebview() {
    registerWrapper(kOverlayWebview, ReplaceSteps{&CustUI::webViewCreate, &CustUI::webViewShow, &CustUI::webViewHide,
                                                  &GameUI::webViewCreate, &GameUI::webViewShow, &GameUI::webViewHide});
}

}  // namespace qd::ui
