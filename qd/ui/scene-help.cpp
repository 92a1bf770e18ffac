// "qd.ui.scene-help": the template help page of the intro template: a title
// and a "BACK" text that goes home through the tap router.
#include "engine/display/stage.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {
namespace {

namespace display = engine::display;

class SceneHelp : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        App* a = &app();
        const double cx = display::contentArea().centerX(), cy = display::contentArea().centerY();
        view().addText(
            {.text = "How to play", .x = cx, .y = cy - 60, .fontSize = 20, .align = display::TextAlign::Center});
        auto back = view().addText({.text = "BACK",
                                    .x = cx,
                                    .y = cy + 60,
                                    .font = display::kSystemBoldFont,
                                    .fontSize = 18,
                                    .align = display::TextAlign::Center});
        back->fields["gotoScene"] = kGotoHome;
        back->addTapListener([a](const engine::input::TapEvent& e) { return a->onTap(e); });
    }
};

}  // namespace

void registerSceneHelp() {
    registerIfFree(kSceneHelp, [] { return std::make_unique<SceneHelp>(); });
}

}  // namespace qd::ui
