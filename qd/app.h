#pragma once
// The application object: the one shared instance of the framework.
//
// `qd::app()` loads the object on first use: it starts logging, loads the
// framework modules and hands each of them the object, installs the global
// listeners and fills the fields with their defaults. The host app then
// installs its hooks and styles and calls `init`.
//
// Each framework module is a class in the file that carries the module's name
// (qd/gamedata.cpp, qd/app-utils.cpp, ...). The object keeps one instance of
// each; modules that the object loads get it through `setApp` or their `app`
// field because the object is complete only when its own load has ended.
//
// Values the framework keeps open-ended (properties, variables, settings,
// the downloaded configuration, style records) are nlohmann::json; a null
// value stands for "nothing".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/net/http.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "engine/time/timers.h"
#include "qd/debuglog.h"
#include "qd/util/values.h"

namespace qd {

// Framework modules, each declared in its own header.
class DebugLog;
class DebugModule;
class DebugSys;
class GameCenter;
class GameData;
class AppData;
class GameUI;
class Game;
class AppUtils;
class AppAudio;
class MoreGames;
class AppSync;
class AppShop;
class AppTimedRewards;
class AppAccount;
class AppViral;
class AppPromo;
class AppRate;
class CallbackRegistry;
class Activity;
class Translations;
class ServerComms;  // qd/servercomms.h
class Bank;         // qd/account/bank.h
class Account;      // qd/account/account.h
class UserData;     // qd/account/userdata.h
class Friends;      // qd/account/friend.h
class Chat;         // qd/chat/chat.h
class GameSystem;   // qd/gameNet/gameSystem.h
struct GameModel;   // qd/gameNet/gameList.h
class GameChat;     // qd/chat/chatsys.h
class GameControl;  // qd/gameNet/gameControl.h
class MatchSys;     // qd/gameNet/matchSys/matchSys.h
namespace ads {
class AdServers;  // qd/ads/adproviders.h
class AdSystem;   // qd/ads/adproc.h
}  // namespace ads

// Records of the UI kit (qd/game-ui.h) that hooks take.
struct ButtonStyle;
struct ButtonOptions;
struct ImgButtonStyle;
struct PanelStyle;
struct PanelOptions;
struct PanelBody;
struct ImgButtonOptions;
struct Button;
struct ImgButton;
struct SettingsPlacement;  // the settingsExtraButtons hook's placement record

// Records of the modal alert (qd/app-utils.h).
struct AlertOption;
class AlertLayer;
class AlertContentBox;
struct AlertOptions;

// Scene options of navigation: effect, time (ms), params, isModal.
struct SceneOptions {
    std::string effect;
    double time = 0;
    Value params;
    bool isModal = false;
    static SceneOptions fromJson(const Value& v);
    Value toJson() const;
};

// The app's hook table. An empty function is an absent hook.
// (Sections are filled by the modules that consult them.)
struct CustUI {
    // navigation (replace)
    std::function<void()> goHome;
    std::function<bool(const engine::input::KeyEvent&)> backKey;
    std::function<std::shared_ptr<engine::display::Group>(const std::string& title, const std::string& text,
                                                          const Value& buttons, const Value& options)>
        showAlert;
    // start and configuration (extend)
    // Called after every configuration reply: applied, not JSON or failed
    // (the reply tells which; nullptr when there was no reply at all).
    std::function<void(const engine::net::HttpReply* networkEvent)> procConfig;
    std::function<std::string()> getConfigInitData;  // text appended to the configuration request
    std::function<std::string()> debugUserData;
    // The extra text of the "level-start" event, given the current level {json, set, id}.
    std::function<Value(const Value& level)> getLevelStartLogData;
    // modal alert (decorate) — qd/app-utils: called once an alert is built, `box` set in the options
    std::function<void(const std::shared_ptr<AlertLayer>& layer, const std::shared_ptr<AlertContentBox>& box,
                       AlertOptions& options)>
        showAlertCustScreen;
    // UI kit (replace) — qd/game-ui
    std::function<Button(engine::display::Group& group, const std::string& label, const ButtonStyle& style,
                         const ButtonOptions& options)>
        newButton;
    std::function<ImgButton(engine::display::Group& group, const std::string& icon, const ImgButtonStyle& style,
                            const ImgButtonOptions& options)>
        newImgButton;
    std::function<PanelBody(engine::display::Group& group, const std::string& title, const PanelStyle& style,
                            const PanelOptions& options)>
        newPanel;
    std::function<PanelBody(engine::display::Group& group, const std::string& title, const PanelOptions& options)>
        insertPanel;
    // event: the tap that closes the panel, nullptr when closed from code.
    std::function<void(const engine::input::TapEvent* event, const Value& argument)> closePanel;
    // framework screens (replace / before-and-after) — qd/ui/*
    // A screen step (view, scene event). Replace: a present hook runs instead of the UI kit's body.
    using ScreenStep = std::function<void(engine::display::Group& view, const engine::scene::SceneEvent& event)>;
    // Before and after: called with "before" (true ends the step there), then, after the
    // UI kit's body, with "after"; options is nothing (null).
    using ScreenStepAround = std::function<bool(engine::display::Group& view, const engine::scene::SceneEvent& event,
                                                const Value& options, const std::string& when)>;
    ScreenStep settingsCreate, settingsShow, settingsHide;
    ScreenStep levelSyncCreate, levelSyncShow, levelSyncHide;
    ScreenStep quendleCreate, quendleShow, quendleHide;
    ScreenStep webViewCreate, webViewShow, webViewHide;
    ScreenStep moreGamesCreate, moreGamesShow, moreGamesHide;
    ScreenStep creditsCreate, creditsShow, creditsHide;
    ScreenStepAround storeCreate, storeShow, storeHide;
    ScreenStep helpCreate, helpShow, helpHide;
    ScreenStep shareCreate, shareShow, shareHide;
    ScreenStep pauseCreate, pauseShow, pauseHide;
    ScreenStep levelcompleteCreate, levelcompleteShow, levelcompleteHide;
    ScreenStep levelfailCreate, levelfailShow, levelfailHide;
    ScreenStep gameOverCreate, gameOverShow, gameOverHide;
    // The level scene's own drawing (called by the UI kit's level steps).
    ScreenStep levelCreate, levelShow;
    // level screens — qd/ui/scene-level*.cpp, qd/game-ui-levels.cpp
    ScreenStep levelHide, levelDestroy;                                    // "qd.ui.scene-level" (replace)
    ScreenStepAround chapterListCreate, chapterListShow, chapterListHide;  // "qd.ui.scene-levelmap"
    ScreenStepAround levelsetCreate, levelsetShow, levelsetHide;           // "qd.ui.scene-levelset"
    ScreenStep leveltrailCreate, leveltrailShow, leveltrailHide;           // "qd.ui.scene-leveltrail" (replace)
    // One chapter's box (replace): (group, chapter list, chapter record).
    std::function<engine::display::Handle(engine::display::Group& group, const Value& chapterList, const Value& chapter)>
        createChapterBox;
    // settings panel (extend): the app's controls below the framework's buttons; a
    // returned object becomes the last button (nullptr: the last button stays).
    std::function<engine::display::Handle(engine::display::Container& container, const SettingsPlacement& placement)>
        settingsExtraButtons;
    std::function<bool(const engine::input::TapEvent& event)> showCredits;  // the credits label's tap
    // The settings panel's help button (overlaySettings.helpButtonFunc); absent: helpButtonOverlay opens.
    std::function<bool(const engine::input::TapEvent& event)> helpButtonFunc;
    // A level box of the level-set list (replace): locked is true for a locked box.
    std::function<engine::display::Handle(engine::display::Group& group, int levelId, bool locked,
                                          const Value& levelSet, const Value& level, const Value& savedData)>
        createLevelBox;
    // promo box — qd/app-promo: the app's check of a promo's `promoCheck`
    // (false: not shown) and the host game's star count and game events.
    std::function<bool(const std::string& check)> promoPopupCheck;
    std::function<double()> getStarCounts;
    std::function<Value(const Value& eventId)> getEvent;  // null: no such event
    std::function<bool(const Value& event)> canPlayEvent;
    // The app's entry into a tapped promo's scene (empty: qdShowOverlay's own).
    std::function<void(const std::string& scene, const std::string& effect, double time)> qdShowOverlay;
    // letter cards — qd/ui-func/cardmaker: the host's bitmap-font text maker
    // (options text, x, y, font, fontSize -> the drawable) and its font set
    // (null: none); letters use the bitmap font only when both are present.
    std::function<engine::display::Handle(const engine::display::TextOptions& options)> fm;
    Value fm_fontset;
    // shop — qd/app-shop: an option was unlocked or picked (category, option).
    std::function<void(const Value& category, const Value& option)> shopOptionSelect;
    // shop screens — qd/ui/overlay-shopoptions.cpp, qd/ui/overlay-shopunits.cpp (replace)
    ScreenStep optionShopCreate, optionShopShow, optionShopHide;
    ScreenStep unitShopCreate, unitShopShow, unitShopHide;
    // One option cell (parent, x of its centre, y of its top, width, category, option): the cell.
    std::function<engine::display::Handle(engine::display::Group& parent, double x, double y, double width,
                                          const Value& category, const Value& option)>
        insertOptionRow;
    // The functions unit-shop rows name: `func` (the tap, nullptr when called
    // from code; the row record) and `updateShopFunc` (the row's box, once its
    // timed reward is ready).
    std::map<std::string, std::function<bool(const engine::input::TapEvent* event, const Value& row)>> unitRowFuncs;
    std::map<std::string, std::function<void(engine::display::DisplayObject& box)>> unitRowUpdateFuncs;
    // account screens — qd/account/*, qd/ui/overlay-accountlogin.cpp (replace)
    ScreenStep accountConnectShow, accountConnectHide;  // "qd.account.scene-accountConnect"
    ScreenStep accountConnectEmailCreate, accountConnectEmailShow, accountConnectEmailHide;
    // The code overlay and the completion overlay both consult these.
    ScreenStep accountConnectEmailCodeCreate, accountConnectEmailCodeShow, accountConnectEmailCodeHide;
    // "qd.account.overlay-accountSetup" and "qd.ui.overlay-accountlogin" both consult these.
    ScreenStep accountLoginCreate, accountLoginShow, accountLoginHide;
    ScreenStep profileCreate, profileShow, profileHide;  // "qd.account.overlay-profile"
};

// The actions of the account connect scene, handed to the app's own builder of its view.
struct AccountConnectActions {
    std::function<void()> funcPlay;
    std::function<void()> funcConnect;
};

class App {
public:
    App();
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // ---- fields (values right after load) ---------------------------------
    CustUI custui;
    Value style;                          // default style, replaced whole by setStyles
    Value appSettings = Value::object();  // the downloaded configuration
    Value settings = Value::object();     // the app's built-in settings (from init)
    std::optional<Value> appLinks;        // the link table, set by setLinks
    std::string lastScene;                // "" = nothing
    std::string userDataDirectory;        // the application-support folder
    bool firstInit = true;
    bool newInstall = false;
    bool eventLoggingEnabled = true;
    bool eventLoggingSceneEnabled = false;
    std::string quendleApiURL;
    // App-wide listeners and timers that the object installed while it loaded.
    int backKeyListener = 0;
    int sceneLeaveListener = 0;  // closes the alert of a scene that is left
    int errorListener = 0;
    int pushListener = 0;
    engine::time::TimerId memoryTimer = 0;
    // Lives as long as the object: timers and replies it starts hold it weakly
    // and do nothing once the object is gone.
    std::shared_ptr<const int> alive = std::make_shared<const int>(0);

    // ---- modules ------------------------------------------------------------
    std::unique_ptr<DebugSys> debugsys;
    std::unique_ptr<GameCenter> gamecenter;
    std::unique_ptr<GameData> gameData;
    std::unique_ptr<AppData> appData;
    std::unique_ptr<GameUI> ui;
    std::unique_ptr<Game> game;
    std::unique_ptr<AppUtils> utils;
    std::unique_ptr<AppAudio> audio;
    std::unique_ptr<MoreGames> moregames;
    std::unique_ptr<AppSync> sync;
    std::unique_ptr<AppShop> shop;
    std::unique_ptr<AppAccount> account;
    std::unique_ptr<AppViral> viral;
    std::unique_ptr<AppPromo> promo;
    std::unique_ptr<AppRate> rate;
    std::unique_ptr<CallbackRegistry> launchCallbacks;
    std::unique_ptr<Activity> activity;  // busy overlay (qd/gameNet/activity.h); qd::activity() makes it on first use
    // ---- timed rewards (qd/app-timedRewards.cpp) ----------------------------
    // Set by a host app that offers timed rewards; nullptr otherwise.
    std::shared_ptr<AppTimedRewards> timedRewards;

    // ---- navigation (qd/app.cpp) --------------------------------------------
    void setCustUI(CustUI hooks) { custui = std::move(hooks); }
    void setStyles(Value s) { style = std::move(s); }
    void setLinks(const std::string& productId);
    bool goHome();
    void gotoScene(const std::string& name, const SceneOptions& options = {});
    void showOverlay(const std::string& name, const SceneOptions& options = {});
    bool hideOverlay(std::optional<std::string> effect = std::nullopt, std::optional<double> time = std::nullopt);
    void enterScene(const std::string& name);
    bool onTap(const engine::input::TapEvent& event);
    std::shared_ptr<engine::display::Group> showAlert(const std::string& title, const std::string& text,
                                                      const Value& buttons, const Value& options = Value());
    std::string getPlatformName() const;
    std::string getAppStoreName() const;
    std::string getOrientation() const;
    bool gotoAppStore();
    std::string getAppStoreLink() const;
    bool doNothing() { return true; }
    // The back-key listener (registered when the object loads). While an
    // alert is open the key does nothing: the alert waits for its answer
    // over the scene it asks about.
    bool onBackKey(const engine::input::KeyEvent& event);
    // The framework's own rule, which a `backKey` hook may fall back on: home
    // from an overlay or from any scene but home; false on home.
    bool backKeyDefault();

    // ---- properties, variables, table files (qd/globalprops.cpp) -------------
    // Properties live in "globalProperties.json" in the user-data folder,
    // cached whole after the first read; a null value removes the key.
    // setProp returns false when the file could not be written (the cache
    // keeps the value for this run; the old file stays whole).
    bool setProp(const std::string& key, const Value& value);
    Value getProp(const std::string& key) const;  // null = nothing
    // Table files (see qd/globalprops.h for the folder rules).
    bool saveTable(const Value& table, const std::string& fileName,
                   std::optional<engine::storage::Folder> folder = std::nullopt) const;
    Value loadTable(const std::string& fileName, std::optional<engine::storage::Folder> folder = std::nullopt) const;
    // Run-time variables: live for this run; a null value removes the name.
    void setVariable(const std::string& name, const Value& value);
    Value getVariable(const std::string& name) const;  // null = never set
    Value vars = Value::object();
    // Drops the property cache when an application object starts and ends,
    // so that a fresh object reads the property file afresh.
    struct PropertyCacheScope {
        PropertyCacheScope();
        ~PropertyCacheScope();
        PropertyCacheScope(const PropertyCacheScope&) = delete;
        PropertyCacheScope& operator=(const PropertyCacheScope&) = delete;
    } propertyCacheScope;
    // ---- start and configuration (qd/app-start.cpp) -------------------------
    struct RunInfo {
        std::optional<std::int64_t> timeStart;  // wall-clock seconds when init ran
    };
    std::string qdapiname;  // settings.quendleId: first segment of product API paths
    RunInfo run;
    double gameTimeSystem = 0;  // wall-clock seconds x 1000 at init
    double gameTimeLocal = 0;   // engine clock (ms) at init
    bool initDone = false;
    int runct = 0;  // number of this run (1 on the first run)
    bool updateRequired = false;
    bool displaySet = false;
    // The screen as setDisplay finds it (`fullScreen`: origin and visible
    // size, content units) and the part the app lays out in (`screen`: the
    // same narrowed to the safe area, free of notches and system bars).
    struct ScreenArea {
        double originX = 0, originY = 0, width = 0, height = 0;
    };
    ScreenArea fullScreen, screen;
    // The host's start, called by initSettings (set by the app before it).
    std::function<void(App&)> initGame;
    // The host's module "settings": the record initSettings loads when it is
    // given none. Unset, or a result that is not a record: the host has none.
    std::function<Value()> settingsModule;

    void init(const Value& settingsRecord);
    void initApp();
    void goInitApp();
    void goInitAppLogData();
    Value getSetting(const std::string& key) const;  // null = nothing
    void notifySettingChange(std::function<void()> fn);
    void maintenanceFunc();
    double getSystemTime() const;
    bool openMoreGamesOverlay();
    void initSettings(std::optional<Value> settingsRecord);
    void setDisplay();
    void setFirebase();
    // The configuration listener (the reply of "appconfig").
    void onConfigReply(const engine::net::HttpReply* event);

    // The configuration's re-download and content-check timers (0 = none armed).
    engine::time::TimerId cfgUpdateTimer = 0;
    engine::time::TimerId syncCheckTimer = 0;
    engine::time::TimerId maintenanceTimer = 0;
    std::vector<std::function<void()>> settingChangeCallbacks;
    // ---- usage events, signing, reports (qd/events.cpp) ---------------------
    std::string ezID;              // the device id events carry ("" = unset)
    std::string ezcookie;          // the host's cookie for product API requests ("" = none)
    bool firebaseStarted = false;  // the analytics service receives every usage event
    int exceptionReports = 0;      // "exception" reports sent in this run (at most 10)
    std::string pendingPushId;
    bool pushRegistrationAsked = false;

    void logEvent(const std::string& category, const std::string& action, const Value& label = Value(),
                  const std::string& extra = "");
    void sendLogEvent(const std::string& category, const std::string& data);
    bool usageEventsOn() const;
    std::string getTrackingUrl(const std::string& base) const;
    std::string getTrackingParams(const std::string& address) const;
    std::string getApiAuth() const;
    std::string getUserApiAuth(const std::string& userId, const std::string& secret) const;
    std::string getsec() const;
    void setupRequestHeaders(engine::net::Headers& headers) const;
    void doDumpLog(const std::string& kind, const std::string& data);
    void doDumpDebug(const std::string& code);
    void sendLogDoneEvent(const engine::net::HttpReply& event);
    void onUnhandledError(const std::string& message, const std::string& stackTrace);
    void memoryReport();
    void registerForPushNotifications(bool ask);
    void registerForPushNotificationsGo();
    void notificationListener(const Value& notification);
    void setPushId(const std::string& pushId);
    void setPushIdAccount();
    void setPushIdAccountResponse(bool ok);
    void setPushIdResponse(const engine::net::HttpReply& event);
    void updateLeaderBoard(const Value& leaderboard, double score);
    void unlockAchievement(const Value& achievement);
    bool showLeaderboard();
    void checkRateApp();
    bool gotoRateApp();
    void shareFB() {}
    // ---- utilities, modal alert (qd/app-utils.cpp) --------------------------
    std::shared_ptr<AlertLayer> alertPopup;  // the open alert's layer; nullptr when none is open
    // showAlert with button records that carry handlers (and hidden objects in the options);
    // the list may be reordered in place. The custui.showAlert hook gets the records as JSON.
    std::shared_ptr<engine::display::Group> showAlert(const std::string& title, const std::string& text,
                                                      std::vector<AlertOption>& buttons, const AlertOptions& options);
    // ---- share module, rate prompt (qd/app-viral.cpp, qd/app-rate.cpp) ------
    std::function<std::string()> getShareLink;  // the link shared; empty: the store link
    bool haveRated = false;                     // a rating date was found in this run
    // ---- ad system (qd/ads/adproc.cpp, qd/ads/adproviders.cpp) ---------------
    std::shared_ptr<qd::ads::AdServers> adServers;  // the ad dispatcher, once loaded
    std::shared_ptr<qd::ads::AdSystem> adSystem;    // once the ad rotation processor has loaded (phones only)
    bool ads = true;                                // the ad switch; the property "appAds" false turns it off as well
    // ---- shop screens (qd/ui/overlay-shopoptions.cpp, qd/ui/overlay-shopunits.cpp)
    // Draws one unit-shop row (group, row width, y of its top, row record); nullptr: not drawn.
    // Empty: the default row. setRenderUnitRow replaces it for the rest of the run.
    std::function<engine::display::Handle(engine::display::Group& group, double width, double y, const Value& row)>
        renderUnitRow;
    unsigned unitShopRefreshes = 0;  // the timed-reward refresh chain in charge (older ones stop)
    // ---- server channel, currency ledger (qd/servercomms.cpp, qd/account/bank.cpp)
    // Loaded on first use by qd::servercomms() and qd::bank(); the ledger goes first.
    std::shared_ptr<ServerComms> servercomms;
    std::shared_ptr<Bank> bank;
    // ---- online services (qd/account/*.cpp, qd/gameNet/gameSystem.cpp) -------
    // Loaded on first use by qd::acc(), qd::userdata(), qd::friends() and
    // qd::gameSystem(); the account service installs itself as `acc`.
    std::shared_ptr<UserData> userdata;
    std::shared_ptr<Account> acc;
    std::shared_ptr<Friends> friends;
    std::shared_ptr<GameSystem> gameSystem;
    // Direct chat, loaded on first use by qd::chat() (qd/chat/chat.cpp).
    std::shared_ptr<Chat> chat;
    std::shared_ptr<GameModel> games;          // the game list and its listeners: qd::gameModel()
    std::shared_ptr<GameChat> gameChat;        // the game chat: qd::gameChat()
    std::shared_ptr<GameControl> gameControl;  // the match flow controller: qd::gameControl()
    std::shared_ptr<MatchSys> matchSys;        // the match lobby: qd::matchSys()
    // The font of the match lobby's headings and list texts ("" = the style's text font).
    std::string memefont;
    std::optional<int> cisetidx;  // the set chosen last in the game chat panel (1-based)
    std::string sysdefontAccent;  // the font of small accent texts; "" = the platform's
    // ---- account screens (qd/account/scene-accountConnect.cpp, overlay-accountConnectEmail*.cpp)
    // The e-mail address being connected ("" = none).
    std::string connectEmail;
    // Set by a host app that draws the connect scene itself: called in place of
    // the default view with the scene's Play and Connect actions.
    std::function<void(engine::display::Group& view, const engine::scene::SceneEvent& event,
                       const AccountConnectActions& actions)>
        accountConnectCreate;
    // ---- logging (qd/debuglog.cpp) ------------------------------------------
    // The category loggers, the global print and the log mirror. Constructing
    // it (first in the load order) starts logging with the built-in flag
    // table; the first logging call does so when nothing has yet.
    std::unique_ptr<DebugLog> debuglog;
    void startLogging();
    DebugModule& getDebugModule(const std::string& category);
    DebugModule& dbg();   // "general": off under the built-in flags
    DebugModule& dlev();  // "dlev": on
    template <class... Args>
    void dlog(const Args&... args) {
        dlev().log(args...);
    }
};

// The one application object, loaded on first use.
App& app();
// The object when it has been loaded, without loading it.
App* loadedApp();
// Drops the object (tests); the next app() loads a fresh one.
void resetApp();

}  // namespace qd
