/*
 * Runs the steps of wrapped screens and registers the framework's scenes. A factory stored at
 * registration builds a scene that carries a table of member pointers. At each step the scene
 * picks its hook from app().custui, and the hook's type selects the runStep overload and so the
 * rule. Registration in this namespace's helpers passes through registerIfFree, so the first
 * holder of a name keeps it.
 */
#include "qd/ui/screens.h"

#include "qd/account/screens.h"

namespace qd::ui {

void runStep(const CustUI::ScreenStep& hook, DefaultStep fallback, engine::display::Group& view,
             const engine::scene::SceneEvent& event) {
    if (hook) {
        hook(view, event);
        return;
    }
    // With neither a hook nor a UI kit the step does nothing.
    if (GameUI* ui = app().ui.get()) (ui->*fallback)(view, event);
}

void runStep(const CustUI::ScreenStepAround& hook, DefaultStep fallback, engine::display::Group& view,
             const engine::scene::SceneEvent& event) {
    // A true result skips the "after" call as well as the default.
    if (hook && hook(view, event, Value(), "before")) return;
    if (GameUI* ui = app().ui.get()) (ui->*fallback)(view, event);
    // Runs even when there is no UI kit, and its result is ignored.
    if (hook) hook(view, event, Value(), "after");
}

void registerIfFree(const std::string& name, engine::scene::SceneFactory factory) {
    if (!engine::scene::isRegistered(name)) engine::scene::registerScene(name, std::move(factory));
}

void registerWrapper(const std::string& name, ReplaceSteps steps) {
    // Steps are captured by value because the factory runs after this call has returned.
    registerIfFree(name, [steps] { return std::make_unique<WrapperScene<CustUI::ScreenStep>>(steps); });
}

void registerWrapper(const std::string& name, AroundSteps steps) {
    registerIfFree(name, [steps] { return std::make_unique<WrapperScene<CustUI::ScreenStepAround>>(steps); });
}

namespace {

class BodyScene : public engine::scene::Scene {
public:
    explicit BodyScene(BodySteps steps) : steps_(steps) {}
    void create(const engine::scene::SceneEvent& e) override {
        // Runs before step looks up the hook, so a createHook installed here already serves this
        // create.
        if (steps_.beforeCreate) steps_.beforeCreate(e);
        step(steps_.createHook, steps_.create, e);
    }
    void show(const engine::scene::SceneEvent& e) override { step(steps_.showHook, steps_.show, e); }
    void hide(const engine::scene::SceneEvent& e) override { step(steps_.hideHook, steps_.hide, e); }

private:
    void step(CustUI::ScreenStep CustUI::*hook, DefaultBody fallback, const engine::scene::SceneEvent& e) {
        const CustUI::ScreenStep h = app().custui.*hook;  // a copy: the hook may replace the table
        // The fallback is called without a null check: create, show and hide must be set in
        // BodySteps wherever a hook can be absent.
        if (h) h(view(), e);
        else fallback(view(), e);
    }
    BodySteps steps_;
};

}  // namespace

void registerBodyScreen(const std::string& name, BodySteps steps) {
    registerIfFree(name, [steps] { return std::make_unique<BodyScene>(steps); });
}

void registerFrameworkScenes() {
    registerOverlaySettings();
    registerSceneLevelSync();
    registerOverlayQuendle();
    registerOverlayWebview();
    registerOverlayMoregames();
    registerOverlayCredits();
    registerOverlayDebugsettings();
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
    registerOverlayAccountlogin();
    accountscreens::registerAccountScreens();
    registerAppGohome();
}

}  // namespace qd::ui
