/*
 * Shows a promotion record as a card over the whole screen and carries out what a tap on it asks
 * for. goPromoOpen takes the waiting record from promoBox, once app_->activity is no longer open,
 * and tests its star and event conditions. showPromoPopup makes the remaining checks and notes the
 * id as shown, and draw builds the card. Taps end in goPromo, which removes the box and may open a
 * scene, a web address or a store page. The timer and the tap callbacks that use the module watch
 * life_ and do nothing once it has expired.
 */
#include "qd/app-promo.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "engine/display/stage.h"
#include "engine/native/system.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "engine/time/easing.h"
#include "engine/time/transitions.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/debuglog.h"
#include "qd/gameNet/activity.h"
#include "qd/util/values.h"

namespace qd {

namespace {

namespace display = engine::display;

constexpr double kBusyRetryMs = 3000;

// Addresses from the server are opened only when they are web addresses.
bool isWebAddress(const std::string& url) {
    const std::string lower = values::lowerAscii(url.substr(0, 8));
    return (lower.rfind("http://", 0) == 0 && url.size() > 7) || (lower.rfind("https://", 0) == 0 && url.size() > 8);
}

// The font the event card's texts use (the platform's default font).
const std::string kBoldFont;

}  // namespace

// Used by goPromo when the host app supplies no qdShowOverlay hook of its own. It makes an
// ordinary scene change, so `effect` and `time` have no influence here.
void qdShowOverlay(const std::string& scene, const std::string& effect, double time) {
    (void)effect;
    (void)time;
    if (scene.empty() || !engine::scene::isRegistered(scene)) {
        print("qdShowOverlay: no scene named", scene);
        return;
    }
    app().gotoScene(scene);
}

AppPromo::AppPromo(App& app) : app_(&app) {}

AppPromo::~AppPromo() {
    if (timer_) engine::time::cancelTimer(timer_);
    // The box hangs on the stage and not on this object, so it would stay on screen if it were not
    // removed here.
    if (auto box = promobox_.lock()) box->removeSelf();
}

void AppPromo::setApp(App& app) { app_ = &app; }

void AppPromo::goPromoOpenDelay(double delayMs) {
    // One wait at a time: a second call replaces the first delay instead of adding another
    // opening.
    if (timer_) engine::time::cancelTimer(timer_);
    std::weak_ptr<int> alive = life_;
    timer_ = engine::time::after(
        delayMs,
        [this, alive] {
            if (alive.expired()) return;
            // Cleared before goPromoOpen, which may start a new wait and store its timer here;
            // clearing it afterwards would lose that timer, and the destructor could no longer
            // cancel it.
            timer_ = 0;
            goPromoOpen();
        },
        life_);
}

void AppPromo::goPromoOpen() {
    if (app_->activity && app_->activity->isOpen()) {
        // The record stays in promoBox meanwhile, so the next try finds it again.
        goPromoOpenDelay(kBusyRetryMs);
        return;
    }
    // Taking the record out means it is tried once: if a condition below fails, it is dropped and
    // not kept for later.
    Value record = std::exchange(promoBox, Value());
    if (!record.is_object()) return;
    const CustUI& hooks = app_->custui;
    if (const Value* stars = values::find(record, "stars")) {
        // Without the host game's star count the condition cannot be met.
        if (!hooks.getStarCounts) return;
        auto need = values::toNumber(*stars);
        // A count equal to the need is enough: with 10 needed, 9 stops here and 10 goes on. A
        // value that is not a number sets no condition.
        if (need && hooks.getStarCounts() < *need) return;
    }
    if (const Value* eventId = values::find(record, "eventid")) {
        if (!hooks.getEvent || !hooks.canPlayEvent) return;
        const Value event = hooks.getEvent(*eventId);
        if (event.is_null() || !hooks.canPlayEvent(event)) return;
    }
    showPromoPopup(std::move(record));
}

void AppPromo::showPromoPopup(Value record) {
    if (!record.is_object()) return;
    // One popup at a time. This comes before the id is noted, so a record turned away here does
    // not count as shown.
    if (promobox_.alive()) return;
    const CustUI& hooks = app_->custui;
    if (const Value* check = values::find(record, "promoCheck");
        check && check->is_string() && !check->get<std::string>().empty()) {
        // Unlike the star condition, a check without a host hook to answer it lets the record
        // pass.
        if (hooks.promoPopupCheck && !hooks.promoPopupCheck(check->get<std::string>())) return;
    }
    const double runct = app_->runct;
    if (const Value* id = values::find(record, "id")) {
        const std::string idText = values::toText(*id);
        // A stored "apprun" has to be greater than runct: with runct 5, a value of 6 goes on and 5
        // stops. An absent or non-numeric value does not hold the record back.
        if (auto appRun = values::toNumber(app_->getProp("apprun")); appRun && !(*appRun > runct)) return;
        const Value* force = values::find(record, "force");
        if (force && *force == true) {
            // A forced record is compared with forceid_, which lives in this object, and not with
            // the stored property; it can therefore appear again after a restart. Just the last
            // forced id is remembered, so the order A, B, A shows A twice.
            if (!forceid_.is_null() && values::toText(forceid_) == idText) return;
            forceid_ = *id;
        } else {
            const Value shown = app_->getProp("promo");
            if (!shown.is_null() && values::toText(shown) == idText) return;
        }
        // Counted as shown before the checks below.
        app_->setProp("promo", *id);
    }
    if (const Value* mod = values::find(record, "appRunMod")) {
        auto n = values::toNumber(*mod);
        // With 3, the record passes when runct is 3, 6 or 9 and stops at 4. A value that is not a
        // number stops it too.
        if (!n || values::floorMod(runct, *n) != 0) return;
    }
    if (const Value* eventId = values::find(record, "eventid")) {
        if (!hooks.getEvent) return;
        const Value event = hooks.getEvent(*eventId);
        if (!values::find(event, "id")) return;
        // Stored in the record so that draw can read the event's name from it.
        record["event"] = event;
    }
    draw(record);
}

void AppPromo::draw(const Value& input) {
    Value record = input;
    const bool eventCard = values::find(record, "eventid") != nullptr;
    if (!values::find(record, "w")) record["w"] = 280;
    if (!values::find(record, "h")) record["h"] = 350;
    if (!values::find(record, "bkcolor")) record["bkcolor"] = "000000";
    if (!values::find(record, "bkalpha")) record["bkalpha"] = 0.8;
    if (!values::find(record, "color")) record["color"] = "000000";
    if (eventCard) {
        // For the event id "e7" this gives "events/e7/", and with the default image the picture is
        // fetched from "quendle/events/e7/promobox.jpg".
        if (!values::find(record, "loc")) record["loc"] = "events/" + values::textOr(record, "eventid") + "/";
        if (!values::find(record, "img")) record["img"] = "promobox.jpg";
    }
    const double w = values::toNumberOr(record["w"], 280);
    const double h = values::toNumberOr(record["h"], 350);
    const auto& area = display::contentArea();
    std::weak_ptr<int> alive = life_;
    // The card's tap listener runs long after draw has returned, so it shares ownership of this
    // copy, defaults included.
    auto shared = std::make_shared<const Value>(record);

    // Backdrop layer: takes the taps that no card element takes and every touch.
    auto box = display::make<display::Container>(&display::stage().top(), area.visibleWidth, area.visibleHeight);
    box->name = "promobox";
    box->x = area.centerX();
    box->y = area.centerY();
    box->addTapListener([this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) goPromo(nullptr);
        return true;
    });
    box->addTouchListener([](const engine::input::TouchEvent&) { return true; });
    auto backdrop = box->addRect(0, 0, area.visibleWidth, area.visibleHeight);
    backdrop->setFillColor(AppUtils::getClr(record["bkcolor"]));
    backdrop->alpha = 0;
    engine::time::TransitionSpec fadeIn;
    fadeIn.values = {{engine::time::Property::Alpha, values::toNumberOr(record["bkalpha"], 0.8)}};
    fadeIn.time = 200;
    engine::time::transitionTo(backdrop, std::move(fadeIn));

    auto group = box->addGroup();
    // Starts at half size and transparent. The outBack easing swells slightly past full size
    // before it settles.
    group->xScale = group->yScale = 0.5;
    group->alpha = 0;
    engine::time::TransitionSpec grow;
    grow.values = {{engine::time::Property::XScale, 1},
                   {engine::time::Property::YScale, 1},
                   {engine::time::Property::Alpha, 1}};
    grow.time = 400;
    grow.easing = engine::time::easing::outBack;
    engine::time::transitionTo(group, std::move(grow));

    auto card = group->addRoundedRect(0, 0, w, h, 4);
    card->name = "promocard";
    card->setFillColor(AppUtils::getClr(record["color"]));
    card->fields["promoBox"] = record;
    card->addTapListener([this, alive, shared](const engine::input::TapEvent&) {
        if (!alive.expired()) goPromo(shared.get());
        return true;
    });

    std::optional<std::string> imageBase;
    // The first setting that is not empty wins; with neither, imageBase stays unset.
    if (std::string base = values::textOr(app_->settings, "remoteImageBasePath"); !base.empty()) {
        imageBase = base;
    } else if (std::string path = values::textOr(app_->settings, "remoteImagePath"); !path.empty()) {
        imageBase = path;
    }
    auto insertRemote = [&](const display::Handle& target, const std::string& path) {
        // The path comes from the server: keep it inside the caches folder.
        if (!app_->utils || !engine::storage::isSafeName(path)) return;
        app_->utils->insertPhoto(PhotoRect::of(target), imageBase, path);
    };

    if (eventCard) {
        const Value event = record.value("event", Value());
        // Transparent itself: it marks the place and size for the remote image.
        auto logo = group->addRoundedRect(0, 0, 80, 80, 4);
        logo->alpha = 0;
        insertRemote(logo, "quendle/events/" + values::textOr(record, "eventid") + "/logo.png");
        // Positions count from the card's centre. With h 350 the bar's centre is at 140, so it
        // spans 117.5 to 162.5 and ends 12.5 above the card's bottom edge.
        auto bar = group->addRoundedRect(0, h / 2 - 35, w - 20, 45, 3);
        bar->setFillColor(0, 0.5, 1);
        display::TextOptions playText;
        playText.text = "PLAY NOW";
        playText.y = h / 2 - 35;
        playText.font = kBoldFont;
        playText.fontSize = 12;
        playText.align = display::TextAlign::Center;
        group->addText(playText)->setFillColor(1, 1, 1);
        // Copied from playText to take over its font and alignment; text, height on the card and
        // size are then replaced.
        display::TextOptions nameText = playText;
        nameText.text = values::textOr(event, "name");
        nameText.y = -h / 2 + 20;
        nameText.fontSize = 14;
        group->addText(nameText)->setFillColor(1, 1, 1);
    }

    auto picture = group->addRoundedRect(0, 0, w, h, 4);
    picture->name = "promopicture";
    picture->alpha = 0;
    if (std::string img = values::textOr(record, "img"); !img.empty()) {
        insertRemote(picture, "quendle/" + values::textOr(record, "loc") + img);
    }

    // On a 280 by 350 card the centre is at (123, -158), which leaves 3.5 to the top and right
    // edges.
    auto close = group->addRoundedRect(w / 2 - 17, -h / 2 + 17, 27, 27, 4);
    close->name = "promoclose";
    close->setFillColor(1, 1, 1);
    close->addTapListener([this, alive](const engine::input::TapEvent&) {
        if (!alive.expired()) goPromo(nullptr);
        return true;
    });
    auto icon = group->addImage("qd/img/button-cancel.png", 26, 26);
    icon->x = close->x;
    icon->y = close->y;
    icon->setFillColor(0, 0, 0);
    icon->alpha = 0.5;

    // From here on showPromoPopup refuses a second box, and goPromo and the destructor can find
    // this one.
    promobox_ = box;
}

bool AppPromo::goPromo(const Value* record) {
    if (auto box = promobox_.lock()) box->removeSelf();
    promobox_.reset();
    // The backdrop and the close button pass null: the box is gone by now and nothing else
    // happens.
    if (!record || !record->is_object()) return true;
    if (const Value* id = values::find(*record, "id")) app_->logEvent("game", "promotap", *id);
    // The first target found wins, in the order scene, link, appStore; a record with both a scene
    // and a link opens the scene.
    if (std::string scene = values::textOr(*record, "scene"); !scene.empty()) {
        if (app_->custui.qdShowOverlay) {
            app_->custui.qdShowOverlay(scene, "fade", 200);
        } else {
            qdShowOverlay(scene, "fade", 200);
        }
    } else if (std::string link = values::textOr(*record, "link"); !link.empty()) {
        if (isWebAddress(link)) {
            engine::native::openUrl(link);
        } else {
            print("promo: not a web address, not opened");
        }
    } else if (const Value* store = values::find(*record, "appStore"); store && store->is_object()) {
        engine::native::StorePage page;
        for (const char* key : {"appId", "iOSAppId", "androidAppPackageName"}) {
            // The first of the three keys with a text supplies the id; later ones are not read
            // into it.
            if (page.appId.empty()) page.appId = values::textOr(*store, key);
        }
        // An unsuitable url is left out, but the store page is still requested with the id.
        if (std::string url = values::textOr(*store, "url"); isWebAddress(url)) page.url = url;
        engine::native::showStorePage(page);
    }
    return true;
}

}  // namespace qd
