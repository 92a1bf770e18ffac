#include "qd/ui/screens.h"

namespace qd::ui {

void runStep(const CustUI::ScreenStep& hook, DefaultStep fallback, engine::display::Group& view,
             const engine::scene::SceneEvent& event) {
    if (hook) {
        hook(view, event);
        return;
    }
    if (GameUI* ui = app().ui.get()) (ui->*fallback)(view, event);
}

void runStep(const CustUI::ScreenStepAround& hook, DefaultStep fallback, engine::display::Group& view,
             const engine::scene::SceneEvent& event) {
    if (hook && hook(view, event, Value(), "before")) return;
    if (GameUI* ui = app().ui.get()) (ui->*fallback)(view, event);
    if (hook) hook(view, event, Value(), "after");
}

void registerIfFree(const std::string& name, engine::scene::SceneFactory factory) {
    if (!engine::scene::isRegistered(name)) engine::scene::registerScene(name, std::move(factory));
}

void registerWrapper(const std::string& name, ReplaceSteps steps) {
    registerIfFree(name, [steps] { return std::make_unique<WrapperScene<CustUI::ScreenStep>>(steps); });
}

void registerWrapper(const std::string& name, AroundSteps steps) {
    registerIfFree(name, [steps] { return std::make_unique<WrapperScene<CustUI::ScreenStepAround>>(steps); });
}

void registerFrameworkScenes() {
    registerOverlaySettings();
    registerSceneLevelSync();
    registerOverlayQuendle();
    registerOverlayWebview();
    registerOverlayMoregames();
    registerOverlayCredits();
    registerOverlayStore();
    registerOverlayHelp();
    registerOverlayShare();
    registerOverlayPause();
    registerOverlayLevelcomplete();
    registerOverlayLevelfail();
    registerOverlayGameover();
    registerSceneIntro();
    registerSceneHelp();
    registerSceneLevel();
    registerSceneLevelmap();
    registerSceneLevelset();
    registerSceneLeveltrail();
    registerOverlayShopoptions();
    registerOverlayShopunits();
    registerAppGohome();
}

}  // namespace qd::ui
