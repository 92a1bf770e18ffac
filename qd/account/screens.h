#pragma once
// The account package's screens: their registration and the look and checks
// they share.
//
//   "qd.account.scene-accountConnect"             first screen of an app with accounts
//   "qd.account.overlay-accountConnectEmail"      connect the device by e-mail address
//   "qd.account.overlay-accountConnectEmailCode"  the e-mailed connection code
//   "qd.account.overlay-accountConnectEmailComplete"
//   "qd.account.overlay-accountSetup"             e-mail and password login, register, recovery
//   "qd.account.overlay-profile"                  the profile editor
//
// Every screen step is the app's hook (custui) when present, else the
// default body of the screen's own file.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/native/text_field.h"
#include "engine/scene/scenes.h"
#include "engine/time/timers.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/ui/module-textfield.h"

namespace qd::accountscreens {

// Registers every account screen (names already registered stay).
void registerAccountScreens();
// One per file.
void registerSceneAccountConnect();
void registerOverlayAccountConnectEmail();
void registerOverlayAccountConnectEmailCode();
void registerOverlayAccountConnectEmailComplete();
void registerOverlayAccountSetup();
void registerOverlayProfile();

// A screen whose steps are the app's hooks when present, else its own
// defaults. Timers it starts end with it.
class AccountScreen : public engine::scene::Scene {
public:
    using Hook = CustUI::ScreenStep CustUI::*;
    AccountScreen(Hook create, Hook show, Hook hide) : hooks_{create, show, hide} {}
    ~AccountScreen() override { cancelTimers(); }
    void create(const engine::scene::SceneEvent& e) override;
    void show(const engine::scene::SceneEvent& e) override;
    void hide(const engine::scene::SceneEvent& e) override;
    void destroy(const engine::scene::SceneEvent&) override { cancelTimers(); }

protected:
    // Default steps (create is not called in a "did" phase).
    virtual void build(const engine::scene::SceneEvent&) {}
    virtual void shown(const engine::scene::SceneEvent&) {}
    virtual void hidden(const engine::scene::SceneEvent&) {}
    void after(double ms, std::function<void()> fn);
    void cancelTimers();
    // Held weakly by callbacks that must do nothing once the screen is gone.
    std::weak_ptr<const void> life() const { return alive_; }

private:
    Hook hooks_[3];
    std::vector<engine::time::TimerId> timers_;
    std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
};

// ---- look ---------------------------------------------------------------------------
// style.<path...>, null when absent.
const Value& styleAt(std::initializer_list<const char*> path);
PanelStyle panelStyle();                    // style.panel.p1
ButtonStyle buttonStyle(const char* name);  // style.button.<name>, else b1
// style.input.b1; a plain bordered white field when the style has none.
ui::InputStyle inputStyle();
FontStyle bodyFont();     // style.font.tx
Value panelTextColour();  // style.panel.p1.tx.color; black when none
std::string appName();    // settings.quendleName

// A text in `font` (its colour replaced by `colour` when given), centred on x
// with its top at `top`, wrapped to `width` when that is not 0.
std::shared_ptr<engine::display::Text> addCentredText(engine::display::Group& group, const std::string& text,
                                                      const FontStyle& font, double x, double top, double width = 0,
                                                      const Value& colour = Value());
// Options of a styled text field.
ui::TextFieldOptions fieldOptions(const std::string& placeholder, std::optional<std::string> text = std::nullopt,
                                  engine::native::TextInputListener listener = {});
// A listener that runs fn when the return key is pressed in the field.
engine::native::TextInputListener onSubmit(std::function<void()> fn);
// The panel of the e-mail connect overlays: titled quendleName + " Connect",
// `height` high and 50 narrower than the screen.
PanelBody connectPanel(engine::display::Group& view, double height, std::function<void()> onClose = {});
// A button of `style` (default b1) centred on (x, y) that runs fn; named by its caption.
Button addActionButton(engine::display::Group& group, const std::string& caption, double x, double y, double width,
                       std::function<void()> fn, const ButtonStyle* style = nullptr);
// A small grey box with a caption (the secondary actions of the connect overlays).
std::shared_ptr<engine::display::Container> addGreyBox(engine::display::Group& group, const std::string& caption,
                                                       double x, double y, double w, double h);

// ---- native text fields out of sight ---------------------------------------------------
// Moves fields away while an alert or panel covers them, and back to where they were.
class FieldStash {
public:
    void add(const std::shared_ptr<engine::native::TextField>& field) { fields_.push_back({field, 0, false}); }
    void hide();
    void restore();
    std::vector<engine::display::WeakHandle<engine::display::DisplayObject>> handles() const;

private:
    struct Entry {
        engine::display::WeakHandle<engine::native::TextField> field;
        double x = 0;
        bool away = false;
    };
    std::vector<Entry> fields_;
};

// The modal alert with one main button (`button`), `hide` moved away while it shows.
void showMessage(const std::string& title, const std::string& text, const std::string& button,
                 const std::vector<engine::display::WeakHandle<engine::display::DisplayObject>>& hide = {});
// A native alert with one "OK" button.
void showNative(const std::string& title, const std::string& text);

// ---- checks ---------------------------------------------------------------------------
inline constexpr std::size_t kEmailMaxChars = 50;
// The checks of a new password account, in order; the message of the first
// that fails (translated), nothing when all pass.
std::optional<std::string> registerCheck(const std::string& email, const std::string& password,
                                         const std::string& verify);
// The address check of the framework (an address anywhere in the text), on
// texts of a bounded length only.
bool validEmail(const std::string& text);
// Characters (not bytes) of a UTF-8 text.
std::size_t charCount(const std::string& text);

// True when a part of a path taken from the server or from another player may
// be used under its folder: not empty, not absolute, no ".." part, no
// backslash, no NUL. `segment` also refuses "/" (a user id or a code).
bool safeRemotePart(const std::string& text, bool segment);

}  // namespace qd::accountscreens
