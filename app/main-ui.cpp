// The app's main module: the app's share of the application object, the
// forwarding of suspend and resume, and initGame, which gives the framework
// the app's settings, styles, hooks and sounds and goes home.
#include "app/main-ui.h"

#include "app/links.h"
#include "app/sceneEditSession.h"
#include "engine/codec/json.h"
#include "engine/device/device.h"
#include "engine/host/shutdown.h"
#include "engine/input/dispatch.h"
#include "engine/native/system.h"
#include "qd/app-audio.h"
#include "qd/config.h"
#include "qd/debuglog.h"

namespace brevola {
namespace {

// Holds the app's single Shell and starts the app with it. shell() makes the object on first use,
// and resetShell drops it, at shutdown if not before. While it lives it passes suspend and resume
// on to whatever sysTimeUpdate holds. initGame copies the stored choices into the shell, builds
// the settings, installs the hooks and calls init; then it sets colours and fonts, makes the style
// record from them and goes home. The order matters: the hooks must be in place before init, and
// the look must be set before buildStyle reads it.
std::unique_ptr<Shell>& theShell() {
    static std::unique_ptr<Shell> instance;
    return instance;
}

// A property as text; "" when absent or not text.
std::string textProperty(const std::string& key) {
    Value v = qd::app().getProp(key);
    return v.is_string() ? v.get<std::string>() : std::string();
}

// An empty value leaves the key out altogether, so a setting that was not given shows as a missing
// key and not as "".
void putSetting(Value& record, const char* key, const std::string& value) {
    if (!value.empty()) record[key] = value;
}

qd::SoundTable appSounds() {
    qd::SoundTable table;
    // Entries are keyed by name, so several names may share a file: click and countdown_click both
    // load snd/click.mp3. Adding a name twice would replace the first entry.
    auto add = [&](const char* name, const char* file) { table.entries[name] = qd::SoundEntry::load(file, 0.3); };
    add("click", "snd/click.mp3");
    add("click1", "snd/click1.wav");
    add("click2", "snd/click2.wav");
    add("countdown_click", "snd/click.mp3");
    add("countdown_go", "snd/startrecord.wav");
    add("countdown_start", "snd/startrecord.wav");
    // The framework's panel sounds play nothing.
    table.sys.emplace();
    return table;
}

}  // namespace

Shell::Shell() {
    // The listener holds a bare this. That works because a Shell cannot be copied and its
    // destructor takes the listener out again.
    systemListener = engine::input::addSystemListener([this](const engine::input::SystemEvent& e) {
        using engine::input::SystemEventType;
        // Tested at each event, since the edit session sets the function later and calling an
        // empty std::function throws.
        if (e.type == SystemEventType::Suspend && sysTimeUpdate) sysTimeUpdate("suspend");
        if (e.type == SystemEventType::Resume && sysTimeUpdate) sysTimeUpdate("resume");
    });
}

Shell::~Shell() {
    // Must happen before the object goes, or the next suspend or resume would call into a
    // destroyed Shell.
    engine::input::removeListener(systemListener);
    // The web view may never have been made, or may already have been removed from the display, so
    // both cases are tested.
    if (webView && !webView->removed()) webView->removeSelf();
}

Shell& shell() {
    auto& s = theShell();
    if (!s) {
        // A fresh Shell starts with the defaults of its header; the stored choices come in only
        // when initGame runs.
        s = std::make_unique<Shell>();
        static bool hooked = false;
        // The flag outlives resetShell, so a Shell made again later does not register a second
        // shutdown call. Without the call the last Shell would live until static destruction,
        // although its destructor still needs the engine.
        if (!hooked) {
            hooked = true;
            engine::host::atShutdown([] { resetShell(); });
        }
    }
    return *s;
}

// References obtained from shell() before this call dangle afterwards. With no Shell present it
// does nothing.
void resetShell() { theShell().reset(); }

// ---- records ------------------------------------------------------------------------

Value buildSettings() {
    namespace config = qd::config;
    // The scene transitions: the home screen's fade.
    const Value sceneFade = {{"effect", "fade"}, {"time", 90}};
    // Lists of pairs that begin with a text become JSON objects. The debug switch is on only in
    // the simulator, and shareLink is "" when the site has no base address.
    Value s = {
        {"version", "2.26"},
        {"quendleId", "brevola"},
        {"quendleName", "Brevola Mobile"},
        {"device", {{"orientation", "portrait"}}},
        {"sync", {{"on", "true"}, {"ver", 1}}},
        {"overlaySettings", {{"sndVol", true}, {"iconColor", "ffffff"}, {"hideAbout", true}}},
        {"api", Value::object()},
        {"text", {{"share", ""}, {"shareEmail", ""}, {"shareSms", ""}}},
        {"appStore", {{"supportedAndroidStores", {"google"}}}},
        {"debug", {{"on", engine::device::isSimulator()}}},
        // The link shared: the product's download page (a setting; "" without it).
        {"social", {{"shareImage", "Icon-xxxhdpi.png"}, {"shareLink", productPageUrl(kPageDownload)}}},
        {"sceneEffects", {{"openSceneOptions", sceneFade}, {"closeSceneOptions", sceneFade}}},
        {"display", {{"colorBackground", "1a1a1a"}}},
        {"store", Value::object()},  // no initial units
        {"leveldisp",
         {{"chapterDef",
           {{"img", {{"rect", 4}, {"clr", "009900"}, {"w", 120}, {"h", 120}}},
            {"imgLocked", {{"clr", "990000"}, {"w", 120}, {"h", 120}, {"alpha", "1"}}}}},
          {"levelDef",
           {{"img", {{"rect", 4}, {"clr", "0099ff"}, {"w", 56}, {"h", 56}, {"marginBottom", 0}, {"cols", 4}}},
            {"imgLocked", {{"clr", "990000"}, {"w", 56}, {"h", 56}, {"alpha", "1"}}},
            {"label", {{"y", 0}, {"clr", "ffffff"}}}}}}},
    };
    // Addresses, store ids and the API credentials are settings, never built in.
    putSetting(s, "package", config::serverSetting("store.package"));
    // s["sync"] refers to the nested record itself, so the key is added in place. Without the
    // setting, sync keeps just its keys on and ver.
    putSetting(s["sync"], "url", config::serverSetting("sync.url"));
    putSetting(s, "remoteImagePath", config::serverSetting("remoteImagePath"));
    // Each credential is added on its own; with neither set, api stays the empty object made
    // above.
    putSetting(s["api"], "appuserid", config::serverSetting("api.appuserid"));
    putSetting(s["api"], "appsecret", config::serverSetting("api.appsecret"));
    putSetting(s["appStore"], "iOSAppId", config::serverSetting("store.iOSAppId"));
    return s;
}

Value buildStyle() {
    // The colour and fonts are read from the shell at this moment. Changing them later does not
    // alter a record already built.
    const Shell& s = shell();
    const std::string regular = "Kanit-Regular.ttf";
    // Sizes are passed as text, such as "20", and colours as six hex digits without a leading
    // sign.
    auto font = [](const std::string& f, const char* size, const char* color) {
        return Value{{"font", f}, {"size", size}, {"color", color}};
    };
    Value alertBtn = {{"bgColor", s.btnclr}, {"bgColorMain", s.btnclr}, {"bgColorOther", "888888"}, {"radius", 40}};
    Value a1 = {{"bgColor", "1c2336"},
                {"radius", 5},
                {"marginTx", 22},
                {"marginBtn", 15},
                {"txTitle", font(s.btnfont1, "20", "ffffff")},
                {"tx", font(s.font1, "11", "efefef")},
                {"txBtn", font(s.btnfont1, "14", "ffffff")},
                {"btn", alertBtn}};
    // A full copy, so the changes below leave a1 alone: a1 keeps marginTx 22 and button text of
    // size 14, while a2 gets 25 and 18.
    Value a2 = a1;
    a2["marginTx"] = 25;
    a2["txBtn"] = font(s.btnfont1, "18", "ffffff");
    // Values come in more than one form: colours as hex text or as three numbers such as {1, 1,
    // 1}, sizes as text "12" or as the number 12. Keep the form of an entry when changing it. Both
    // alert tables carry the same a1 and a2.
    return {
        {"font",
         {{"h1", {{"font", s.font1}, {"size", "12"}, {"color", {1, 1, 1}}}},
          {"h2", {{"font", s.font1}, {"size", "10"}, {"color", {1, 1, 1}}}},
          {"tx", {{"font", "Roboto-Regular.ttf"}, {"size", "10"}, {"color", {1, 1, 1}}}},
          {"tx2", {{"font", "Roboto-Regular.ttf"}, {"size", "8"}, {"color", {1, 1, 1}}}}}},
        {"hint", {{"color", "8e73d5"}}},
        {"button",
         {{"b1",
           {{"type", "rect"},
            {"color", "ffffff"},
            {"radius", 4},
            {"height", 35},
            {"opacity", 0.2},
            {"tx", {{"font", regular}, {"size", "12"}, {"alpha", 1}, {"color", "ffffff"}}}}},
          {"b1sm",
           {{"type", "rect"},
            {"color", "111111"},
            {"radius", 2},
            {"height", 22},
            {"tx", {{"font", regular}, {"size", "7"}, {"alpha", 1}, {"color", "ffffff"}}}}},
          {"level",
           {{"radius", 2}, {"color", "333333"}, {"size", 60}, {"ico", {{"color", "ffffff"}, {"alpha", 0.5}}}}}}},
        {"panel",
         {{"p1",
           {{"type", "rect"},
            {"bgColor", "252525"},
            {"bgTitleColor", "930391"},
            {"radius", 2},
            {"fill", {{"type", "rect"}, {"color", "000000"}, {"alpha", 0.9}}},
            {"txTitle", font(regular, "15", "ffffff")},
            {"tx", font(regular, "15", "ffffff")},
            {"txLabel", font(regular, "14", "dfdfdf")},
            {"close", {{"color", "dfdfdf"}}}}}}},
        {"alerts", {{"a1", a1}, {"a2", a2}}},
        {"alerts2", {{"a1", a1}, {"a2", a2}}},
        {"shop",
         {{"gemct", font(regular, "20", "ffffff")},
          {"h2", font(regular, "16", "555555")},
          {"tx", {{"size", "12"}, {"color", "ffffff"}}},
          {"msg", {{"size", "11"}, {"color", "ffffff"}}},
          {"box", {{"color", "333333"}, {"borderRadius", 3}, {"tx", {{"color", "ffffff"}}}}},
          {"boxUnits",
           {{"color", "333333"},
            {"borderRadius", 3},
            {"height", 46},
            {"tx", {{"color", "ffffff"}, {"size", 12}, {"font", regular}}}}},
          {"boxUnitsSale", {{"tx", {{"size", 14}, {"font", "Lalezar-Regular.ttf"}}}}},
          {"boxUnlocked", {{"color", "dadada"}}}}},
    };
}

// ---- start ----------------------------------------------------------------------------

void initGame() {
    Shell& s = shell();
    qd::App& a = qd::app();
    // 1-3. The stored choices.
    std::string code = textProperty("SYNCID");
    // The shell and the framework's object get the same value, with "none" standing for a missing
    // code.
    s.ezID = code.empty() ? "none" : code;
    a.ezID = s.ezID;
    // Only the exact text "ON" switches it on; a missing property or other text means off.
    s.vibrate = textProperty("vibrate") == "ON";
    Value syncConnect = a.getProp("syncConnect");
    // Both the JSON value false and the text "false" count, as the home screen stores the text.
    // Anything else, a missing property included, gives true; the home screen then clears the
    // switch itself if no code is stored.
    s.connected = !(syncConnect == Value(false) || syncConnect == Value("false"));
    // 4.
    engine::native::setStatusBarHidden(true);
    // Immersive sticky mode exists on Android only: the system bars stay hidden, and a swipe
    // brings them back for a moment.
    if (engine::device::platform() == "android") {
        engine::native::setSystemUiMode(engine::native::SystemUiMode::ImmersiveSticky);
    }
    // 5-6.
    Value settings = buildSettings();
    // Goes straight onto the application object and not into the settings record, and is assigned
    // even when it is empty.
    a.quendleApiURL = qd::config::serverSetting("api.url");
    // 7.
    qd::CustUI hooks;
    // The table is filled completely before it is handed over, because init starts the request
    // whose answer ends in procConfig.
    hooks.procConfig = s.procConfig;
    hooks.newPanel = s.newPanel;
    hooks.settingsExtraButtons = s.settingsExtraButtons;
    hooks.backKey = editSessionBackKey;
    installLinkHooks(hooks);
    // The table is moved away here, so hooks must not be used after this line.
    a.setCustUI(std::move(hooks));
    // 8. The configuration answer comes later and ends in procConfig.
    a.init(settings);
    // 9.
    a.audio->registerSounds(appSounds());
    // 10-12.
    s.cc1 = {31 / 255.0, 32 / 255.0, 40 / 255.0};
    // Dividing by 255.0 keeps the fraction, about 0.12 for 31; with the integer 255 the result
    // would be 0.
    s.cc2 = {31 / 255.0, 32 / 255.0, 55 / 255.0};
    // This and the two fonts below must be set before buildStyle, which copies them into the alert
    // styles.
    s.btnclr = "1b47c2";
    s.shake = textProperty("shake") == "ON";
    s.font1 = "Kanit-Regular.ttf";
    s.btnfont1 = "Kanit-ExtraBold.ttf";
    // 13.
    Value style = buildStyle();
    // 14.
    // A code that names no profile changes nothing.
    if (std::string remote = textProperty("bvremote"); !remote.empty()) s.setRemoteType(remote, false);
    // 15. The edit session keeps the device awake while it records.
    engine::native::setIdleTimerEnabled(true);
    // 16-17.
    a.setStyles(std::move(style));
    // Comes last because the home screen's build reads the connected switch, the button colour and
    // the fonts set above.
    a.goHome();
}

}  // namespace brevola
