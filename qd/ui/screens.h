#pragma once
// The framework's screen wrappers: scenes whose create, show and hide steps
// are first offered to the app's hook table (app.custui) and otherwise run
// the UI kit's default body (app.ui). The hook is looked up at every step,
// so a hook installed after registration takes effect at the next step.
//
//   replace:           a present hook runs instead of the default.
//   before and after:  hook(view, event, null, "before"); true ends the step;
//                      else the default runs, then hook(..., "after").
//
// Each scene has its own file under qd/ui/ named after the scene.

#include <string>

#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/game-ui.h"

namespace qd::ui {

using DefaultStep = void (GameUI::*)(engine::display::Group& view, const engine::scene::SceneEvent& event);

template <class Hook>
struct ScreenSteps {
    Hook CustUI::*createHook;
    Hook CustUI::*showHook;
    Hook CustUI::*hideHook;
    DefaultStep create;
    DefaultStep show;
    DefaultStep hide;
};
using ReplaceSteps = ScreenSteps<CustUI::ScreenStep>;
using AroundSteps = ScreenSteps<CustUI::ScreenStepAround>;

// Runs one step by the rule of its hook's kind.
void runStep(const CustUI::ScreenStep& hook, DefaultStep fallback, engine::display::Group& view,
             const engine::scene::SceneEvent& event);
void runStep(const CustUI::ScreenStepAround& hook, DefaultStep fallback, engine::display::Group& view,
             const engine::scene::SceneEvent& event);

// A wrapper scene; keeps no state. Destroy does nothing.
template <class Hook>
class WrapperScene : public engine::scene::Scene {
public:
    explicit WrapperScene(ScreenSteps<Hook> steps) : steps_(steps) {}
    void create(const engine::scene::SceneEvent& e) override { step(steps_.createHook, steps_.create, e); }
    void show(const engine::scene::SceneEvent& e) override { step(steps_.showHook, steps_.show, e); }
    void hide(const engine::scene::SceneEvent& e) override { step(steps_.hideHook, steps_.hide, e); }

private:
    void step(Hook CustUI::*hook, DefaultStep fallback, const engine::scene::SceneEvent& e) {
        App& a = app();
        const Hook h = a.custui.*hook;  // a copy: the hook may replace the table
        runStep(h, fallback, view(), e);
    }
    ScreenSteps<Hook> steps_;
};

// A replace screen whose default bodies are free functions (screens of modules
// outside the UI kit). beforeCreate, when set, runs before every create step,
// hook or not.
using DefaultBody = void (*)(engine::display::Group& view, const engine::scene::SceneEvent& event);
struct BodySteps {
    CustUI::ScreenStep CustUI::*createHook;
    CustUI::ScreenStep CustUI::*showHook;
    CustUI::ScreenStep CustUI::*hideHook;
    DefaultBody create;
    DefaultBody show;
    DefaultBody hide;
    void (*beforeCreate)(const engine::scene::SceneEvent& event) = nullptr;
};
void registerBodyScreen(const std::string& name, BodySteps steps);

// Registers a wrapper under its scene name, unless a scene of that name is
// registered already (the app's or a test's own screen stays).
void registerWrapper(const std::string& name, ReplaceSteps steps);
void registerWrapper(const std::string& name, AroundSteps steps);
void registerIfFree(const std::string& name, engine::scene::SceneFactory factory);

// Every framework screen of the core, the bounce scene "qd.app-gohome" and the
// two template scenes. Called when the application object loads.
void registerFrameworkScenes();

// One per file.
void registerOverlaySettings();
void registerSceneLevelSync();
void registerOverlayQuendle();
void registerOverlayWebview();
void registerOverlayMoregames();
void registerOverlayCredits();
void registerOverlayDebugsettings();
void registerOverlayStore();
void registerOverlayHelp();
void registerOverlayShare();
void registerOverlayPause();
void registerOverlayLevelcomplete();
void registerOverlayLevelfail();
void registerOverlayGameover();
void registerSceneIntro();
void registerSceneHelp();
void registerSceneLevel();
void registerSceneLevelmap();
void registerSceneLevelset();
void registerSceneLeveltrail();
void registerOverlayShopoptions();
void registerOverlayShopunits();
void registerOverlayAccountlogin();

}  // namespace qd::ui

namespace qd {
// The bounce scene "qd.app-gohome" (qd/app-gohome.cpp).
void registerAppGohome();
}  // namespace qd
