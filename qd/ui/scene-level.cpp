// "qd.ui.scene-level": the level being played. Each step, destroy included:
// the app's hook levelCreate / levelShow / levelHide / levelDestroy when
// present, else the UI kit's default (which draws nothing of its own).
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {

namespace {

class SceneLevel : public engine::scene::Scene {
public:
    using Event = engine::scene::SceneEvent;
    void create(const Event& e) override { runStep(hook(&CustUI::levelCreate), &GameUI::levelCreate, view(), e); }
    void show(const Event& e) override {
        const CustUI::ScreenStep h = hook(&CustUI::levelShow);
        if (h) {
            h(view(), e);
        } else if (GameUI* ui = app().ui.get()) {
            ui->levelShow(view(), e);
        }
    }
    void hide(const Event& e) override { runStep(hook(&CustUI::levelHide), &GameUI::levelHide, view(), e); }
    void destroy(const Event& e) override { runStep(hook(&CustUI::levelDestroy), &GameUI::levelDestroy, view(), e); }

private:
    // A copy: the hook may replace the table while it runs.
    static CustUI::ScreenStep hook(CustUI::ScreenStep CustUI::*member) { return app().custui.*member; }
};

}  // namespace

void registerSceneLevel() {
    registerIfFree(kSceneLevel, [] { return std::make_unique<SceneLevel>(); });
}

}  // namespace qd::ui
