// The UI kit's default bodies of the framework screens: the settings panel,
// the required-update layer, the "Updating" screen, the maker's About panel,
// web view, more games, credits, help, store and share panels, the level
// game's panels and the default steps of the level screens.
//
// Each body draws into the screen's view; the screen wrappers (qd/ui/*) call a
// body only when the app's hook table has no hook for that step.
#include <cmath>

#include "engine/codec/json.h"
#include "engine/codec/url.h"
#include "engine/display/stage.h"
#include "engine/native/system.h"
#include "engine/native/web_view.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"
#include "qd/app-audio.h"
#include "qd/app-shop.h"
#include "qd/app-utils.h"
#include "qd/app-viral.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/sceneNames.h"
#include "qd/util/values.h"

namespace qd {

namespace display = engine::display;
namespace codec = engine::codec;
using engine::input::TapEvent;
using engine::scene::Phase;

namespace {

using values::member;

// A stored volume (0..1); absent or not a number counts as full volume.
double storedVolume(const App& app, const char* key) {
    Value v = app.getProp(key);
    // A stored 0 is a real value and means muted; it must not be mixed up with a missing one. Text
    // holding a number is accepted too, so "0.5" gives 0.5.
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return codec::parseNumber(v.get<std::string>()).value_or(1);
    return 1;
}

FontStyle styleFont(const App& app, const char* name) {
    return FontStyle::fromJson(member(member(app.style, "font"), name));
}

// One line (or, with a wrap width, a block) of text centred on (x, y).
std::shared_ptr<display::Text> centredText(display::Group& group, const std::string& text, const std::string& font,
                                           double size, const Value& colour, double x, double y, double wrap = 0) {
    auto t = group.addText({.text = text,
                            .x = x,
                            .y = y,
                            .font = font,
                            .fontSize = size,
                            .width = wrap,
                            .align = display::TextAlign::Center});
    t->setFillColor(colour.is_null() ? display::Color{0, 0, 0} : AppUtils::getClr(colour));
    return t;
}

// Held as a Value so that it can stand in wherever a style colour is expected.
const Value kWhite = "ffffff";

// Shared by the overlays opened from this code. The params set here reach the opened screen as
// event.params, which is where webViewCreate finds its title and url.
SceneOptions overlayOptions(double time, Value params = Value(), bool modal = true) {
    SceneOptions o;
    o.effect = "fade";
    o.time = time;
    o.params = std::move(params);
    o.isModal = modal;
    return o;
}

// The maker's site: its name and home page are server settings.
std::string makerSiteName() {
    std::string name = config::serverSetting("web.siteName");
    // An empty setting would leave the button and the web view without a name, so a fixed one
    // stands in.
    return name.empty() ? std::string("Quendle.com") : name;
}

// A sound or music switch of the settings panel: 34 x 34, the two icons inside.
class SoundSwitch : public display::Container {
public:
    SoundSwitch() : Container(34, 34) {}
    std::string type;  // "snd" or "music"
    // Both icons stay in the switch, one on top of the other. Switching sets one alpha to 0 and
    // the other to the configured strength.
    std::shared_ptr<display::Image> imgOn, imgOff;
};

}  // namespace

// ---- settings panel ---------------------------------------------------------------

namespace {

// The settings panel as it is built: its box, where its parts go, and the
// button column drawn so far. Each step adds one part, in the order the panel
// is drawn.
class SettingsPanel {
public:
    // The object lives on the stack of settingsCreate and is gone before the first tap. Listeners
    // must therefore capture the App or GameUI pointer, or copies of values, and never this.
    SettingsPanel(GameUI& ui, App& app)
        : ui_(ui),
          app_(app),
          st_(app.settings),
          os_(member(st_, "overlaySettings")),  // missing: built like an empty record
          p1_(PanelStyle::fromJson(member(member(app.style, "panel"), "p1"))),
          b1_(ButtonStyle::fromJson(member(member(app.style, "button"), "b1"))),
          label_(p1_.txLabel) {}

    // The panel, 420 high, and its geometry; false when no panel was made.
    bool open(display::Group& view) {
        // Must run before the other steps, since they draw into box_ and use the positions worked
        // out here.
        PanelOptions po;
        po.height = 420;
        po.type = "settings";
        PanelBody body = ui_.newPanel(view, "Settings", p1_, po);
        if (!body.container) return false;
        // body ends with this method, so box_ relies on the view to keep the panel alive while the
        // remaining steps run.
        box_ = body.container.get();
        const display::ContentArea& area = display::contentArea();
        landscape_ = app_.getOrientation() == "landscape";
        // The distance between the screen's top and the safe area's top, such as 44 for -44 and 0.
        // It moves the first row down, clear of a notch or status bar.
        const double inset = std::fabs(std::fabs(area.screenOriginY) - std::fabs(area.safeY));
        bottom_ = box_->height() / 2;
        row_ = body.top + 20 + inset;
        // In landscape the switches stand left of the centre and the button column right of it; in
        // portrait both share the centre line, one under the other.
        iconX_ = landscape_ ? -120 : 0;
        colX_ = landscape_ ? 100 : 0;
        width_ = box_->width() - 20;
        // The distance between the centres of two buttons: a style height of 30 with no spacing
        // given makes 32.
        step_ = b1_.height.value_or(0) + b1_.spacing.value_or(2);
        return true;
    }

    // The sound and music switches the settings ask for, side by side.
    void addSoundSwitches() {
        if (!os_.is_object()) return;
        // These settings say whether a switch is wanted. The volumes themselves are stored
        // properties, and the music one goes by another name, sndVolMusic.
        const bool snd = values::isTrue(os_, "sndVol"), music = values::isTrue(os_, "musicVol");
        if (snd) {
            // The sound switch moves left only to make room for the music switch. Centres 60 apart
            // leave a gap of 26 between two 34 wide icons.
            addSwitch("snd", music ? iconX_ - 30 : iconX_, "sndVol", "qd/img/ui/settings-sound-on.png",
                      "qd/img/ui/settings-sound-off.png");
        }
        if (music) {
            addSwitch("music", iconX_ + 30, "sndVolMusic", "qd/img/ui/settings-music-on.png",
                      "qd/img/ui/settings-music-off.png");
        }
    }

    // The privacy and terms links at the foot, each opening its page in the web view.
    void addLegalLinks() {
        // The fixed titles here head the web view; the text drawn in the panel is the label from
        // the settings. The two lines sit 13 apart.
        addLink("privacy", bottom_ - 19, "Quendle Privacy");
        addLink("terms", bottom_ - 6, "Quendle Terms Of Service");
    }

    // The app's name and version; the button column starts under it.
    void addVersionLine() {
        // In portrait the line goes 40 lower, because the switches occupy the same centre line and
        // reach 17 below their row.
        auto version = centredText(*box_, codec::getString(st_, "quendleName") + " " + codec::getString(st_, "version"),
                                   label_.font, label_.size, label_.color, colX_, landscape_ ? row_ : row_ + 40);
        // Must be set before the button column is drawn. The height is known only once the text
        // exists: with y 40 and height 10, the first button's centre is at 75.
        columnTop_ = version->y + version->height() + 25;
        lastY_ = columnTop_;
    }

    // The credits label, when the app has a showCredits hook.
    void addCreditsLabel() {
        if (!app_.custui.showCredits) return;
        auto credits = centredText(*box_, values::textOr(os_, "credits"), label_.font, label_.size, label_.color, colX_,
                                   bottom_ - 15);
        App* a = &app_;
        // The hook is fetched again at the tap, so a replaced one takes effect. If it has been
        // removed by then, the tap still counts as handled.
        credits->addTapListener([a](const TapEvent& e) {
            auto fn = a->custui.showCredits;
            return fn ? fn(e) : true;
        });
    }

    // About, help, rate, store and credits buttons, then the shop's.
    void addButtonColumn() {
        // Drawn without a condition, so it is the button that takes the column's first row. The
        // buttons after it can therefore use lastY_ + step_ directly.
        auto about = addOverlayButton("About Quendle", kOverlayQuendle);
        if (about && values::isTrue(os_, "hideAbout")) about->alpha = 0;  // keeps its place, takes no taps
        App* a = &app_;
        // An empty or missing text means that the app doesn't want the button, and no row is left
        // free for it. The rate, store and credits buttons follow the same rule.
        if (std::string help = values::textOr(os_, "helpButtonText"); !help.empty()) {
            const std::string overlay = values::textOr(os_, "helpButtonOverlay");
            // The app's own help function comes first. Without one the tap goes to the app's
            // router, and the target overlay is named in the field set below, after the button has
            // been made.
            auto b = addButton(help, lastY_ + step_, [a](const TapEvent& e) {
                if (auto fn = a->custui.helpButtonFunc) return fn(e);
                return a->onTap(e);
            });
            if (b && !overlay.empty()) b->fields["gotoOverlay"] = overlay;
        }
        if (std::string rate = values::textOr(os_, "rateButtonText"); !rate.empty()) {
            addButton(rate, lastY_ + step_, [a](const TapEvent&) { return a->gotoRateApp(); });
        }
        if (std::string store = values::textOr(os_, "storeBtnText"); !store.empty()) {
            addOverlayButton(store, kOverlayStore);
        }
        if (!values::textOr(member(st_, "text"), "credits").empty()) addOverlayButton("Credits", kOverlayCredits);
        addShopButtons();
    }

    // The account code, its lower edge 20 above the bottom, under the last button.
    void addAccountCode() {
        // Any value other than null turns the code on, even false.
        if (member(os_, "accountCode").is_null()) return;
        // Tries the referral id, then the account name, then a placeholder, so the line is never
        // blank.
        std::string code = codec::asString(app_.getProp("quendle.referralId"));
        if (code.empty()) code = codec::asString(app_.getProp("quendle.name"));
        if (code.empty()) code = "- - -";
        // Drawn at y 0 first and moved afterwards, because its final place depends on the height
        // of the text.
        auto t = centredText(*box_, code, label_.font, label_.size, label_.color, last_ ? last_->x : colX_, 0);
        if (label_.alpha) t->alpha = *label_.alpha;
        // y is the text's centre: with bottom_ 210 and a height of 10 it becomes 185, which puts
        // the lower edge at 190.
        t->y = bottom_ - 20 - t->height() / 2;
    }

    // The app's own controls (settingsExtraButtons), below the column.
    void addAppControls() {
        auto extra = app_.custui.settingsExtraButtons;
        if (!extra) return;
        // Tells the hook where the column ends, so that it can carry on with the same width, x and
        // row step.
        SettingsPlacement place{last_, width_, colX_, lastY_, step_};
        if (display::Handle b = extra(*box_, place)) {
            // The returned control becomes the new end of the column, and the debug button goes
            // one step below it. If the hook draws several controls it should return the lowest. A
            // null result leaves the column as it was.
            last_ = b;
            lastY_ = b->y;
        }
    }

    // The debug settings button, with remote debugging on.
    void addDebugButton() {
        const Value& debug = member(st_, "debug");
        // Both flags are needed; debug mode alone doesn't show the button.
        if (values::isTrue(debug, "on") && values::isTrue(debug, "remote")) {
            addOverlayButton("Debug Settings", kOverlayDebugSettings);
        }
    }

private:
    void addSwitch(const std::string& type, double x, const char* prop, const std::string& on, const std::string& off) {
        const Value tint = member(os_, "iconColor").is_null() ? kWhite : member(os_, "iconColor");
        // settingsTogSound reads the same setting with the same default. The two must agree, or an
        // icon would change its strength at the first tap.
        const double shown = codec::getNumber(os_, "iconAlpha", 1);
        auto sw = std::make_shared<SoundSwitch>();
        // The panel takes shared ownership here, so the switch outlives this method and goes when
        // the panel goes.
        box_->insert(sw);
        sw->type = type;
        sw->fields["type"] = type;
        sw->x = x;
        sw->y = row_;
        sw->imgOn = sw->addImage(on, 34, 34);
        sw->imgOff = sw->addImage(off, 34, 34);
        sw->imgOn->setFillColor(AppUtils::getClr(tint));
        sw->imgOff->setFillColor(AppUtils::getClr(tint));
        // Any volume above zero shows as on, so 0.3 looks the same as 1.
        const bool isOn = storedVolume(app_, prop) != 0;
        sw->imgOn->alpha = isOn ? shown : 0;
        sw->imgOff->alpha = isOn ? 0 : shown;
        GameUI* ui = &ui_;
        // Captures the GameUI and not this builder, which no longer exists when the tap arrives.
        sw->addTapListener([ui](const TapEvent& e) { return ui->settingsTogSound(e); });
    }

    void addLink(const char* key, double y, const std::string& title) {
        const Value& link = member(member(os_, "links"), key);
        // A link the settings don't describe is left out, and the other one keeps its place.
        if (!link.is_object()) return;
        auto t = centredText(*box_, codec::getString(link, "label"), label_.font, 8, label_.color, iconX_, y);
        const std::string url = codec::getString(link, "link");
        App* a = &app_;
        // Title and address are copied into the listener because the locals end with this method.
        t->addTapListener([a, title, url](const TapEvent&) {
            a->showOverlay(kOverlayWebview, overlayOptions(400, {{"title", title}, {"url", url}}));
            return true;
        });
    }

    // The shop's unit and option buttons; the catalogue is loaded on the first call only.
    void addShopButtons() {
        if (app_.shop) app_.shop->init();
        const Value& shop = member(app_.settings, "optionShop");
        if (shop.is_null()) return;
        const Value& ui = member(shop, "shopUI");
        App* a = &app_;
        if (std::string units = values::textOr(ui, "titleUnits"); !units.empty()) {
            // The empty function means that nothing is to be called back from the unit shop.
            addButton(units, lastY_ + step_,
                      [a](const TapEvent&) { return a->shop->openUnitShop(std::function<void()>()); });
        }
        if (std::string options = values::textOr(ui, "titleOptions"); !options.empty()) {
            addButton(options, lastY_ + step_, [a](const TapEvent&) { return a->shop->openOptionShop(); });
        }
    }

    // The one place where the column grows: each button moves last_, lastY_ and drawn_ together,
    // and the steps after it depend on all three. A button drawn any other way would be overlapped
    // by the next.
    display::Handle addButton(const std::string& text, double at, display::TapListener tap) {
        ButtonOptions o;
        o.w = width_;
        o.x = colX_;
        o.y = at;
        // Without a listener the option keeps its default, and the button relies on its
        // gotoOverlay field instead.
        if (tap) o.onTap = std::move(tap);
        Button b = ui_.newButton(*box_, text, b1_, o);
        last_ = b.object;
        // Uses the requested row, so the row counts as taken even if no button object came back.
        lastY_ = at;
        drawn_ = true;
        return b.object;
    }

    display::Handle addOverlayButton(const std::string& text, const std::string& overlay) {
        // The first button goes to the top of the column, later ones a step below the last: with
        // columnTop_ 75 and step_ 32 they stand at 75, 107 and 139.
        auto o = addButton(text, drawn_ ? lastY_ + step_ : columnTop_, {});
        if (o) o->fields["gotoOverlay"] = overlay;
        return o;
    }

    // Members are initialised in the order declared here. st_ must stay before os_ and p1_ before
    // label_, since the second of each pair refers into the first.
    GameUI& ui_;
    App& app_;
    const Value& st_;
    const Value& os_;
    const PanelStyle p1_;
    const ButtonStyle b1_;
    const FontStyle& label_;
    display::Container* box_ = nullptr;
    bool landscape_ = false;
    double bottom_ = 0, row_ = 0, iconX_ = 0, colX_ = 0, width_ = 0;
    // The button column: its first row, the row step and the last button drawn.
    double columnTop_ = 0, step_ = 0, lastY_ = 0;
    // The last button or app control drawn. The account code takes its x from it, and the app's
    // hook receives it.
    display::Handle last_;
    // Separates an empty column from one whose last row happens to be at the top.
    bool drawn_ = false;
};

}  // namespace

// The order of the steps matters. The version line sets the top of the button column, the account
// code lines up with the last button, and the app's controls come before the debug button so that
// it lands below them.
void GameUI::settingsCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    SettingsPanel panel(*this, *app_);
    if (!panel.open(view)) return;
    panel.addSoundSwitches();
    panel.addLegalLinks();
    panel.addVersionLine();
    panel.addCreditsLabel();
    panel.addButtonColumn();
    panel.addAccountCode();
    panel.addAppControls();
    panel.addDebugButton();
}

bool GameUI::settingsTogSound(const TapEvent& event) {
    // The tap must arrive with the switch itself as its target. For anything else it is swallowed
    // and no volume changes.
    auto* sw = dynamic_cast<SoundSwitch*>(event.target);
    if (!sw) return true;
    App& app = *app_;
    // Both volumes are read because setSoundVolume takes them as a pair; the one that wasn't
    // tapped is passed on unchanged.
    double snd = storedVolume(app, "sndVol");
    double music = storedVolume(app, "sndVolMusic");
    const double shown = codec::getNumber(member(app.settings, "overlaySettings"), "iconAlpha", 1);
    // A reference to one of the two locals, so the assignment below changes the value that goes to
    // the audio.
    double& vol = sw->type == "music" ? music : snd;
    // Decided by the stored volume, not by which icon is visible. A volume of 0.4 goes to 0, and
    // the next tap brings it back at 1; the earlier level isn't remembered.
    const bool turnOff = vol != 0;
    sw->imgOn->alpha = turnOff ? 0 : shown;
    sw->imgOff->alpha = turnOff ? shown : 0;
    vol = turnOff ? 0 : 1;
    // Without audio the icons change but no volume is set.
    if (app.audio) app.audio->setSoundVolume(snd, music, true);
    return true;
}

// ---- required update and the "Updating" screen ---------------------------------------

void GameUI::showRequiredUpdate() {
    // Covers the whole screen from the stage's top layer instead of a scene's view, and adds no
    // way to close it: a tap on the background leads to the app store.
    App& app = *app_;
    const display::ContentArea& area = display::contentArea();
    const double cx = area.centerX(), cy = area.centerY();
    auto layer = display::stage().top().addGroup();
    layer->name = "requiredUpdate";
    auto bk = layer->addRect(cx, cy, area.visibleWidth, area.visibleHeight);
    bk->setFillColor(0, 0, 0);
    App* a = &app;
    bk->addTapListener([a](const TapEvent&) { return a->gotoAppStore(); });
    // Claims touches as well as taps, so that nothing underneath can be dragged or pressed.
    bk->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    const FontStyle h1 = styleFont(app, "h1");
    centredText(*layer, "Update App : " + codec::getString(app.settings, "quendleName"), h1.font, 15, kWhite, cx, cy);
    auto icon = layer->addImage("Icon-xxxhdpi.png", 60, 60);
    icon->x = cx;
    icon->y = cy - 60;
}

void GameUI::levelSyncCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    const display::ContentArea& area = display::contentArea();
    const double cx = area.centerX(), cy = area.centerY();
    auto bk = view.addRect(cx, cy, area.visibleWidth, area.visibleHeight);
    bk->setFillColor(0, 0, 0);
    // This screen offers nothing to press. Both listeners claim their events so that they don't
    // reach whatever lies behind.
    bk->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    bk->addTapListener([](const TapEvent&) { return true; });
    const FontStyle h1 = styleFont(app, "h1");
    centredText(view, "Updating", h1.font, 18, kWhite, cx, cy);
    centredText(view, "  " + codec::getString(app.settings, "quendleName") + "  ", h1.font, 11, kWhite, cx, cy + 18);
    auto icon = view.addImage("Icon-xxxhdpi.png", 60, 60);
    icon->x = cx;
    icon->y = cy - 60;
    // Pulses without end; the transition goes with the view.
    engine::time::transitionTo(icon, {.values = {{engine::time::Property::XScale, 1.1},
                                                 {engine::time::Property::YScale, 1.1}},
                                      .time = 3000,
                                      .easing = engine::time::easing::continuousLoop,
                                      .iterations = 0});
}

// ---- the maker's About panel, web view, more games -------------------------------------

void GameUI::quendleCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    App* a = &app;
    PanelOptions po;
    po.type = "quendle";
    PanelBody body = newPanel(view, "About Quendle ", PanelStyle::fromJson(member(member(app.style, "panel"), "p1")),
                              po);
    if (!body.container) return;
    display::Container& box = *body.container;
    const ButtonStyle b1 = ButtonStyle::fromJson(member(member(app.style, "button"), "b1"));
    // Width, row step and button style are worked out as in the settings panel, so the columns of
    // the two panels look alike.
    const double width = box.width() - 20;
    const double step = b1.height.value_or(0) + b1.spacing.value_or(2);
    const bool landscape = app.getOrientation() == "landscape";
    // Landscape puts the logo to the right of the buttons; portrait puts both on the centre line.
    const double btnX = landscape ? -60 : 0, logoX = landscape ? 140 : 0;
    const std::string site = makerSiteName(), home = config::serverSetting("web.site");

    // The logo, its upper edge at the body's top.
    std::shared_ptr<display::Image> logo;
    double logoH = 0;
    // An app can bring its own logo simply by having this image; otherwise the kit's white one is
    // used.
    if (!display::resolveImagePath("img/qdlogo.png").empty()) {
        logo = box.addImage("img/qdlogo.png", 70, 70);
        logoH = 70;
    } else {
        logo = box.addImage("qd/img/ui/qdlogo-white.png", 87, 49);
        logo->xScale = logo->yScale = 0.4;
        // The scale doesn't alter the size given to addImage, so the height as drawn is worked out
        // here: 19.6. The logo's position and the first button's row both depend on it.
        logoH = 49 * 0.4;
        // Only the kit's logo is tinted; an app's own picture keeps its colours.
        if (const Value& c = member(member(app.settings, "colors"), "logo"); !c.is_null())
            logo->setFillColor(AppUtils::getClr(c));
    }
    logo->x = logoX;
    logo->y = body.top + logoH / 2;
    logo->addTapListener([a, site, home](const TapEvent&) {
        a->showOverlay(kOverlayWebview, overlayOptions(400, {{"title", site}, {"url", home}}));
        return true;
    });

    // Takes a function for the address, so that it is worked out at the tap and not while the
    // panel is built. The feedback row needs this because its links are set just before they are
    // read.
    auto webButton = [a](const std::string& title, std::function<std::string()> url) {
        return [a, title, url](const TapEvent&) {
            a->showOverlay(kOverlayWebview, overlayOptions(125, {{"title", title}, {"url", url()}}));
            return true;
        };
    };
    // A row with a tap listener handles the tap itself; a row without one says where to go through
    // its fields.
    struct Row {
        std::string text;
        display::TapListener tap;
        Value fields;
    };
    const Row rows[] = {
        {"Visit " + site, webButton(site, [home] { return home; }), Value::object()},
        {"Send us a Message",
         webButton("Send us a Message",
                   [a] {
                       // Sets the links before appLinks is read. If there are still none, the web
                       // view gets an empty address.
                       a->setLinks(codec::getString(a->settings, "quendleId"));
                       return a->appLinks ? codec::getString(*a->appLinks, "feedback") : "";
                   }),
         Value::object()},
        {"More Games by Quendle", {}, {{"gotoOverlay", kOverlayMoreGames}}},
        {"Share with Your Friends", [a](const TapEvent& e) { return a->viral->openSharing(&e); }, Value::object()},
        {"Like Quendle on FaceBook", {}, {{"gotoLink", "fb"}}},
    };
    // The first button's centre is 35 below the logo's lower edge: body.top + 105 with the app's
    // logo, body.top + 54.6 with the kit's.
    double y = body.top + logoH + 35;
    display::Handle last;
    for (const Row& r : rows) {
        ButtonOptions o;
        o.w = width;
        o.x = btnX;
        o.y = y;
        o.onTap = r.tap;
        Button b = newButton(box, r.text, b1, o);
        if (b.object) {
            // Merges the fields in, so that any the button already has are kept unless a row names
            // the same one.
            b.object->fields.update(r.fields);
            last = b.object;
        }
        y += step;
    }

    // The Facebook icon, held by its lower right corner.
    auto fb = box.addImage("qd/img/fb_128x128.png", 35, 35);
    // With both anchors at 1, x and y below give the icon's lower right corner, not its centre.
    fb->anchorX = fb->anchorY = 1;
    if (landscape) {
        fb->x = logoX;
        fb->y = body.top + 50;
    } else {
        // Lines the icon's right edge up with that of the button column and its lower edge with
        // the panel's. If no button was made, the column's planned x is used.
        fb->x = (last ? last->x : btnX) + width / 2;
        fb->y = box.height() / 2;
    }
    fb->fields["gotoLink"] = "fb";
    fb->addTapListener([a](const TapEvent& e) { return a->onTap(e); });
}

void GameUI::webViewCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    PanelOptions po;
    po.full = true;
    po.type = "webview";
    PanelBody body = newPanel(view, codec::getString(event.params, "title"),
                              PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    if (!body.container) return;
    display::Container& box = *body.container;
    // The space from the body's top to 10 above the panel's lower edge. With a 400 high box and
    // top -160 it is 350, and the view, placed by its centre at 15, reaches from -160 to 190.
    const double h = box.height() / 2 - body.top - 10;
    auto web = engine::native::createWebView(&box, 0, body.top + h / 2, box.width(), h);
    // The address passes through getTrackingUrl, whichever button opened the overlay.
    web->request(app.getTrackingUrl(codec::getString(event.params, "url")));
}

void GameUI::moreGamesCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    // Logged before the panel is made, so a visit counts even if no panel comes back.
    app.logEvent("quendle", "moregames", "visit");
    PanelOptions po;
    po.full = true;
    po.type = "moregames";
    PanelBody body = newPanel(view, "More Quendle Games",
                              PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    if (!body.container) return;
    display::Container& box = *body.container;
    // Drawn before the web view, so it lies behind the page and shows at the sides, where the page
    // is 15 narrower than the panel.
    auto white = box.addRect(0, 0, box.width(), box.height());
    white->setFillColor(1, 1, 1);
    const double h = box.height() / 2 - body.top - 10;
    auto web = engine::native::createWebView(&box, 0, body.top + h / 2, box.width() - 15, h);
    // The links must be there before the request at the end of this method, which reads the page
    // address from appLinks.
    if (!app.appLinks) app.setLinks(codec::getString(app.settings, "quendleId"));
    App* a = &app;
    // The page passes a chosen game to the app as a JSON record in the address after "?d=". The
    // listener opens the game's store page for such an address and returns false for the rest.
    web->setUrlListener([a](const engine::native::UrlRequestEvent& e) {
        if (e.kind != engine::native::UrlEventKind::Request) return false;
        // Unescaped before the search, so the marker and the JSON are found even when they arrive
        // percent-encoded.
        const std::string url = codec::urlUnescape(e.url);
        const auto pos = url.find("?d=");
        if (pos == std::string::npos) return false;
        // Everything after the three characters of the marker must be the JSON record; a further
        // parameter behind it would make the parse fail.
        auto record = codec::parseJson(url.substr(pos + 3));
        if (!record || !record->is_object()) return true;  // not JSON: ignored
        const std::string package = codec::getString(*record, "androidAppPackageName");
        // A record without a package name isn't logged, but its store page is still opened.
        if (!package.empty()) a->logEvent("quendle", "moregames", "click-" + package);
        engine::native::StorePage page;
        // The id depends on the app's store: the iOS id for "apple", the package name for any
        // other.
        page.appId = a->getAppStoreName() == "apple" ? codec::getString(*record, "iOSAppId") : package;
        page.url = codec::getString(*record, "url");
        engine::native::showStorePage(page);
        return true;
    });
    web->request(codec::getString(*app.appLinks, "moregames"));
}

// ---- credits, help, store, share, game over -----------------------------------------------

void GameUI::creditsCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    PanelOptions po;
    po.type = "credits";
    PanelBody body = newPanel(view, "Credits", PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    if (!body.container) return;
    const FontStyle tx = styleFont(app, "tx");
    // The text is always white, whatever colour the style gives, and wraps at 128.
    centredText(*body.container, values::textOr(member(app.settings, "text"), "credits"), tx.font, tx.size, kWhite, 0,
                0, 128);
}

void GameUI::helpCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    PanelOptions po;
    po.type = "help";
    // Draws the panel and its title only; the help text itself has to come from the app's hook,
    // which takes the place of this body.
    newPanel(view, "Help", PanelStyle::fromJson(member(member(app_->style, "panel"), "p1")), po);
}

void GameUI::storeCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    PanelOptions po;
    po.type = "store";
    newPanel(view, codec::getString(app_->settings, "quendleName") + " Store",
             PanelStyle::fromJson(member(member(app_->style, "panel"), "p1")), po);
}

void GameUI::shareCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    const PanelStyle p1 = PanelStyle::fromJson(member(member(app.style, "panel"), "p1"));
    PanelOptions po;
    po.type = "share";
    po.height = 180;
    PanelBody body = newPanel(view, "Share " + codec::getString(app.settings, "quendleName"), p1, po);
    // Without a panel the icons are skipped, but the share event at the end is still logged.
    if (body.container) {
        struct Icon {
            double x;
            const char* image;
            const char* label;
            const char* share;
        };
        // Icons 50 wide with centres 70 apart leave gaps of 20. The last column is the value the
        // tap router gets to tell the three apart.
        const Icon icons[] = {{-70, "qd/img/fback_128x128.png", "Text", "share-sms"},
                              {0, "qd/img/fb_128x128.png", "Facebook", "share-fb"},
                              {70, "qd/img/emc_128x128.png", "Email", "share-email"}};
        App* a = &app;
        for (const Icon& i : icons) {
            auto img = body.container->addImage(i.image, 50, 50);
            img->x = i.x;
            img->y = 0;
            // The target travels in the icon's field, so the three icons can share the same
            // listener code.
            img->fields["gotoShare"] = i.share;
            img->addTapListener([a](const TapEvent& e) { return a->onTap(e); });
            // The icon's lower edge is at 25, so the label's centre sits 10 beneath it.
            centredText(*body.container, i.label, p1.txLabel.font, p1.txLabel.size, p1.txLabel.color, i.x, 35);
        }
    }
    app.logEvent("social", "share", "select");
}

void GameUI::gameOverCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    PanelOptions po;
    po.type = "gameOver";
    PanelBody body = newPanel(view, codec::getString(app.settings, "quendleName"),
                              PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    if (!body.container) return;
    const FontStyle tx = styleFont(app, "tx");
    // Centred on the panel and wrapped at 250. Unlike the credits, this text takes its colour from
    // the style.
    centredText(*body.container, values::textOr(member(app.settings, "text"), "gameOver"), tx.font, tx.size, tx.color,
                0, 0, 250);
}

// ---- level panels -------------------------------------------------------------------------

namespace {

// A level button on the screen's horizontal centre line, dx from its centre.
display::Handle levelButton(GameUI& ui, App& app, display::Group& view, const char* image, double dx,
                            display::TapListener tap) {
    // The button goes into the view and not into the panel, so it needs screen coordinates. Call
    // this after newPanel, or the panel would be drawn over the button.
    ImgButtonOptions o;
    o.x = display::contentArea().centerX() + dx;
    o.y = display::contentArea().centerY();
    o.onTap = std::move(tap);
    return ui.newImgButton(view, image, ImgButtonStyle::fromJson(member(member(app.style, "button"), "level")), o)
        .object;
}

// Enters the level-set screen through the tap router (no parameters: the current chapter).
display::TapListener toLevelSet(App& app) {
    App* a = &app;
    return [a](const TapEvent& e) {
        // The router gets its destination from the tapped object, so the field is written just
        // before the call. With no target the tap is still passed on.
        if (e.target) e.target->fields["gotoScene"] = kSceneLevelset;
        return a->onTap(e);
    };
}

}  // namespace

// The listeners use a->game directly, so this panel may be shown only while the app has a game.
void GameUI::pauseCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    App* a = &app;
    PanelOptions po;
    po.type = "pause";
    po.height = 250;
    // Closing the panel has to resume the game just as the play button does, or it would stay
    // paused with nothing on the screen to continue it.
    po.onClose = [a] { a->game->resumeGame(); };
    newPanel(view, "Pause", PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    levelButton(*this, app, view, "qd/img/ui/level-menu.png", -50, [a](const TapEvent&) {
        a->game->showCurrentLevelSet();
        return true;
    });
    levelButton(*this, app, view, "qd/img/ui/level-play-rounded.png", 50, [a](const TapEvent&) {
        a->game->resumeGame();
        return true;
    });
}

void GameUI::levelcompleteCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    App* a = &app;
    PanelOptions po;
    po.type = "level-complete";
    po.height = 250;
    // No close button: the player has to pick one of the three buttons, since closing alone would
    // leave a finished level on the screen.
    po.close = false;
    newPanel(view, "Level Complete", PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    levelButton(*this, app, view, "qd/img/ui/level-menu.png", -75, toLevelSet(app));
    levelButton(*this, app, view, "qd/img/ui/level-replay.png", 0,
                [a](const TapEvent&) { return a->game->replayLevel(); });
    levelButton(*this, app, view, "qd/img/ui/level-next.png", 75,
                [a](const TapEvent&) { return a->game->gotoNextLevel(); });
}

// Laid out like the level-complete panel, but with two buttons at -50 and 50, since a failed level
// offers no way on to the next.
void GameUI::levelfailCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    App* a = &app;
    PanelOptions po;
    po.type = "level-fail";
    po.height = 250;
    po.close = false;
    newPanel(view, "Level Failed", PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    levelButton(*this, app, view, "qd/img/ui/level-menu.png", -50, toLevelSet(app));
    levelButton(*this, app, view, "qd/img/ui/level-replay.png", 50,
                [a](const TapEvent&) { return a->game->replayLevel(); });
}

// ---- level scene steps and the level box ----------------------------------------------------

void GameUI::levelCreate(display::Group& view, const SceneEvent& event) {
    // There is no default drawing for a level. Without the hook the view stays empty.
    if (auto fn = app_->custui.levelCreate) fn(view, event);
}

void GameUI::levelShow(display::Group& view, const SceneEvent& event, const Value& options) {
    // The hook runs only for a plain show. A call that carries options is ignored here.
    if (!options.is_null()) return;
    if (auto fn = app_->custui.levelShow) fn(view, event);
}

display::Handle GameUI::createLevelBox(display::Group& group, int levelId, int highest, const Value& levelSet,
                                       const Value& level, const Value& savedData) {
    App& app = *app_;
    // The highest level itself is open: with highest 1005, level 1005 can be played and 1006 is
    // locked.
    const bool locked = highest < levelId;
    // The hook receives the result of the lock test instead of the highest level, and must add its
    // own tap handling. savedData is used by the hook alone; the default box doesn't show it.
    if (auto fn = app.custui.createLevelBox) return fn(group, levelId, locked, levelSet, level, savedData);
    std::string label = values::textOr(level, "title");
    // A level without a title shows its id, so the box always has a label.
    if (label.empty()) label = std::to_string(levelId);
    // The empty string still marks the box as locked, because createImgBox checks only whether
    // there is a value. The level set may supply the look, and the level record its own picture,
    // size or colour.
    display::Handle box = createImgBox(group, label, locked ? std::optional<std::string>("") : std::nullopt,
                                       member(member(app.settings, "leveldisp"), "levelDef"), levelSet, level);
    if (locked) {
        // Half strength applies to the whole box, on top of any locked look drawn inside. A locked
        // level gets neither the levelId field nor a listener, so this box can't start it.
        box->alpha = 0.5;
    } else {
        // The id is kept on the box because the listener passes on just the event, and the same
        // code serves all levels.
        box->fields["levelId"] = levelId;
        App* a = &app;
        box->addTapListener([a](const TapEvent& e) { return a->game->loadLevelEv(e); });
    }
    return box;
}

}  // namespace qd
