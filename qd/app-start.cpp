// Starting the framework: init, the run counter and start-up event, the
// server configuration download and what its answer switches, the
// maintenance clean-up and the settings-driven start.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/codec/json.h"
#include "engine/codec/random.h"
#include "engine/codec/url.h"
#include "engine/core/errors.h"
#include "engine/device/device.h"
#include "engine/display/stage.h"
#include "engine/native/alert.h"
#include "engine/native/system.h"
#include "engine/platform/analytics.h"
#include "engine/platform/cloud_store.h"
#include "engine/storage/files.h"
#include "engine/time/clock.h"
#include "engine/time/timers.h"
#include "qd/account/account.h"
#include "qd/ads/adproc.h"
#include "qd/app-promo.h"
#include "qd/app-shop.h"
#include "qd/app-sync.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/debug.h"
#include "qd/debuglog.h"
#include "qd/game-ui.h"
#include "qd/gameNet/activity.h"
#include "qd/gameNet/gameSystem.h"
#include "qd/sceneNames.h"
#include "qd/servercomms.h"
#include "qd/util/values.h"

namespace qd {
namespace {

namespace codec = engine::codec;

constexpr double kMinConfigIntervalMs = 60000;  // the shortest re-download interval of the configuration

// The UI kit's required-update screen, called once the UI kit offers it
// (its default overlay bodies come separately); the alert leads to the store either way.
template <class U>
void showRequiredUpdateScreen(U& ui) {
    if constexpr (requires { ui.showRequiredUpdate(); }) ui.showRequiredUpdate();
}

}  // namespace

// ---- init ---------------------------------------------------------------------------

void App::init(const Value& settingsRecord) {
    // 1.
    settings = settingsRecord.is_object() ? settingsRecord : Value::object();
    qdapiname = codec::getString(settings, "quendleId");
    run.timeStart = static_cast<std::int64_t>(std::floor(engine::time::wallSeconds()));
    // 2. The UI kit gets the finished object now.
    ui->setApp(*this);
    // 3.
    gameTimeSystem = static_cast<double>(*run.timeStart) * 1000;
    gameTimeLocal = engine::time::now();
    initDone = true;
    // 4. An address the host set before init stays.
    if (quendleApiURL.empty()) quendleApiURL = config::serverSetting("api.url");
    if (const Value* debug = codec::findMember(settings, "debug"); debug && codec::getBool(*debug, "on")) {
        if (std::string url = codec::getString(*debug, "apiURL"); !url.empty()) quendleApiURL = url;
    }
    // 5.
    setLinks(qdapiname);
    // 6.
    initApp();
}

void App::initApp() { goInitApp(); }

void App::goInitApp() {
    goInitAppLogData();
    std::string url = getTrackingUrl(quendleApiURL + qdapiname + "/v1/appconfig");
    if (custui.getConfigInitData) url += custui.getConfigInitData();
    if (firstInit) url += "&runct=" + std::to_string(runct);
    if (Value push = getProp("pushID"); push.is_string() && !push.get<std::string>().empty()) {
        url += "&pushid=" + engine::codec::urlEscape(push.get<std::string>());
    }
    std::weak_ptr<const int> token = alive;
    engine::net::get(url, [this, token](const engine::net::HttpReply& reply) {
        if (!token.expired()) onConfigReply(&reply);
    });
    maintenanceTimer = engine::time::after(
        15000, [this] { maintenanceFunc(); }, alive);
}

void App::goInitAppLogData() {
    if (!firstInit) return;
    // 1. The start-up data text.
    std::string data;
    if (std::string v = codec::getString(settings, "version"); !v.empty()) data += ";ver:" + v;
    if (std::string s = getAppStoreName(); !s.empty()) data += ";store:" + s;
    if (const std::string& m = engine::device::model(); !m.empty()) data += ";model:" + m;
    if (std::string p = getPlatformName(); !p.empty()) data += ";plat:" + p;
    if (std::optional<double> sv = sync->getSyncVer()) data += ";syncver:" + codec::formatNumber(*sv);
    if (getAppStoreName() == "apple") {
        if (auto id = engine::cloud::get("tolvanix.quendleid")) data += ";tolvanid:" + *id;
    }
    // 2-3. The run counter.
    Value stored = getProp("appRun");
    int count = 1;
    if (stored.is_null()) {
        logEvent("app", "init", 1, data);
        newInstall = true;
    } else {
        // A stored count that is no number, or none an int can hold, counts as 0.
        count = values::toInteger<int>(stored, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() - 1)
                    .value_or(0) +
                1;
        logEvent("app", "load", count, data);
    }
    setProp("appRun", count);
    runct = count;
    // 4.
    if (count == 1) shop->initNewInstall();
}

// ---- settings ---------------------------------------------------------------------------

Value App::getSetting(const std::string& key) const {
    if (key.empty()) return Value();
    if (const Value* v = codec::findMember(appSettings, key.c_str()); v && !v->is_null()) return *v;
    if (const Value* v = codec::findMember(settings, key.c_str())) return *v;
    return Value();
}

void App::notifySettingChange(std::function<void()> fn) {
    if (fn) settingChangeCallbacks.push_back(std::move(fn));
}

// ---- the configuration answer --------------------------------------------------------------

void App::onConfigReply(const engine::net::HttpReply* event) {
    // 1. No answer, a transport error, an HTTP error or an empty body.
    if (!event || event->isError || event->status < 200 || event->status >= 300 || event->response.empty()) {
        qd::print("ERROR - CONFIG/Unable to download");
        if (custui.procConfig) custui.procConfig(event);
        return;
    }
    // 2. The body is never logged whole: it may carry the API credentials.
    auto decoded = codec::parseJson(event->response);
    if (!decoded || !decoded->is_object()) {
        qd::print("BAD");
        if (custui.procConfig) custui.procConfig(event);
        return;
    }
    qd::print("event.response " + codec::dumpJson(config::redactSecrets(*decoded)));
    // 3-4.
    appSettings = std::move(*decoded);
    const auto callbacks = settingChangeCallbacks;  // a callback that registers another runs it next time
    for (const auto& cb : callbacks) cb();
    const Value cfg = appSettings;  // a callback or hook may replace appSettings meanwhile

    // 5. Update alerts.
    const std::string product = codec::getString(settings, "quendleName");
    const std::optional<double> latest = values::number(cfg, "currentVer");
    const std::optional<double> mine = values::number(settings, "version");
    const Value* newUpdate = codec::findMember(cfg, "newUpdate");
    if (mine && newUpdate && newUpdate->is_string() && *mine < latest.value_or(0)) {
        const std::string kind = newUpdate->get<std::string>();
        std::weak_ptr<const int> token = alive;
        auto listener = [this, token](const engine::native::AlertResult& r) {
            if (token.expired() || r.cancelled) return;
            if (updateRequired || r.index == 1) gotoAppStore();
        };
        if (kind == "required") {
            updateRequired = true;
            engine::native::showAlert(product,
                                      "A newer verson of " + product +
                                          " is available.  This is a required update.  Please click the update button.",
                                      {"UPDATE"}, listener);
            showRequiredUpdateScreen(*ui);
        } else if (kind == "true") {
            engine::native::showAlert(product,
                                      "A newer verson of " + product +
                                          " is available.  Click the update button below to get the latest " + product +
                                          ".",
                                      {"UPDATE", "Cancel"}, listener);
        }
    }
    // 6. Every answer decides anew.
    const Value* eventLog = codec::findMember(cfg, "eventLog");
    eventLoggingEnabled = !(eventLog && eventLog->is_string() && eventLog->get<std::string>() == "false");
    // 7. The one-time message.
    if (const Value* msg = codec::findMember(cfg, "msg"); msg && msg->is_object()) {
        if (const Value* id = codec::findMember(*msg, "id"); id && !id->is_null()) {
            const Value* force = codec::findMember(*msg, "force");
            const bool forced = force && force->is_string() && force->get<std::string>() == "true";
            Value shown = getProp("app.msg");
            if (forced || shown.is_null() || shown != *id) {
                engine::native::showAlert(codec::getString(*msg, "title"), codec::getString(*msg, "text"), {"OK"});
                setProp("app.msg", *id);
            }
        }
    }
    // 8. The promo box.
    if (const Value* box = codec::findMember(cfg, "promoBox"); box && !box->is_null()) {
        promo->promoBox = *box;
        promo->goPromoOpenDelay(2000);
    }
    // 9. Start-up actions, for the first configuration of the run only; "sysad"
    // only while an ad system is loaded.
    if (firstInit) {
        if (const Value* startup = codec::findMember(cfg, "startup"); startup && startup->is_array()) {
            for (const Value& entry : *startup) {
                const std::string go = codec::getString(entry, "go");
                if (go == "moregames") openMoreGamesOverlay();
                if (go == "sysad" && adSystem) adSystem->forceShowAd(codec::getString(entry, "adnet"));
            }
        }
    }
    // 10. The re-download; 0, a negative value or anything not a number counts as absent.
    // A shorter time than kMinConfigInterval waits that long: the server's
    // answer must not make the app fetch it many times a second.
    if (std::optional<double> ms = values::number(cfg, "cfgUpdate"); ms && std::isfinite(*ms) && *ms > 0) {
        cfgUpdateTimer = engine::time::after(
            std::max(*ms, kMinConfigIntervalMs), [this] { goInitApp(); }, alive);
    }
    // 11. The content sync check.
    syncCheckTimer = engine::time::after(
        500, [this] { sync->check(); }, alive);
    // 12-13.
    if (custui.procConfig) custui.procConfig(event);
    firstInit = false;
}

// ---- maintenance, time, more games ----------------------------------------------------------

void App::maintenanceFunc() {
    if (runct <= 0 || runct % 5 != 0) return;
    utils->checkClearCacheDir("usr", 604800);
    utils->checkClearTempDir("", 86400);
}

double App::getSystemTime() const {
    if (!initDone) return 0;
    return gameTimeSystem + (engine::time::now() - gameTimeLocal);
}

bool App::openMoreGamesOverlay() {
    SceneOptions o;
    o.effect = "fade";
    o.time = 400;
    o.isModal = true;
    showOverlay(kOverlayMoreGames, o);
    return true;
}

// ---- the settings-driven start ------------------------------------------------------------------
// For hosts that hand over their settings record instead of calling init: it
// starts the online services when `account.connect` asks for them.

void App::initSettings(std::optional<Value> settingsRecord) {
    // 1. Without a record, the host's module "settings"; without that, nothing.
    if (!settingsRecord && settingsModule) settingsRecord = settingsModule();
    if (!settingsRecord || !settingsRecord->is_object()) return;
    settings = *settingsRecord;
    userDataDirectory = engine::storage::folderPath(engine::storage::Folder::ApplicationSupport);
    debugsys->init(*this, *debuglog, DebugLog::builtInFlags());
    if (const Value* stats = codec::findMember(settings, "stats")) {
        if (const Value* fb = codec::findMember(*stats, "firebase"); fb && codec::getBool(*fb, "enabled"))
            setFirebase();
    }
    if (engine::device::isSimulator()) {
        if (Value* debug = settings.contains("debug") ? &settings["debug"] : nullptr;
            debug && debug->is_object() && codec::getBool(*debug, "simulator")) {
            (*debug)["on"] = true;
        }
    }
    setDisplay();
    // Copies: init replaces the settings record.
    const Value* accountRecord = codec::findMember(settings, "account");
    const Value account = accountRecord ? *accountRecord : Value();
    const Value* acct = account.is_null() ? nullptr : &account;
    const Value* connect = acct ? codec::findMember(*acct, "connect") : nullptr;
    // 7. Without the online services: no account record, or `connect` false.
    if (!acct || (connect && connect->is_boolean() && !connect->get<bool>())) {
        if (initGame) initGame(*this);
        init(settings);
        goHome();
        return;
    }
    // 8. The channel starts before the host's initGame.
    qd::activity().show("con");
    Account& service = qd::acc();
    qd::gameSystem().start(qd::servercomms().apiServer(), codec::getString(settings, "quendleId"));
    if (initGame) initGame(*this);
    if (acct && codec::getBool(*acct, "bank")) shop->setUseBank(true);
    init(settings);
    // 9.
    if (!connect || !connect->is_boolean()) {
        goHome();
        return;
    }
    const AccountState state = service.init();
    std::weak_ptr<const int> token = alive;
    auto connectStart = [this, token] {
        if (token.expired()) return;
        qd::acc().openGameConnectStart("login", [this, token] {
            if (!token.expired()) goHome();
        });
    };
    if (!state.loggedin && state.cloudLoginAvail) {
        const std::string name = engine::cloud::get("tolvanix.quendle.name").value_or("");
        engine::native::showAlert("Account login",
                                  "We've found a previous Quendle account " + name +
                                      ".  Would you like to login with that account? ",
                                  {"OK", "CANCEL"}, [this, token, connectStart](const engine::native::AlertResult& r) {
                                      if (token.expired()) return;
                                      if (!r.cancelled && r.index == 1) {
                                          qd::acc().useCloudLogin();
                                          qd::gameSystem().login();
                                          goHome();
                                      } else {
                                          connectStart();
                                      }
                                  });
        return;
    }
    if (!state.loggedin) {
        connectStart();
        return;
    }
    const double connectAppRun = acct ? codec::getNumber(*acct, "connectAppRun", 1) : 1;
    const bool promptDue = runct <= connectAppRun;
    if ((state.accountConnected || !promptDue) && !state.recoveryPending) {
        goHome();
    } else {
        connectStart();
    }
}

void App::setDisplay() {
    if (displaySet) return;  // once per run
    displaySet = true;
    engine::native::setStatusBarHidden(true);
    const engine::display::ContentArea& area = engine::display::contentArea();
    fullScreen = {area.screenOriginX, area.screenOriginY, area.visibleWidth, area.visibleHeight};
    screen = {area.safeX, area.safeY, area.safeWidth, area.safeHeight};
    codec::seed(static_cast<std::uint64_t>(engine::time::wallMillis()));
}

void App::setFirebase() {
    std::string key;
    if (const Value* stats = codec::findMember(settings, "stats")) {
        if (const Value* fb = codec::findMember(*stats, "firebase")) key = codec::getString(*fb, "key");
    }
    engine::analytics::init(key);
    firebaseStarted = true;
}

}  // namespace qd
