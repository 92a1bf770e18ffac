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

const Value kWhite = "ffffff";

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
    return name.empty() ? std::string("Quendle.com") : name;
}

// A sound or music switch of the settings panel: 34 x 34, the two icons inside.
class SoundSwitch : public display::Container {
public:
    SoundSwitch() : Container(34, 34) {}
    std::string type;  // "snd" or "music"
    std::shared_ptr<display::Image> imgOn, imgOff;
};

}  // namespace

// ---- settings panel ---------------------------------------------------------------

void GameUI::settingsCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    const Value& st = app.settings;
    const Value& os = member(st, "overlaySettings");  // missing: built like an empty record
    const PanelStyle p1 = PanelStyle::fromJson(member(member(app.style, "panel"), "p1"));
    const ButtonStyle b1 = ButtonStyle::fromJson(member(member(app.style, "button"), "b1"));
    const FontStyle& label = p1.txLabel;

    // 1. The panel.
    PanelOptions po;
    po.height = 420;
    po.type = "settings";
    PanelBody body = newPanel(view, "Settings", p1, po);
    if (!body.container) return;
    display::Container& box = *body.container;
    const double top = body.top, bottom = box.height() / 2;

    // 2. Geometry.
    const display::ContentArea& area = display::contentArea();
    const bool landscape = app.getOrientation() == "landscape";
    const double inset = std::fabs(std::fabs(area.screenOriginY) - std::fabs(area.safeY));
    const double row = top + 20 + inset;
    const double iconX = landscape ? -120 : 0;
    const double colX = landscape ? 100 : 0;
    const double width = box.width() - 20;

    // 3. Switches.
    if (os.is_object()) {
        const bool snd = values::isTrue(os, "sndVol"), music = values::isTrue(os, "musicVol");
        const Value tint = member(os, "iconColor").is_null() ? kWhite : member(os, "iconColor");
        const double shown = codec::getNumber(os, "iconAlpha", 1);
        auto addSwitch = [&](const std::string& type, double x, const char* prop, const std::string& on,
                             const std::string& off) {
            auto sw = std::make_shared<SoundSwitch>();
            box.insert(sw);
            sw->type = type;
            sw->fields["type"] = type;
            sw->x = x;
            sw->y = row;
            sw->imgOn = sw->addImage(on, 34, 34);
            sw->imgOff = sw->addImage(off, 34, 34);
            sw->imgOn->setFillColor(AppUtils::getClr(tint));
            sw->imgOff->setFillColor(AppUtils::getClr(tint));
            const bool isOn = storedVolume(app, prop) != 0;
            sw->imgOn->alpha = isOn ? shown : 0;
            sw->imgOff->alpha = isOn ? 0 : shown;
            sw->addTapListener([this](const TapEvent& e) { return settingsTogSound(e); });
        };
        if (snd) {
            addSwitch("snd", music ? iconX - 30 : iconX, "sndVol", "qd/img/ui/settings-sound-on.png",
                      "qd/img/ui/settings-sound-off.png");
        }
        if (music) {
            addSwitch("music", iconX + 30, "sndVolMusic", "qd/img/ui/settings-music-on.png",
                      "qd/img/ui/settings-music-off.png");
        }
    }

    // 4. Links.
    const Value& links = member(os, "links");
    auto addLink = [&](const char* key, double y, const std::string& title) {
        const Value& link = member(links, key);
        if (!link.is_object()) return;
        auto t = centredText(box, codec::getString(link, "label"), label.font, 8, label.color, iconX, y);
        const std::string url = codec::getString(link, "link");
        App* a = &app;
        t->addTapListener([a, title, url](const TapEvent&) {
            a->showOverlay(kOverlayWebview, overlayOptions(400, {{"title", title}, {"url", url}}));
            return true;
        });
    };
    addLink("privacy", bottom - 19, "Quendle Privacy");
    addLink("terms", bottom - 6, "Quendle Terms Of Service");

    // 5. Version line.
    auto version = centredText(box, codec::getString(st, "quendleName") + " " + codec::getString(st, "version"),
                               label.font, label.size, label.color, colX, landscape ? row : row + 40);

    // 6. Credits label.
    if (app.custui.showCredits) {
        auto credits = centredText(box, values::textOr(os, "credits"), label.font, label.size, label.color, colX,
                                   bottom - 15);
        App* a = &app;
        credits->addTapListener([a](const TapEvent& e) {
            auto fn = a->custui.showCredits;
            return fn ? fn(e) : true;
        });
    }

    // 7. The button column.
    const double step = b1.height.value_or(0) + b1.spacing.value_or(2);
    double y = version->y + version->height() + 25;
    display::Handle last;
    double lastY = y;
    bool drawn = false;
    auto addButton = [&](const std::string& text, double at, display::TapListener tap) {
        ButtonOptions o;
        o.w = width;
        o.x = colX;
        o.y = at;
        if (tap) o.onTap = std::move(tap);
        Button b = newButton(box, text, b1, o);
        last = b.object;
        lastY = at;
        drawn = true;
        return b.object;
    };
    auto addOverlayButton = [&](const std::string& text, const std::string& overlay) {
        auto o = addButton(text, drawn ? lastY + step : y, {});
        if (o) o->fields["gotoOverlay"] = overlay;
        return o;
    };

    auto about = addOverlayButton("About Quendle", kOverlayQuendle);
    if (about && values::isTrue(os, "hideAbout")) about->alpha = 0;  // keeps its place, takes no taps
    if (std::string help = values::textOr(os, "helpButtonText"); !help.empty()) {
        App* a = &app;
        const std::string overlay = values::textOr(os, "helpButtonOverlay");
        auto b = addButton(help, lastY + step, [a](const TapEvent& e) {
            if (auto fn = a->custui.helpButtonFunc) return fn(e);
            return a->onTap(e);
        });
        if (b && !overlay.empty()) b->fields["gotoOverlay"] = overlay;
    }
    if (std::string rate = values::textOr(os, "rateButtonText"); !rate.empty()) {
        App* a = &app;
        addButton(rate, lastY + step, [a](const TapEvent&) { return a->gotoRateApp(); });
    }
    if (std::string store = values::textOr(os, "storeBtnText"); !store.empty()) {
        addOverlayButton(store, kOverlayStore);
    }
    if (!values::textOr(member(st, "text"), "credits").empty()) addOverlayButton("Credits", kOverlayCredits);

    // The shop's catalogue (loaded on the first call only).
    if (app.shop) app.shop->init();
    if (const Value& shop = member(app.settings, "optionShop"); !shop.is_null()) {
        const Value& ui = member(shop, "shopUI");
        App* a = &app;
        if (std::string units = values::textOr(ui, "titleUnits"); !units.empty()) {
            addButton(units, lastY + step,
                      [a](const TapEvent&) { return a->shop->openUnitShop(std::function<void()>()); });
        }
        if (std::string options = values::textOr(ui, "titleOptions"); !options.empty()) {
            addButton(options, lastY + step, [a](const TapEvent&) { return a->shop->openOptionShop(); });
        }
    }

    // 8. Account code: its lower edge 20 above the bottom.
    if (!member(os, "accountCode").is_null()) {
        std::string code = codec::asString(app.getProp("quendle.referralId"));
        if (code.empty()) code = codec::asString(app.getProp("quendle.name"));
        if (code.empty()) code = "- - -";
        auto t = centredText(box, code, label.font, label.size, label.color, last ? last->x : colX, 0);
        if (label.alpha) t->alpha = *label.alpha;
        t->y = bottom - 20 - t->height() / 2;
    }

    // 9. The app's own controls.
    if (auto extra = app.custui.settingsExtraButtons) {
        SettingsPlacement place{last, width, colX, lastY, step};
        if (display::Handle b = extra(box, place)) {
            last = b;
            lastY = b->y;
        }
    }

    // 10. Debug settings.
    const Value& debug = member(st, "debug");
    if (values::isTrue(debug, "on") && values::isTrue(debug, "remote")) {
        addOverlayButton("Debug Settings", kOverlayDebugSettings);
    }
}

bool GameUI::settingsTogSound(const TapEvent& event) {
    auto* sw = dynamic_cast<SoundSwitch*>(event.target);
    if (!sw) return true;
    App& app = *app_;
    double snd = storedVolume(app, "sndVol");
    double music = storedVolume(app, "sndVolMusic");
    const double shown = codec::getNumber(member(app.settings, "overlaySettings"), "iconAlpha", 1);
    double& vol = sw->type == "music" ? music : snd;
    const bool turnOff = vol != 0;
    sw->imgOn->alpha = turnOff ? 0 : shown;
    sw->imgOff->alpha = turnOff ? shown : 0;
    vol = turnOff ? 0 : 1;
    if (app.audio) app.audio->setSoundVolume(snd, music, true);
    return true;
}

// ---- required update and the "Updating" screen ---------------------------------------

void GameUI::showRequiredUpdate() {
    App& app = *app_;
    const display::ContentArea& area = display::contentArea();
    const double cx = area.centerX(), cy = area.centerY();
    auto layer = display::stage().top().addGroup();
    layer->name = "requiredUpdate";
    auto bk = layer->addRect(cx, cy, area.visibleWidth, area.visibleHeight);
    bk->setFillColor(0, 0, 0);
    App* a = &app;
    bk->addTapListener([a](const TapEvent&) { return a->gotoAppStore(); });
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
    const double width = box.width() - 20;
    const double step = b1.height.value_or(0) + b1.spacing.value_or(2);
    const bool landscape = app.getOrientation() == "landscape";
    const double btnX = landscape ? -60 : 0, logoX = landscape ? 140 : 0;
    const std::string site = makerSiteName(), home = config::serverSetting("web.site");

    // The logo, its upper edge at the body's top.
    std::shared_ptr<display::Image> logo;
    double logoH = 0;
    if (!display::resolveImagePath("img/qdlogo.png").empty()) {
        logo = box.addImage("img/qdlogo.png", 70, 70);
        logoH = 70;
    } else {
        logo = box.addImage("qd/img/ui/qdlogo-white.png", 87, 49);
        logo->xScale = logo->yScale = 0.4;
        logoH = 49 * 0.4;
        if (const Value& c = member(member(app.settings, "colors"), "logo"); !c.is_null())
            logo->setFillColor(AppUtils::getClr(c));
    }
    logo->x = logoX;
    logo->y = body.top + logoH / 2;
    logo->addTapListener([a, site, home](const TapEvent&) {
        a->showOverlay(kOverlayWebview, overlayOptions(400, {{"title", site}, {"url", home}}));
        return true;
    });

    auto webButton = [a](const std::string& title, std::function<std::string()> url) {
        return [a, title, url](const TapEvent&) {
            a->showOverlay(kOverlayWebview, overlayOptions(125, {{"title", title}, {"url", url()}}));
            return true;
        };
    };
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
                       a->setLinks(codec::getString(a->settings, "quendleId"));
                       return a->appLinks ? codec::getString(*a->appLinks, "feedback") : "";
                   }),
         Value::object()},
        {"More Games by Quendle", {}, {{"gotoOverlay", kOverlayMoreGames}}},
        {"Share with Your Friends", [a](const TapEvent& e) { return a->viral->openSharing(&e); }, Value::object()},
        {"Like Quendle on FaceBook", {}, {{"gotoLink", "fb"}}},
    };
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
            b.object->fields.update(r.fields);
            last = b.object;
        }
        y += step;
    }

    // The Facebook icon, held by its lower right corner.
    auto fb = box.addImage("qd/img/fb_128x128.png", 35, 35);
    fb->anchorX = fb->anchorY = 1;
    if (landscape) {
        fb->x = logoX;
        fb->y = body.top + 50;
    } else {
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
    const double h = box.height() / 2 - body.top - 10;
    auto web = engine::native::createWebView(&box, 0, body.top + h / 2, box.width(), h);
    web->request(app.getTrackingUrl(codec::getString(event.params, "url")));
}

void GameUI::moreGamesCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    app.logEvent("quendle", "moregames", "visit");
    PanelOptions po;
    po.full = true;
    po.type = "moregames";
    PanelBody body = newPanel(view, "More Quendle Games",
                              PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    if (!body.container) return;
    display::Container& box = *body.container;
    auto white = box.addRect(0, 0, box.width(), box.height());
    white->setFillColor(1, 1, 1);
    const double h = box.height() / 2 - body.top - 10;
    auto web = engine::native::createWebView(&box, 0, body.top + h / 2, box.width() - 15, h);
    if (!app.appLinks) app.setLinks(codec::getString(app.settings, "quendleId"));
    App* a = &app;
    web->setUrlListener([a](const engine::native::UrlRequestEvent& e) {
        if (e.kind != engine::native::UrlEventKind::Request) return false;
        const std::string url = codec::urlUnescape(e.url);
        const auto pos = url.find("?d=");
        if (pos == std::string::npos) return false;
        auto record = codec::parseJson(url.substr(pos + 3));
        if (!record || !record->is_object()) return true;  // not JSON: ignored
        const std::string package = codec::getString(*record, "androidAppPackageName");
        if (!package.empty()) a->logEvent("quendle", "moregames", "click-" + package);
        engine::native::StorePage page;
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
    centredText(*body.container, values::textOr(member(app.settings, "text"), "credits"), tx.font, tx.size, kWhite, 0,
                0, 128);
}

void GameUI::helpCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    PanelOptions po;
    po.type = "help";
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
    if (body.container) {
        struct Icon {
            double x;
            const char* image;
            const char* label;
            const char* share;
        };
        const Icon icons[] = {{-70, "qd/img/fback_128x128.png", "Text", "share-sms"},
                              {0, "qd/img/fb_128x128.png", "Facebook", "share-fb"},
                              {70, "qd/img/emc_128x128.png", "Email", "share-email"}};
        App* a = &app;
        for (const Icon& i : icons) {
            auto img = body.container->addImage(i.image, 50, 50);
            img->x = i.x;
            img->y = 0;
            img->fields["gotoShare"] = i.share;
            img->addTapListener([a](const TapEvent& e) { return a->onTap(e); });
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
    centredText(*body.container, values::textOr(member(app.settings, "text"), "gameOver"), tx.font, tx.size, tx.color,
                0, 0, 250);
}

// ---- level panels -------------------------------------------------------------------------

namespace {

// A level button on the screen's horizontal centre line, dx from its centre.
display::Handle levelButton(GameUI& ui, App& app, display::Group& view, const char* image, double dx,
                            display::TapListener tap) {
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
        if (e.target) e.target->fields["gotoScene"] = kSceneLevelset;
        return a->onTap(e);
    };
}

}  // namespace

void GameUI::pauseCreate(display::Group& view, const SceneEvent& event) {
    if (event.phase == Phase::Did) return;
    App& app = *app_;
    App* a = &app;
    PanelOptions po;
    po.type = "pause";
    po.height = 250;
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
    po.close = false;
    newPanel(view, "Level Complete", PanelStyle::fromJson(member(member(app.style, "panel"), "p1")), po);
    levelButton(*this, app, view, "qd/img/ui/level-menu.png", -75, toLevelSet(app));
    levelButton(*this, app, view, "qd/img/ui/level-replay.png", 0,
                [a](const TapEvent&) { return a->game->replayLevel(); });
    levelButton(*this, app, view, "qd/img/ui/level-next.png", 75,
                [a](const TapEvent&) { return a->game->gotoNextLevel(); });
}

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
    if (auto fn = app_->custui.levelCreate) fn(view, event);
}

void GameUI::levelShow(display::Group& view, const SceneEvent& event, const Value& options) {
    if (!options.is_null()) return;
    if (auto fn = app_->custui.levelShow) fn(view, event);
}

display::Handle GameUI::createLevelBox(display::Group& group, int levelId, int highest, const Value& levelSet,
                                       const Value& level, const Value& savedData) {
    App& app = *app_;
    const bool locked = highest < levelId;
    if (auto fn = app.custui.createLevelBox) return fn(group, levelId, locked, levelSet, level, savedData);
    std::string label = values::textOr(level, "title");
    if (label.empty()) label = std::to_string(levelId);
    display::Handle box = createImgBox(group, label, locked ? std::optional<std::string>("") : std::nullopt,
                                       member(member(app.settings, "leveldisp"), "levelDef"), levelSet, level);
    if (locked) {
        box->alpha = 0.5;
    } else {
        box->fields["levelId"] = levelId;
        App* a = &app;
        box->addTapListener([a](const TapEvent& e) { return a->game->loadLevelEv(e); });
    }
    return box;
}

}  // namespace qd
