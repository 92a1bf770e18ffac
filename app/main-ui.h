#pragma once
// The app's main module: what the Brevola app puts on top of the framework's
// application object. `brevola::shell()` is the app's share of the object:
// its name, switches, colours and fonts, and the operations the app shell and
// the edit session add (setupScene, uploadSession, getKeyName, ...). The
// framework's own object stays `qd::app()`.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/display/display.h"
#include "engine/input/events.h"
#include "engine/native/web_view.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/util/values.h"

namespace brevola {

using qd::Value;

struct EditSession;    // app/editSessionRecord.h
struct RemoteProfile;  // app/remoteProfiles.h
struct SceneHeader;    // app/sceneChrome.h
class ButtonGroup;     // app/sceneChrome.h
class LightRect;       // app/sceneChrome.h
struct FlowDiagram;    // app/sceneChrome.h

class Shell {
public:
    Shell();
    ~Shell();
    Shell(const Shell&) = delete;
    Shell& operator=(const Shell&) = delete;

    // ---- identity, switches, colours, fonts (app/main-ui.cpp) ---------------
    std::string name = "Brevola";
    bool remoteEnabled = false;
    bool vibrate = false;
    bool shake = false;
    std::string ezID = "none";
    bool connected = true;
    engine::display::Color cc1{31 / 255.0, 32 / 255.0, 40 / 255.0};
    engine::display::Color cc2{31 / 255.0, 32 / 255.0, 55 / 255.0};
    std::string btnclr = "1b47c2";
    std::string font1 = "Kanit-Regular.ttf";
    std::string btnfont1 = "Kanit-ExtraBold.ttf";
    // Set by the edit session; the system-event forwarding tells it "suspend"
    // and "resume" (nothing while it is empty).
    std::function<void(const std::string& phase)> sysTimeUpdate;
    int systemListener = 0;  // the forwarding of suspend and resume

    // ---- scene chrome and shared screen helpers (app/sceneChrome.cpp) -------
    // Background gradient (cc1 to cc2) over the visible screen; with withHeader
    // also the header band (back arrow, title, subtitle when given, logo), whose
    // tap runs onBack (default: the click and goHome). Nothing without a header.
    std::optional<SceneHeader> setupScene(engine::display::Group& group, bool withHeader = false,
                                          const std::string& title = "",
                                          std::optional<std::string> subtitle = std::nullopt,
                                          engine::display::TapListener onBack = {});
    // The feedback strip at the bottom of the screen (or of a clipping group).
    void setupSceneHelp(engine::display::Group& group, bool inContainer = false);
    // Button builders: a clipping group centred at (x, y); they appear from
    // delay + 200 ms on and attach no tap handler.
    std::shared_ptr<ButtonGroup> createButton(engine::display::Group& group, const std::string& text, double x,
                                              double y, double delay = 0);
    std::shared_ptr<ButtonGroup> createButtonBig(engine::display::Group& group, const std::string& text, double x,
                                                 double y, double delay = 0);
    std::shared_ptr<ButtonGroup> createButtonBig2(engine::display::Group& group, const std::string& text, double x,
                                                  double y, double delay = 0);
    // The three-step workflow diagram (positions relative to the group's origin).
    FlowDiagram insertFlow(engine::display::Group& group, double top, double delay = 0);
    // The home flow box, filling a clipping group; top has no effect.
    void insertFlow2(engine::display::Group& group, double top, double delay = 0);
    // Drifting lights over a button.
    void addRectAni(engine::display::Group& group, const std::shared_ptr<engine::display::DisplayObject>& button);
    void doRectAni(const std::shared_ptr<LightRect>& rect);
    // The text cut at every separator, empty pieces kept.
    static std::vector<std::string> splitString(std::string_view text, std::string_view separator);
    // The online user guide and the desktop companion's download page; true (tap handlers).
    bool goHelpUserGuide();
    bool goDownload();
    // Tells the wall clock in Unix milliseconds by way of the hidden web view;
    // a later call replaces a callback still waiting (which is then never called).
    void getJavascriptTime(std::function<void(double ms)> callback);
    // The hidden web view (made by each home screen build) and the waiting callback.
    std::shared_ptr<engine::native::WebView> webView;
    std::function<void(double ms)> pendingTimeCallback;
    void makeTimeWebView();
    bool onTimeUrl(const engine::native::UrlRequestEvent& event);
    // ---- home screen (app/main-intro.cpp) -----------------------------------
    // The second title of the latest home screen build (procConfig restyles it).
    engine::display::WeakHandle<engine::display::Text> txtitle2;
    // ---- sync gateway client (app/syncGateway.cpp) --------------------------
    // Asks the gateway for a new sync code; the answer goes to accidBack.
    void getAccount();
    void accidBack(const engine::net::HttpReply& event);
    // Asks whether the desktop companion has used the stored code (nothing is
    // sent without one); the answer goes to checkSyncConnectBack.
    void checkSyncConnect();
    void checkSyncConnectBack(const engine::net::HttpReply& event);
    // The stored sync code (property "SYNCID"); "" when there is none.
    std::string syncCode() const;
    // The sync-code text of the latest home screen build (set by that build).
    engine::display::WeakHandle<engine::display::Text> syncCodeText;
    // Time-out of the gateway requests and the upload; 0: the HTTP client's default.
    int gatewayTimeoutMs = 0;
    // Replies hold this weakly: an answer that arrives after the shell is gone does nothing.
    std::shared_ptr<const int> gatewayAlive = std::make_shared<const int>(0);
    // ---- controller-remote profiles (app/remoteProfiles.cpp) ----------------
    // The stick's state (checkAxis): the last value seen on each axis number,
    // and whether a push was reported since the stick last came back near the
    // centre on both axes.
    struct AxisTrack {
        std::map<int, double> aa{{1, 0.0}, {2, 0.0}};
        bool axisset = false;
    };
    AxisTrack axisTrack;
    // The current profile's code: "z1" at start, inactive until remoteEnabled.
    std::string remoteCode = "z1";
    const RemoteProfile& remote() const;
    // The current profile's entry for a key name, or the name itself ("" gives "").
    // Maps whether or not remoteEnabled is set; callers test it first.
    std::string getKeyName(const std::string& keyName) const;
    // The caption of "btn1" .. "btn4", or the name itself.
    std::string getRemoteAction(const std::string& logicalName) const;
    // The logical name of a new stick push, or nothing; `track` is normally axisTrack.
    std::optional<std::string> checkAxis(const engine::input::AxisEvent& event, AxisTrack& track);
    // Makes the profile current and active (and stores its code when persist);
    // nullptr, changing nothing, when the code names no profile.
    const RemoteProfile* setRemoteType(const std::string& code, bool persist);
    // The "Set Remote" button: the choice alert.
    bool setRemoteTypeAlert(const engine::input::TapEvent* event = nullptr);
    // A button of the choice alert: its code in option.o ("none" switches the remote off).
    void setRemote(const engine::input::TapEvent* event, const qd::AlertOption& option);
    // The confirmation of the latest choice.
    void contSetResponse();
    const RemoteProfile* remoteSetTo = nullptr;  // what the latest choice made current (nullptr: none)
    std::shared_ptr<const int> remoteAlive = std::make_shared<const int>(0);  // held weakly by its timers
    // ---- session upload (app/sessionUpload.cpp) -----------------------------
    // What covers the screen while an upload runs: the group (removed after a
    // success) and two objects outside it that a success fades in.
    struct UploadOverlay {
        UploadOverlay() = default;
        template <class G>
        UploadOverlay(const std::shared_ptr<G>& group, engine::display::Handle close1 = {},  // NOLINT: implicit
                      engine::display::Handle close2 = {})
            : group(group), close1(close1), close2(close2) {}
        engine::display::WeakHandle<engine::display::Group> group;
        engine::display::WeakHandle<engine::display::DisplayObject> close1, close2;
    };
    // The field `uploadingOverlay`. Each upload keeps its own overlay: a value
    // assigned while the latest upload has none yet (right after uploadSession)
    // becomes that upload's; otherwise it waits for the next uploadSession.
    class UploadOverlaySlot {
    public:
        explicit UploadOverlaySlot(Shell& owner) : owner_(owner) {}
        UploadOverlaySlot& operator=(const UploadOverlay& overlay);
        UploadOverlaySlot& operator=(std::nullptr_t) { return *this = UploadOverlay{}; }
        const UploadOverlay& get() const { return value_; }

    private:
        friend class Shell;
        Shell& owner_;
        UploadOverlay value_;
        bool waiting_ = false;  // assigned since the latest uploadSession, not yet taken
    };
    struct SessionUpload;  // one upload: its record, kind and overlay (app/sessionUpload.h)

    std::shared_ptr<EditSession> sessionToUpload;  // set by the caller before uploadSession
    std::string uploadSessionType;                 // "edit" or "hist": the kind of the latest upload
    UploadOverlaySlot uploadingOverlay{*this};
    // Draws the edit session's save summary; set by the edit session (empty = absent).
    std::function<void()> finishSaveInfo;
    // Uploads sessionToUpload under the stored sync code; the outcome comes later through uploadedDONE.
    // With a targetPath (a full path: the file the record was read from) a success rewrites that
    // file; without one, the file named by getSessionFileName in the user-data folder.
    std::shared_ptr<SessionUpload> uploadSession(const std::string& kind, const std::string& targetPath = "");
    // Asks the gateway for an upload address and PUTs the body there; `done` gets the
    // PUT's reply, or a reply with isError set when no address could be had.
    void uploadEditFile(const std::string& syncCode, const std::string& body,
                        std::function<void(const engine::net::HttpReply&)> done);
    void uploadedDONE(const std::shared_ptr<SessionUpload>& upload, const engine::net::HttpReply& event);
    // The Cancel path of the failure alert: 750 ms later closeUpload2 tells
    // the session is saved on the phone, or, when its file is not there and
    // cannot be written, that it is neither saved nor uploaded.
    void closeUpload(const std::shared_ptr<SessionUpload>& upload);
    void closeUpload2(const std::shared_ptr<SessionUpload>& upload);
    // True when the upload's session file is on the phone; an edit upload's
    // missing file is written from the record first.
    bool sessionFileOnPhone(SessionUpload& upload);
    // Deletes the in-progress session file; a missing file is no error.
    void clearCurrentEditSession();
    std::shared_ptr<SessionUpload> latestUpload;  // the upload started last
    // ---- settings-overlay hooks, account deletion (app/settingsHooks.cpp) ---
    // The app's hooks in the framework's hook table (initGame installs them):
    // procConfig applies the app's keys of the downloaded configuration;
    // newPanel makes every framework panel a full-screen page in the app's
    // look; settingsExtraButtons adds the app's controls to the settings
    // overlay (it returns nullptr: the overlay keeps its own last button).
    std::function<void(const engine::net::HttpReply* event)> procConfig = &Shell::procConfigHook;
    std::function<qd::PanelBody(engine::display::Group& group, const std::string& title, const qd::PanelStyle& style,
                                const qd::PanelOptions& options)>
        newPanel = &Shell::newPanelHook;
    std::function<engine::display::Handle(engine::display::Container& container, const qd::SettingsPlacement& placement)>
        settingsExtraButtons = &Shell::settingsExtraButtonsHook;
    static void procConfigHook(const engine::net::HttpReply* event);
    static qd::PanelBody newPanelHook(engine::display::Group& group, const std::string& title,
                                      const qd::PanelStyle& style, const qd::PanelOptions& options);
    static engine::display::Handle settingsExtraButtonsHook(engine::display::Container& container,
                                                            const qd::SettingsPlacement& placement);
    // The configuration's `welcome` record {link, title, height}, remembered
    // once a configuration carries one with an http(s) link; kept for the run.
    std::optional<Value> welcome;
    // Account deletion: the confirmation, the deletion, the closing message.
    bool deleteAccount(const engine::input::TapEvent* event = nullptr);
    bool deleteAccountGo(const engine::input::TapEvent* event, const qd::AlertOption& option);
    bool deleteAccountComplete(const engine::net::HttpReply& event);
    // The settings overlay's switch icons of its latest build (tests read them).
    engine::display::WeakHandle<engine::display::Image> shakeIcon, vibrateIcon;
    std::shared_ptr<const int> settingsAlive = std::make_shared<const int>(0);  // held weakly by its replies
    // ---- links, connect dialog, welcome page (app/links.cpp) ----------------
    // Opens the page named by the tapped object's field "link": "download",
    // "main", "contact", "comments", "overview", "userguide", or an http(s)
    // address as it is; anything else opens nothing. True (a tap handler).
    bool onGoLink(const engine::input::TapEvent& event);
    bool onGoLink(const std::string& link);
    bool goRemoteInfo();                                                    // the site's "/remote" page
    bool onGoLinkDownload(const engine::input::TapEvent* event = nullptr);  // "/download-gen"
    // The PC/MAC connect dialog (a modal alert without buttons).
    bool syncCodeTap();
    // The welcome dialog of the configuration's `welcome` record; nothing without one.
    bool showWelcomeScreen();
    // The promo box's check of a promo's `promoCheck`: no check passes in this app.
    bool promoPopupCheck(const std::string& check) const;
    // Removes the object when it still exists (completion of fade-outs).
    static void removeSelf(const engine::display::WeakHandle<engine::display::DisplayObject>& object);
    // Removes the tapped object when it still exists; true.
    static bool removeSelfTarget(const engine::input::TapEvent& event);
    // A tap and touch listener that stops the event.
    static bool doNothing() { return true; }
    // The text without white space at its start and end.
    static std::string trimString(std::string_view text);
    // The open dialogs' content boxes (empty once closed).
    engine::display::WeakHandle<qd::AlertContentBox> connectDialog, welcomeDialog;
    // The welcome dialog's web view (empty until it is put in, 200 ms after opening).
    engine::display::WeakHandle<engine::native::WebView> welcomeWebView;
};

// The app's share of the application object, made on first use.
Shell& shell();
// Drops it (tests); the next shell() makes a fresh one.
void resetShell();

// The app's start after the framework has loaded: reads the stored choices,
// builds the settings and style records, installs the hooks, starts the
// framework (init), registers the sounds, restores the controller profile and
// goes home.
void initGame();
// The settings record initGame hands to init (server addresses and API
// credentials from the server settings, qd/config.h).
Value buildSettings();
// The style record initGame installs.
Value buildStyle();

}  // namespace brevola
