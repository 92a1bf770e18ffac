#pragma once
// The names of the framework's scenes and overlays, as they are registered and
// asked for; nowhere else in the framework are they written out. A name is the
// module that holds the screen: "qd.ui.overlay-settings" is
// qd/ui/overlay-settings.cpp.

namespace qd {

// ---- the core screens (qd/ui) -------------------------------------------------------
inline constexpr const char* kSceneIntro = "qd.ui.scene-intro";
inline constexpr const char* kSceneHelp = "qd.ui.scene-help";
inline constexpr const char* kSceneLevel = "qd.ui.scene-level";
inline constexpr const char* kSceneLevelmap = "qd.ui.scene-levelmap";
inline constexpr const char* kSceneLevelset = "qd.ui.scene-levelset";
inline constexpr const char* kSceneLeveltrail = "qd.ui.scene-leveltrail";
inline constexpr const char* kSceneLevelSync = "qd.ui.scene-levelSync";

inline constexpr const char* kOverlaySettings = "qd.ui.overlay-settings";
inline constexpr const char* kOverlayDebugSettings = "qd.ui.overlay-debugsettings";
inline constexpr const char* kOverlayHelp = "qd.ui.overlay-help";
inline constexpr const char* kOverlayPause = "qd.ui.overlay-pause";
inline constexpr const char* kOverlayLevelComplete = "qd.ui.overlay-levelcomplete";
inline constexpr const char* kOverlayLevelFail = "qd.ui.overlay-levelfail";
inline constexpr const char* kOverlayGameOver = "qd.ui.overlay-gameover";
inline constexpr const char* kOverlayShare = "qd.ui.overlay-share";
inline constexpr const char* kOverlayStore = "qd.ui.overlay-store";
inline constexpr const char* kOverlayCredits = "qd.ui.overlay-credits";
inline constexpr const char* kOverlayQuendle = "qd.ui.overlay-quendle";
inline constexpr const char* kOverlayMoreGames = "qd.ui.overlay-moregames";
inline constexpr const char* kOverlayWebview = "qd.ui.overlay-webview";
inline constexpr const char* kOverlayShopUnits = "qd.ui.overlay-shopunits";
inline constexpr const char* kOverlayShopOptions = "qd.ui.overlay-shopoptions";
inline constexpr const char* kOverlayAccountLogin = "qd.ui.overlay-accountlogin";

// ---- the account screens (qd/account) -----------------------------------------------
inline constexpr const char* kSceneAccountConnect = "qd.account.scene-accountConnect";
inline constexpr const char* kOverlayAccountConnectEmail = "qd.account.overlay-accountConnectEmail";
inline constexpr const char* kOverlayAccountConnectEmailCode = "qd.account.overlay-accountConnectEmailCode";
inline constexpr const char* kOverlayAccountConnectEmailComplete = "qd.account.overlay-accountConnectEmailComplete";
inline constexpr const char* kOverlayAccountSetup = "qd.account.overlay-accountSetup";
inline constexpr const char* kOverlayProfile = "qd.account.overlay-profile";
// Shown by Account::openAccountTest; the framework registers no screen under it.
inline constexpr const char* kOverlayAccountTest = "qd.account.overlay-test";

// ---- the game chat (qd/chat) -----------------------------------------------------------
inline constexpr const char* kOverlayMainChat = "qd.chat.main-chat";

// ---- the other framework scenes -----------------------------------------------------
inline constexpr const char* kSceneGohome = "qd.app-gohome";  // the bounce scene
inline constexpr const char* kSceneBonusWheel = "qd.gamelogic.bonuswheel";
inline constexpr const char* kScenePath = "qd.progresspath.pathscene";
inline constexpr const char* kScenePathInfinite = "qd.progresspath.pathsceneinfinite";

// ---- multiplayer (qd/gameNet) --------------------------------------------------------
inline constexpr const char* kOverlayMatchSetup = "qd.gameNet.matchSys.matchSetup";  // the match lobby
// The host game's scenes that the match flow enters when no lobby takes the
// outcome of a create or a join, and the game selection; the host registers them.
inline constexpr const char* kSceneMainStart = "main-start";
inline constexpr const char* kSceneMainJoin = "main-join";
inline constexpr const char* kSceneMainSelect = "main-select";

// The app's home scene, which App::goHome enters unless the app's hook goes
// home its own way; the app registers it.
inline constexpr const char* kHomeScene = "main-intro";

// Words a tap target's "gotoScene" / "gotoOverlay" field may hold in place of a
// name: go home (App::goHome), hide the overlay shown.
inline constexpr const char* kGotoHome = "home";
inline constexpr const char* kGotoHide = "hide";

}  // namespace qd
