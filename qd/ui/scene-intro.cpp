// "qd.ui.scene-intro": the template home of a level game. A title and four
// text buttons: play (the chapter list), how to play, share and settings.
#include "engine/codec/json.h"
#include "engine/display/stage.h"
#include "qd/app-utils.h"
#include "qd/game.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"

namespace qd::ui {
namespace {

namespace display = engine::display;

// Builds its whole page in create, where a local helper places centred text lines around the
// middle of the content area and a button is such a line with a tap listener. PLAY GAME calls the
// game itself. The other three store their destination in `fields` and pass the tap to App::onTap.
class SceneIntro : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        App& a = app();
        App* ap = &a;
        // A style without "font" or "h1" gives an empty object here, so fromJson gets an object
        // either way.
        const FontStyle h1 = FontStyle::fromJson(a.style.value("font", Value::object()).value("h1", Value::object()));
        const double cx = display::contentArea().centerX(), cy = display::contentArea().centerY();
        auto line = [&](const std::string& text, const std::string& font, double size, double y) {
            auto t = view().addText(
                {.text = text, .x = cx, .y = y, .font = font, .fontSize = size, .align = display::TextAlign::Center});
            t->setFillColor(h1.color.is_null() ? display::Color{} : AppUtils::getClr(h1.color));
            return t;
        };
        // Offsets count from the centre: with cy = 240 the title sits at 120, the buttons at 200,
        // 240, 270 and 300.
        line("INTRO SCENE", h1.font, h1.size, cy - 120);
        auto play = line("PLAY GAME", display::kSystemBoldFont, 18, cy - 40);
        play->addTapListener([ap](const engine::input::TapEvent& e) {
            ap->game->showChapterList(&e);
            return true;
        });
        auto help = line("how to play", h1.font, 11, cy);
        help->fields["gotoScene"] = kSceneHelp;
        auto share = line("share", h1.font, 11, cy + 30);
        share->fields["gotoOverlay"] = kOverlayShare;
        auto settings = line("settings", h1.font, 11, cy + 60);
        settings->fields["gotoOverlay"] = kOverlaySettings;
        // Only the two overlay buttons get options; help opens a scene and carries none.
        for (const auto& t : {share, settings})
            t->fields["gotoOverlayOptions"] = {{"effect", "fade"}, {"time", 400}, {"isModal", true}};
        for (const auto& t : {help, share, settings}) {
            t->addTapListener([ap](const engine::input::TapEvent& e) { return ap->onTap(e); });
        }
    }
};

}  // namespace

void registerSceneIntro() {
    registerIfFree(kSceneIntro, [] { return std::make_unique<SceneIntro>(); });
}

}  // namespace qd::ui
