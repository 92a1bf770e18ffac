// "qd.ui.overlay-debugsettings": where the remote log mirror sends. A panel
// of its own (no app hooks): a field holding the property "debugip", whether
// an address is stored, "Disable Remote" and "Save". The mirror follows the
// address only once the debug switches have been initialised (DebugSys).
#include "engine/native/text_field.h"
#include "qd/debug.h"
#include "qd/game-ui.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"
#include "qd/util/values.h"

namespace qd::ui {
namespace {

namespace display = engine::display;

// Leading and trailing blanks are not part of an address.
std::string trimmed(const std::string& text) {
    // For " ab " the first kept position is 1 and the last is 2, so two characters are taken. Text
    // of blanks only has no such position and returns early.
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// All the work is done in create; the button taps then act on the app directly.
class OverlayDebugSettings : public engine::scene::Scene {
public:
    void create(const engine::scene::SceneEvent&) override {
        App& a = app();
        if (!a.ui) return;
        PanelOptions po;
        po.height = 420;
        const Value& panels = values::member(a.style, "panel");
        PanelBody body = a.ui->newPanel(view(), "Debug Settings", PanelStyle::fromJson(values::member(panels, "p1")),
                                        po);
        if (!body.container) return;
        display::Container& box = *body.container;

        const Value ip = a.getProp("debugip");
        // A property that is absent or not a string counts as no address.
        const std::string stored = ip.is_string() ? ip.get<std::string>() : "";
        auto field = engine::native::createTextField(&box, 0, -40, 200, 40);
        field->setText(stored);

        // Tells the state at opening. It need not be refreshed, since both buttons close the
        // overlay.
        auto state = box.addText({.text = stored.empty() ? "REMOTE DEBUG / OFF" : "REMOTE DEBUG / ON",
                                  .y = body.top + 30,
                                  .fontSize = 16,
                                  .align = display::TextAlign::Center});
        state->name = "debugState";
        state->setFillColor(0, 0, 0);

        const ButtonStyle b1 = ButtonStyle::fromJson(values::member(values::member(a.style, "button"), "b1"));
        const double width = box.width() - 20;
        App* ap = &a;
        // Weak, so that the Save button's handler does not keep the field alive after the panel is
        // gone.
        std::weak_ptr<engine::native::TextField> weakField = field;
        ButtonOptions disable;
        disable.w = width;
        disable.x = 0;
        disable.y = body.bottom - 100;
        disable.onTap = [ap](const engine::input::TapEvent&) {
            // The address is kept in two places: the property, which this panel reads at opening,
            // and debugsys, which is told directly when it exists.
            ap->setProp("debugip", Value());
            if (ap->debugsys) ap->debugsys->setRemoteDebug("");
            ap->hideOverlay();
            return true;
        };
        a.ui->newButton(box, "Disable Remote", b1, disable);
        ButtonOptions save;
        save.w = width;
        save.x = 0;
        save.y = body.bottom - 40;
        save.onTap = [ap, weakField](const engine::input::TapEvent&) {
            auto f = weakField.lock();
            // An empty or blank field stores an empty string, which the next opening shows as OFF,
            // just like the null stored by Disable Remote.
            const std::string address = f ? trimmed(f->text()) : "";
            ap->setProp("debugip", address);
            if (ap->debugsys) ap->debugsys->setRemoteDebug(address);
            ap->hideOverlay();
            return true;
        };
        a.ui->newButton(box, "Save", b1, save);
    }
};

}  // namespace

void registerOverlayDebugsettings() {
    registerIfFree(kOverlayDebugSettings, [] { return std::make_unique<OverlayDebugSettings>(); });
}

}  // namespace qd::ui
