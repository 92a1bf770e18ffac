// Navigation, the back key, the tap router, the store links, and the server settings.
#include <gtest/gtest.h>

#include "engine/codec/json.h"

#include <cstdlib>

#include "engine/codec/json.h"
#include "engine/device/device.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/input/dispatch.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/debuglog.h"
#include "qd/qd_test_support.h"

namespace sc = engine::scene;
namespace net = engine::net;
using nlohmann::json;

namespace {

// The tests look only at which scene or overlay name is current, so the registered scenes need no
// content.
struct Blank : sc::Scene {};

// Runs the app against a fake host with three registered names: the home scene, a second scene and
// an overlay. Scene changes take time to finish, so tests call settle() before they read a name.
class AppNavigation : public ::testing::Test {
protected:
    engine::host::TestHost host;

    void SetUp() override {
        // The site and service addresses are the bases of the app's links, and "fb" is the target
        // that the tap router test opens.
        qd::config::setServerSettings(
            {{"web",
              {{"site", "https://web.test"}, {"service", "https://svc.test"}, {"fb", "https://social.test/brevola"}}}});
        qd::resetApp();
        for (const char* name : {"main-intro", "sceneEditList", "overlayHelp"}) {
            sc::registerScene(name, [] { return std::make_unique<Blank>(); });
        }
    }
    void TearDown() override {
        qd::resetApp();
        qd::config::reload();
    }

    qd::App& started() {
        qd::App& a = qd::app();
        a.init(qdtest::appSettingsRecord());
        return a;
    }
    // Half a second outlasts the scene changes used here, including the 300 ms fade set in one
    // test.
    void settle() { host.advance(500); }
};

TEST_F(AppNavigation, GotoSceneSetsLastSceneAndOverlaysDoNot) {
    qd::App& a = started();
    EXPECT_EQ(a.lastScene, "");
    a.gotoScene("sceneEditList");
    settle();
    EXPECT_EQ(a.lastScene, "sceneEditList");
    a.showOverlay("overlayHelp");
    settle();
    EXPECT_EQ(sc::overlayName(), "overlayHelp");
    EXPECT_EQ(a.lastScene, "sceneEditList");
}

TEST_F(AppNavigation, BackKey) {
    struct Case {
        const char* scene;
        bool overlay;
        bool handled;
        const char* after;
    };
    // The key closes an open overlay first, otherwise leads back to main-intro. With neither to do
    // it is reported as unhandled, which leaves it to the caller.
    const Case cases[] = {
        {"main-intro", false, false, "main-intro"},
        {"main-intro", true, true, "main-intro"},
        {"sceneEditList", false, true, "main-intro"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.overlay ? " + overlay" : ""));
        started();
        sc::gotoScene(c.scene);
        settle();
        if (c.overlay) {
            sc::showOverlay("overlayHelp");
            settle();
        }
        EXPECT_FALSE(host.key("back", engine::input::KeyPhase::Down));  // only "up" counts
        EXPECT_EQ(host.key("back", engine::input::KeyPhase::Up), c.handled);
        settle();
        EXPECT_EQ(sc::currentSceneName(), c.after);
        EXPECT_EQ(sc::overlayName(), "");
        // The next pass calls init again and must do so on a new app.
        qd::resetApp();
    }
    // With the hook, the framework neither goes home nor looks at the scenes.
    qd::App& a = started();
    sc::gotoScene("sceneEditList");
    settle();
    int calls = 0;
    qd::CustUI hooks;
    // True on the first call and false on the second, so the two checks below show that the key's
    // result is the hook's own answer. A false from the hook does not fall through to the
    // framework's rule.
    hooks.backKey = [&](const engine::input::KeyEvent&) { return ++calls == 1; };
    a.setCustUI(hooks);
    EXPECT_TRUE(host.key("back", engine::input::KeyPhase::Up));
    EXPECT_FALSE(host.key("back", engine::input::KeyPhase::Up));
    settle();
    EXPECT_EQ(sc::currentSceneName(), "sceneEditList");
    EXPECT_EQ(a.backKeyDefault(), true) << "the framework's rule, for a hook to fall back on";
    settle();
    EXPECT_EQ(sc::currentSceneName(), "main-intro");
}

TEST_F(AppNavigation, BackKeyLeavesAnOpenAlertAndItsSceneAlone) {
    for (bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "with the hook" : "framework");
        qd::App& a = started();
        int hookCalls = 0;
        if (hooked) {
            qd::CustUI hooks;
            // This hook would claim the key whenever asked, so a count of 0 at the end proves that
            // the open alert is dealt with before the hook.
            hooks.backKey = [&](const engine::input::KeyEvent&) { return ++hookCalls > 0; };
            a.setCustUI(hooks);
        }
        sc::gotoScene("sceneEditList");
        settle();
        a.showAlert("Save Edit Session", "Save this edit session", json::array({"Save Session", "Continue Editing"}));
        // Kept to check that the same popup is still open afterwards, not a new one in its place.
        auto asked = a.alertPopup;
        EXPECT_TRUE(host.key("back", engine::input::KeyPhase::Up));
        settle();
        EXPECT_EQ(sc::currentSceneName(), "sceneEditList");
        EXPECT_EQ(a.alertPopup, asked);
        EXPECT_EQ(hookCalls, 0);
        // Also drops the hook, which refers to hookCalls, before that variable goes out of scope.
        qd::resetApp();
    }
}

TEST_F(AppNavigation, HideOverlayTakesTheSettingsDefaults) {
    qd::App& a = started();
    sc::gotoScene("main-intro");
    settle();
    // With a 300 ms fade the overlay is still there after 100 ms and gone by 400 ms, which shows
    // that hideOverlay() without arguments uses this record.
    a.settings["sceneEffects"] = {{"hideOverlayOptions", {{"effect", "fade"}, {"time", 300}}}};
    a.showOverlay("overlayHelp");
    settle();
    a.hideOverlay();
    host.advance(100);
    EXPECT_EQ(sc::overlayName(), "overlayHelp");  // still fading
    host.advance(300);
    EXPECT_EQ(sc::overlayName(), "");
    // Without the record it goes at once.
    a.settings.erase("sceneEffects");
    a.showOverlay("overlayHelp");
    settle();
    a.hideOverlay();
    host.advance(1);
    EXPECT_EQ(sc::overlayName(), "");
}

// The router acts on each field in order: navigation, then links, then sharing.
TEST_F(AppNavigation, TapRouter) {
    using engine::native::testing::openedUrls;
    qd::App& a = started();
    sc::gotoScene("sceneEditList");
    settle();
    auto& layer = engine::display::stage().scenes();
    // Large enough to lie under the tap at (10, 10).
    auto button = layer.addRect(0, 0, 320, 480);
    // "home" leads to main-intro, "fb" is looked up among the configured web addresses, and
    // "share-email" becomes the label of a social event.
    button->fields = {{"gotoScene", "home"}, {"gotoLink", "fb"}, {"gotoShare", "share-email"}};
    button->addTapListener([&](const engine::input::TapEvent& e) { return a.onTap(e); });
    // Cleared just before the tap, so the one request counted below is the share event.
    net::fakeHttp()->clear();
    host.tap(10, 10);
    settle();
    EXPECT_EQ(sc::currentSceneName(), "main-intro");
    EXPECT_EQ(a.lastScene, "main-intro");
    EXPECT_EQ(openedUrls(), std::vector<std::string>{"https://social.test/brevola"});
    ASSERT_EQ(net::fakeHttp()->requests().size(), 1u);
    EXPECT_NE(net::fakeHttp()->last()->url.find("&event=social&data=act%3Ashare%2Fshare%2Demail%3B"),
              std::string::npos);
    // The listener holds a reference to the app, while the button belongs to the stage; it is
    // taken off before TearDown resets the app.
    button->removeSelf();
}

TEST_F(AppNavigation, LinksAndStoreAddresses) {
    qd::App& a = started();
    // The xtr value joins app name, version and platform with hyphens.
    const std::string suffix = "?xtr=brevola-2.26-android&gameType=brevola";
    ASSERT_TRUE(a.appLinks);
    EXPECT_EQ((*a.appLinks)["app"], "https://web.test/brevola" + suffix);
    EXPECT_EQ((*a.appLinks)["moregames"],
              "https://svc.test/quendle-moregames" + suffix + "&store=google&quendleid=brevola");
    // The account link carries its own query and none of the tracking suffix.
    EXPECT_EQ((*a.appLinks)["account_pass"], "https://svc.test/account?resetpass=true");
    EXPECT_EQ(a.getAppStoreLink(), "https://play.google.com/store/apps/details?id=com.example.brevola");

    // The store of the device, not its platform, picks the link: the platform is still android
    // here.
    engine::device::fake()->edit().store = "apple";
    EXPECT_EQ(a.getAppStoreLink(), "https://apps.apple.com/us/app/brevola/id123456");
    // These settings change the next link at once: the app id replaces the last path part and the
    // tracking id follows a "?".
    a.settings["appStore"] = {{"iOSAppId", "id999"}, {"iOSTrackingId", "pt=1"}};
    EXPECT_EQ(a.getAppStoreLink(), "https://apps.apple.com/us/app/brevola/id999?pt=1");
    a.settings.erase("appStore");
    // With no appStore record the link falls back on the app's own web page.
    EXPECT_EQ(a.getAppStoreLink(), "https://web.test/brevola" + suffix);

    EXPECT_EQ(a.getOrientation(), "portrait");
    a.settings.erase("device");
    // Without the device record the orientation is landscape.
    EXPECT_EQ(a.getOrientation(), "landscape");
}

// ---- server settings ------------------------------------------------------------------------

TEST(ServerSettings, EnvironmentOverTheFileAndSecretsLeftOut) {
    const std::string file = R"({"api": {"url": "https://file.test/", "appuserid": "FILEUSER"},
                                 "sync": {"url": "https://content.test/brv/"}})";
    // Stands in for the process environment, so the test does not depend on real variables;
    // nullopt means unset.
    auto env = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "BREVOLA_API_SECRET") return "ENVSECRET";
        if (std::string(name) == "BREVOLA_API_URL") return "https://env.test/";
        return std::nullopt;
    };
    json s = qd::config::readServerSettings(file, env);
    // The merge works field by field: the url comes from the environment over the file, the user
    // id from the file, and the secret from the environment alone.
    EXPECT_EQ(s["api"], json({{"url", "https://env.test/"}, {"appuserid", "FILEUSER"}, {"appsecret", "ENVSECRET"}}));
    EXPECT_EQ(s["sync"]["url"], "https://content.test/brv/");
    // The whole api record goes, its url included, while sync stays.
    EXPECT_EQ(qd::config::redactSecrets(s), json({{"sync", {{"url", "https://content.test/brv/"}}}}));
    // A secret nested in another record is removed by its key, and its neighbour b is kept.
    EXPECT_EQ(qd::config::redactSecrets({{"a", {{"appsecret", "x"}, {"b", 1}}}}), json({{"a", {{"b", 1}}}}));
    // A value built deeper than any parsed one is cut at the JSON depth bound, never a stack overflow.
    json deep = json::array();
    for (int i = 0; i < 100000; ++i) {
        json outer = json::array();
        // Moving the inner array wraps it without copying the layers built so far.
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    const int bound = engine::codec::kMaxJsonDepth;
    // The output has exactly `bound` opening brackets, a null where the rest was cut, and as many
    // closing ones.
    EXPECT_EQ(engine::codec::dumpJson(qd::config::redactSecrets(deep)),
              std::string(bound, '[') + "null" + std::string(bound, ']'));

    // A file that is no JSON object counts as empty; nothing is built in.
    EXPECT_EQ(qd::config::readServerSettings(std::string("[1]"), {}), json::object());
    EXPECT_EQ(qd::config::readServerSettings(std::nullopt, {}), json::object());
}

TEST(ServerSettings, FileNamedByTheEnvironment) {
    // This test has no fixture, so it makes its own host before asking for a folder path.
    engine::host::TestHost host;
    const std::string path = engine::storage::folderPath(engine::storage::Folder::Temporary) + "/s.json";
    ASSERT_TRUE(engine::storage::writeFileAtomic(path, R"({"api": {"url": "https://named.test/"}})"));
    ::setenv("BREVOLA_SETTINGS", path.c_str(), 1);
    qd::config::reload();
    EXPECT_EQ(qd::config::serverSetting("api.url"), "https://named.test/");
    // A setting that is absent reads as an empty string.
    EXPECT_EQ(qd::config::serverSetting("api.appsecret"), "");
    ::unsetenv("BREVOLA_SETTINGS");
    // Read again once the variable is unset, or later tests would still see the named file's
    // address.
    qd::config::reload();
}

// The configuration listener's log line leaves the credentials out.
TEST_F(AppNavigation, ConfigurationLogLeavesSecretsOut) {
    std::vector<std::string> lines;
    qd::App& a = started();
    a.debuglog->setConsole([&](const std::string& line) { lines.push_back(line); });
    // init has left this request waiting, so the console can be attached before the reply arrives.
    auto* r = engine::net::fakeHttp()->pending("/v1/appconfig");
    ASSERT_NE(r, nullptr);
    engine::net::fakeHttp()->answer(r->id, 200,
                                    R"({"api": {"appuserid": "CFGUSER", "appsecret": "CFGSECRET"}, "x": 1})");
    // Only the log text is stripped; the app keeps the credentials it was sent.
    EXPECT_EQ(a.appSettings["api"]["appsecret"], "CFGSECRET");
    bool sawResponse = false;
    for (const auto& line : lines) {
        EXPECT_EQ(line.find("CFGSECRET"), std::string::npos) << line;
        EXPECT_EQ(line.find("CFGUSER"), std::string::npos) << line;
        sawResponse = sawResponse || line.find("event.response {\"x\":1}") != std::string::npos;
    }
    // The checks in the loop would also pass if nothing had been logged, so this one requires that
    // the response line appeared, reduced to {"x":1}.
    EXPECT_TRUE(sawResponse);
}

}  // namespace
