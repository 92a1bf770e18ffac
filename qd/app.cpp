// The application object: its load (the wiring of the framework), scene
// navigation, the tap router, the back key and the store links.
#include "qd/app.h"

#include <algorithm>

#include "engine/codec/json.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/host/shutdown.h"
#include "engine/input/dispatch.h"
#include "engine/native/system.h"
#include "engine/platform/push.h"
#include "engine/storage/files.h"
#include "engine/time/timers.h"
#include "qd/app-account.h"
#include "qd/app-audio.h"
#include "qd/app-moregames.h"
#include "qd/app-promo.h"
#include "qd/app-rate.h"
#include "qd/app-shop.h"
#include "qd/app-sync.h"
#include "qd/app-utils.h"
#include "qd/app-viral.h"
#include "qd/appdata.h"
#include "qd/config.h"
#include "qd/debug.h"
#include "qd/debuglog.h"
#include "qd/game-ui.h"
#include "qd/game.h"
#include "qd/gameNet/activity.h"
#include "qd/gamecenter/gamecenter.h"
#include "qd/gamedata.h"
#include "qd/sceneNames.h"
#include "qd/ui/screens.h"
#include "qd/util/callbackManager.h"
#include "qd/util/values.h"

namespace qd {
namespace {

std::unique_ptr<App>& theApp() {
    static std::unique_ptr<App> instance;
    return instance;
}

engine::scene::SceneOptions toEngine(const SceneOptions& o) {
    engine::scene::SceneOptions e;
    e.effect = o.effect;
    e.time = o.time;
    e.params = o.params;
    e.isModal = o.isModal;
    return e;
}

// A member that is a non-empty record.
const Value* record(const Value& object, const char* key) {
    const Value* v = engine::codec::findMember(object, key);
    return v && v->is_object() ? v : nullptr;
}

std::string text(const Value* v) { return v ? engine::codec::asString(*v) : std::string(); }

}  // namespace

// ---- scene options --------------------------------------------------------------

SceneOptions SceneOptions::fromJson(const Value& v) {
    SceneOptions o;
    if (!v.is_object()) return o;
    o.effect = engine::codec::getString(v, "effect");
    o.time = engine::codec::getNumber(v, "time");
    if (auto p = v.find("params"); p != v.end()) o.params = *p;
    o.isModal = engine::codec::getBool(v, "isModal");
    return o;
}

Value SceneOptions::toJson() const {
    Value v = Value::object();
    if (!effect.empty()) v["effect"] = effect;
    if (time != 0) v["time"] = time;
    if (!params.is_null()) v["params"] = params;
    if (isModal) v["isModal"] = true;
    return v;
}

// ---- the object -----------------------------------------------------------------

App& app() {
    auto& a = theApp();
    if (!a) {
        // Modules reach the object through app() only after its load; the load
        // hands the object to the modules it makes.
        a = std::make_unique<App>();
        static bool hooked = false;
        if (!hooked) {
            hooked = true;
            engine::host::atShutdown([] { resetApp(); });
        }
    }
    return *a;
}

App* loadedApp() { return theApp().get(); }

void resetApp() { theApp().reset(); }

App::App() {
    // 1-2. Logging first, with the built-in flag table: the global print writes
    // through the "def" logger from here on; the loggers "general", "syslog"
    // and "dlev" exist.
    startLogging();
    // 3. Debug switches.
    debugsys = std::make_unique<DebugSys>(*this);
    // 4.
    userDataDirectory = engine::storage::folderPath(engine::storage::Folder::ApplicationSupport);
    firstInit = true;
    newInstall = false;
    // 5. Platform game services, given the object.
    gamecenter = std::make_unique<GameCenter>(*this);
    gamecenter->app = this;
    // 6.
    eventLoggingEnabled = true;
    // 7. The properties and table files are the object's own operations (qd/globalprops.cpp).
    // 8. The game-data store opens with its module.
    gameData = std::make_unique<GameData>(*this);
    // 9. The UI kit; it receives the object from init.
    ui = std::make_unique<GameUI>(*this);
    // 10. The level-progression model (its load reads the saved progress).
    game = std::make_unique<Game>(*this);
    game->setApp(*this);
    // 11-17.
    utils = std::make_unique<AppUtils>(*this);  // keeps the object as its `app` from construction
    audio = std::make_unique<AppAudio>(*this);
    audio->setApp(*this);
    moregames = std::make_unique<MoreGames>(*this);
    moregames->app = this;
    sync = std::make_unique<AppSync>(*this);
    sync->setApp(*this);
    shop = std::make_unique<AppShop>(*this);
    shop->setApp(*this);
    account = std::make_unique<AppAccount>(*this);
    account->setApp(*this);
    viral = std::make_unique<AppViral>(*this);
    viral->setApp(*this);
    // 18. Defaults.
    quendleApiURL = config::serverSetting("api.url");
    custui = CustUI{};
    style = Value{{"font",
                   {{"h1", {{"font", ""}, {"size", "12"}, {"color", {1, 1, 1}}}},
                    {"h2", {{"font", ""}, {"size", "10"}, {"color", {1, 1, 1}}}},
                    {"tx", {{"font", ""}, {"size", "8"}, {"color", {1, 1, 1}}}}}}};
    appSettings = Value::object();
    lastScene.clear();
    // 19. The back key.
    backKeyListener = engine::input::addKeyListener([this](const engine::input::KeyEvent& e) { return onBackKey(e); });
    // An alert asks about the scene it opened over: it goes with that scene,
    // so that no answer is given to a scene that is gone.
    sceneLeaveListener = engine::scene::addLeaveListener([this](engine::scene::Scene& left) {
        if (alertPopup && alertPopup->sceneView.lock() == left.viewHandle()) utils->closeAlertPop();
    });
    // 20. The memory report every 60 s and the unhandled-error listener
    // (qd::debugprint is a plain function of the logging module).
    memoryTimer = engine::time::every(
        60000, [this](const engine::time::TimerEvent&) { memoryReport(); }, 0, alive);
    errorListener = engine::addErrorListener(
        [this](const engine::ErrorEvent& e) { onUnhandledError(e.message, e.stackTrace); });
    // 21. Push notifications.
    pushListener = engine::push::addListener(
        [this](const engine::push::Notification& n) { notificationListener(engine::push::toJson(n)); });
    // 22. Launch callbacks. The coroutine helpers are qd::run and qd::corocallback (qd/coroutines.h).
    launchCallbacks = CallbackRegistry::init();

    // Modules the framework reaches later (the promo box from the configuration,
    // the rate prompt, the app-data store); made now so that every handle is set.
    promo = std::make_unique<AppPromo>(*this);
    rate = std::make_unique<AppRate>(*this);
    appData = std::make_unique<AppData>(*this);
    // The framework screens (qd/ui/*, qd.app-gohome); names already registered stay.
    qd::ui::registerFrameworkScenes();
}

App::~App() {
    engine::input::removeListener(backKeyListener);
    engine::scene::removeLeaveListener(sceneLeaveListener);
    engine::removeErrorListener(errorListener);
    engine::push::removeListener(pushListener);
    engine::time::cancelTimer(memoryTimer);
    for (auto id : {cfgUpdateTimer, syncCheckTimer, maintenanceTimer}) {
        if (id) engine::time::cancelTimer(id);
    }
    // Modules go in the reverse of their load order, the logger last, so a
    // module may still log while it closes.
    matchSys.reset();
    gameControl.reset();
    gameSystem.reset();
    friends.reset();
    acc.reset();
    userdata.reset();
    bank.reset();
    servercomms.reset();
    activity.reset();
    appData.reset();
    rate.reset();
    promo.reset();
    launchCallbacks.reset();
    viral.reset();
    account.reset();
    shop.reset();
    sync.reset();
    moregames.reset();
    audio.reset();
    utils.reset();
    game.reset();
    ui.reset();
    gameData.reset();
    gamecenter.reset();
    debugsys.reset();
    debuglog.reset();
}

// ---- links ------------------------------------------------------------------------

void App::setLinks(const std::string& id) {
    std::string debugData = custui.debugUserData ? custui.debugUserData() : "";
    std::string suffix = "?xtr=" + id + "-" + text(engine::codec::findMember(settings, "version")) + "-" +
                         getPlatformName() + debugData +
                         "&gameType=" + text(engine::codec::findMember(settings, "quendleId"));
    const std::string site = config::serverSetting("web.site");
    const std::string service = config::serverSetting("web.service");
    Value links = Value::object();
    links["tw"] = config::serverSetting("web.tw");
    links["fb"] = config::serverSetting("web.fb");
    links["quendle"] = site + suffix;
    links["moregames"] = service + "/quendle-moregames" + suffix + "&store=" + getAppStoreName() + "&quendleid=" + id;
    links["feedback"] = site + "/feedbackapp" + suffix;
    links["appmsg"] = site + "/appmsg" + suffix;
    links["app"] = site + "/" + id + suffix;
    links["account"] = service + "/account";
    links["account_pass"] = service + "/account?resetpass=true";
    appLinks = std::move(links);
}

// ---- navigation -------------------------------------------------------------------

bool App::goHome() {
    if (custui.goHome) {
        custui.goHome();
        return true;
    }
    // The transition `gohome` of the level model's table: fade over 90 ms.
    SceneOptions o;
    o.effect = "fade";
    o.time = 90;
    gotoScene(kHomeScene, o);
    return true;
}

void App::gotoScene(const std::string& name, const SceneOptions& options) {
    engine::scene::gotoScene(name, toEngine(options));
    lastScene = name;
    enterScene(name);
}

void App::showOverlay(const std::string& name, const SceneOptions& options) {
    engine::scene::showOverlay(name, toEngine(options));
    enterScene(name);
}

bool App::hideOverlay(std::optional<std::string> effect, std::optional<double> time) {
    const Value* effects = record(settings, "sceneEffects");
    const Value* defaults = effects ? record(*effects, "hideOverlayOptions") : nullptr;
    if (!effect && defaults && engine::codec::findMember(*defaults, "effect"))
        effect = text(engine::codec::findMember(*defaults, "effect"));
    if (!time && defaults && engine::codec::findMember(*defaults, "time"))
        time = engine::codec::getNumber(*defaults, "time");
    engine::scene::hideOverlay(effect.value_or(""), time.value_or(0));
    return true;
}

void App::enterScene(const std::string& name) {
    if (eventLoggingSceneEnabled) logEvent("scene", name, "-");
}

bool App::onTap(const engine::input::TapEvent& event) {
    if (!event.target) return true;
    const Value f = event.target->fields;  // a copy: navigation may remove the target
    if (auto* snd = engine::codec::findMember(f, "snd"); snd && snd->is_string())
        audio->playSound(snd->get<std::string>());
    if (auto* set = engine::codec::findMember(f, "sndset")) {
        if (auto entry = SoundEntry::fromJson(*set)) audio->playSound(entry);
    }
    if (auto* scene = engine::codec::findMember(f, "gotoScene"); scene && scene->is_string()) {
        const std::string name = scene->get<std::string>();
        if (name == kGotoHome) {
            goHome();
        } else {
            const Value* o = engine::codec::findMember(f, "gotoSceneOptions");
            gotoScene(name, o ? SceneOptions::fromJson(*o) : SceneOptions{});
        }
    }
    if (auto* overlay = engine::codec::findMember(f, "gotoOverlay"); overlay && overlay->is_string()) {
        const std::string name = overlay->get<std::string>();
        const Value* o = engine::codec::findMember(f, "gotoOverlayOptions");
        if (name == kGotoHide) {
            std::optional<std::string> effect;
            std::optional<double> time;
            if (o && o->is_object()) {
                if (auto* e = engine::codec::findMember(*o, "effect")) effect = text(e);
                if (auto* t = engine::codec::findMember(*o, "time")) time = engine::codec::asNumber(*t);
            }
            hideOverlay(effect, time);
            ui->closePanel(event);
        } else {
            SceneOptions options;
            if (o) {
                options = SceneOptions::fromJson(*o);
            } else if (const Value* effects = record(settings, "sceneEffects")) {
                if (const Value* show = engine::codec::findMember(*effects, "showOverlayOptions"))
                    options = SceneOptions::fromJson(*show);
            }
            showOverlay(name, options);
        }
    }
    if (auto* url = engine::codec::findMember(f, "gotoURL"); url && url->is_string())
        engine::native::openUrl(url->get<std::string>());
    if (auto* link = engine::codec::findMember(f, "gotoLink"); link && link->is_string() && appLinks) {
        if (auto* address = engine::codec::findMember(*appLinks, link->get<std::string>().c_str());
            address && address->is_string()) {
            engine::native::openUrl(address->get<std::string>());
        }
    }
    if (auto* share = engine::codec::findMember(f, "gotoShare"); share && share->is_string()) {
        const std::string name = share->get<std::string>();
        if (name == "share-fb") shareFB();
        logEvent("social", "share", name);
    }
    return true;
}

std::shared_ptr<engine::display::Group> App::showAlert(const std::string& title, const std::string& text,
                                                       const Value& buttons, const Value& options) {
    if (custui.showAlert) return custui.showAlert(title, text, buttons, options);
    return utils->showAlert(title, text, buttons, options);
}

bool App::onBackKey(const engine::input::KeyEvent& event) {
    if (event.keyName != "back" || event.phase != engine::input::KeyPhase::Up) return false;
    // An open alert waits for its answer: the key leaves it and its scene alone.
    if (alertPopup) return true;
    if (custui.backKey) return custui.backKey(event);
    return backKeyDefault();
}

bool App::backKeyDefault() {
    if (!engine::scene::overlayName().empty() || engine::scene::currentSceneName() != kHomeScene) {
        goHome();
        return true;
    }
    return false;
}

// ---- platform queries and the store -------------------------------------------------

std::string App::getPlatformName() const {
    std::string p = values::lowerAscii(engine::device::platformName());
    if (p == "iphone os") p = "ios";
    return p;
}

std::string App::getAppStoreName() const { return engine::device::targetStore(); }

std::string App::getOrientation() const {
    if (const Value* device = record(settings, "device")) {
        if (const Value* o = engine::codec::findMember(*device, "orientation"); o && o->is_string())
            return o->get<std::string>();
    }
    return "landscape";
}

bool App::gotoAppStore() {
    const Value* store = record(settings, "appStore");
    if (!store) return true;
    engine::native::StorePage page;
    page.appId = getAppStoreName() == "apple" ? text(engine::codec::findMember(*store, "iOSAppId"))
                                              : text(engine::codec::findMember(settings, "package"));
    page.url = getAppStoreLink();
    engine::native::showStorePage(page);
    return true;
}

std::string App::getAppStoreLink() const {
    std::string fallback = appLinks ? text(engine::codec::findMember(*appLinks, "app")) : std::string();
    const std::string store = getAppStoreName();
    if (store == "apple") {
        const Value* appStore = record(settings, "appStore");
        if (!appStore) return fallback;
        std::string web = config::serverSetting("web.appstore");
        if (web.empty()) web = "https://apps.apple.com";
        std::string appId = text(engine::codec::findMember(*appStore, "iOSAppId"));
        if (appId.rfind("id", 0) != 0) appId = "id" + appId;
        std::string link = web + "/us/app/" + text(engine::codec::findMember(settings, "quendleId")) + "/" + appId;
        if (std::string tracking = text(engine::codec::findMember(*appStore, "iOSTrackingId")); !tracking.empty())
            link += "?" + tracking;
        return link;
    }
    if (store == "google") {
        std::string web = config::serverSetting("web.playstore");
        if (web.empty()) web = "https://play.google.com";
        return web + "/store/apps/details?id=" + text(engine::codec::findMember(settings, "package"));
    }
    return fallback;
}

}  // namespace qd
