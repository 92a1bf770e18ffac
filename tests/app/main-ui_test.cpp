// The app's start: the stored choices initGame reads, the settings and style
// records, the framework's init, the sounds, the way home and the forwarding
// of suspend and resume.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "engine/host/test_host.h"
#include "engine/input/events.h"
#include "engine/native/system.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "engine/time/scheduler.h"
#include "qd/app-audio.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/gamecenter/gamecenter.h"

using nlohmann::json;

namespace {

// Test fixture that resets the shell, the app and the Game Center flag but leaves startApp to each
// test, because the start reads stored properties and server settings at that moment. A test must
// put both in place first.
class AppStartUp : public ::testing::Test {
protected:
    engine::host::TestHost host;

    void SetUp() override {
        qd::config::setServerSettings(apptest::serverSettings());
        brevola::resetShell();
        qd::resetApp();
        // Cleared here so that the true seen after the start can only have been set by the start
        // itself.
        qd::gamecenterhack = false;
        brevola::config::applyEngineConfig();
    }
    // gtest runs TearDown before the fixture's members are destroyed, so the app and shell are
    // dropped while the test host still exists.
    void TearDown() override { apptest::dropAppAndShell(); }

    // Properties stored by an earlier run.
    void store(const json& properties) {
        for (auto it = properties.begin(); it != properties.end(); ++it) qd::app().setProp(it.key(), it.value());
    }
};

TEST_F(AppStartUp, ReadsTheStoredChoices) {
    struct Case {
        json properties;
        std::string ezID;
        bool vibrate, shake, connected;
    };
    // The rows fix how loosely each value is read. An empty SYNCID counts as no code, syncConnect
    // may be a boolean or its text and defaults to true, and the two switches need the exact text
    // "ON": the "on" in the last row leaves shake off.
    const std::vector<Case> cases = {
        {json::object(), "none", false, false, true},  // first launch
        {{{"SYNCID", "AB12CD"}, {"vibrate", "ON"}, {"shake", "ON"}, {"syncConnect", true}}, "AB12CD", true, true, true},
        {{{"SYNCID", ""}, {"vibrate", "OFF"}, {"syncConnect", "true"}}, "none", false, false, true},
        {{{"SYNCID", "AB12CD"}, {"syncConnect", false}}, "AB12CD", false, false, false},
        {{{"SYNCID", "AB12CD"}, {"syncConnect", "false"}, {"shake", "on"}}, "AB12CD", false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.properties.dump());
        brevola::resetShell();
        qd::resetApp();
        // Each row must start without the keys of the row before. Row three stores no "shake", so
        // the "ON" of row two could otherwise show through.
        engine::storage::removeFile("globalProperties.json", engine::storage::Folder::ApplicationSupport);
        store(c.properties);
        brevola::startApp();
        const auto& s = brevola::shell();
        EXPECT_EQ(s.ezID, c.ezID);
        EXPECT_EQ(qd::app().ezID, c.ezID);  // the device id of the usage events
        EXPECT_EQ(s.vibrate, c.vibrate);
        EXPECT_EQ(s.shake, c.shake);
        // The home screen changes `connected` when it finds no code; the value read at start is what
        // the start left, so compare only where a code is stored.
        if (c.ezID != "none") {
            EXPECT_EQ(s.connected, c.connected);
        }
        // No row stores a controller profile, so the remote stays off in all of them.
        EXPECT_FALSE(s.remoteEnabled);
    }
}

// Time is not advanced until the fade at the end, so all the earlier checks see what startApp left
// behind before it returned.
TEST_F(AppStartUp, StartsTheFrameworkWithTheAppsSettingsAndGoesHome) {
    brevola::startApp();
    qd::App& a = qd::app();

    EXPECT_TRUE(qd::gamecenterhack);
    EXPECT_TRUE(engine::native::statusBarHidden());
    EXPECT_TRUE(engine::native::idleTimerEnabled());
    EXPECT_EQ(engine::time::frameRate(), 30);
    EXPECT_EQ(engine::native::systemUiMode(), engine::native::SystemUiMode::ImmersiveSticky);  // an Android device

    // The settings record: built-in values, and the addresses and credentials from the server settings.
    const json& st = a.settings;
    EXPECT_EQ(st["version"], "2.26");
    EXPECT_EQ(st["quendleId"], "brevola");
    EXPECT_EQ(st["quendleName"], "Brevola Mobile");
    EXPECT_EQ(st["device"]["orientation"], "portrait");
    // Whole-object comparison also fails on an extra key or another type: "on" has to be the text
    // "true", not a boolean.
    EXPECT_EQ(st["sync"], json({{"on", "true"}, {"ver", 1}, {"url", "https://content.test/brv/"}}));
    EXPECT_EQ(st["overlaySettings"], json({{"sndVol", true}, {"iconColor", "ffffff"}, {"hideAbout", true}}));
    EXPECT_EQ(st["api"], json({{"appuserid", apptest::kUserId}, {"appsecret", apptest::kSecret}}));
    EXPECT_EQ(st["package"], "com.example.brevola");
    EXPECT_EQ(st["appStore"], json({{"iOSAppId", "123456"}, {"supportedAndroidStores", {"google"}}}));
    EXPECT_EQ(st["remoteImagePath"], "https://img.test/");
    EXPECT_EQ(st["text"], json({{"share", ""}, {"shareEmail", ""}, {"shareSms", ""}}));
    // The record is const, where operator[] needs an existing key. value() with a default turns a
    // missing key into a failed comparison instead.
    EXPECT_EQ(st["social"].value("shareLink", ""), "https://www.test/download");
    EXPECT_EQ(st.value("display", json()), json({{"colorBackground", "1a1a1a"}}));
    const json effects = st.value("sceneEffects", json::object());
    EXPECT_TRUE(effects.value("openSceneOptions", json()).is_object());
    EXPECT_TRUE(effects.value("closeSceneOptions", json()).is_object());
    EXPECT_EQ(st.value("store", json()), json::object());  // no initial units
    EXPECT_EQ(st["debug"]["on"], true);                    // the test device is a simulator: no usage events
    EXPECT_EQ(st["social"]["shareImage"], "Icon-xxxhdpi.png");
    EXPECT_EQ(st["leveldisp"]["levelDef"]["img"]["cols"], 4);
    EXPECT_FALSE(st["leveldisp"]["chapterDef"].contains("display"));
    EXPECT_EQ(a.quendleApiURL, "https://api.test/");

    // init ran: the configuration request went to the configured product API.
    EXPECT_TRUE(a.initDone);
    // The fake HTTP layer holds the request unanswered, so its address can be read here. The
    // pointer is null when no such request was made, hence the ASSERT before it is used.
    auto* config = engine::net::fakeHttp()->pending("/v1/appconfig");
    ASSERT_NE(config, nullptr);
    // rfind with position 0 can match only at the start, so this is a prefix test and leaves room
    // for query parameters after the path.
    EXPECT_EQ(config->url.rfind("https://api.test/brevola/v1/appconfig", 0), 0u) << config->url;

    // Sounds: every app sound at 0.3, the framework's panel sounds silent.
    for (const char* name : {"click", "click1", "click2", "countdown_click", "countdown_go", "countdown_start"}) {
        auto entry = a.audio->sound(name);
        ASSERT_NE(entry, nullptr) << name;
        // An exact comparison works because 0.3 has to arrive as the same double, with no
        // arithmetic on the way.
        EXPECT_EQ(entry->vol, 0.3) << name;
        EXPECT_NE(entry->au, 0u) << name;  // the file was found
    }
    // Silence is expressed by a null entry inside an existing set of system sounds, so both halves
    // are checked: the set is there and the panel sound in it is null.
    EXPECT_TRUE(a.audio->hasSys());
    EXPECT_EQ(a.audio->sysSound("panelOpen"), nullptr);

    // Style: fonts and the accent colour.
    EXPECT_EQ(a.style["font"]["h1"], json({{"font", "Kanit-Regular.ttf"}, {"size", "12"}, {"color", {1, 1, 1}}}));
    EXPECT_EQ(a.style["font"]["tx"]["font"], "Roboto-Regular.ttf");
    // For these two fonts only the shape counts: the size is text, not a number, and the colour
    // has three components.
    for (const char* f : {"h2", "tx2"}) {
        SCOPED_TRACE(f);
        const json& font = a.style["font"][f];
        EXPECT_TRUE(font["font"].is_string());
        EXPECT_TRUE(font["size"].is_string());
        EXPECT_EQ(font["color"].size(), 3u);
    }
    EXPECT_EQ(a.style["hint"], json({{"color", "8e73d5"}}));
    EXPECT_TRUE(a.style["alerts2"]["a1"].is_object());
    EXPECT_TRUE(a.style["alerts2"]["a2"].is_object());
    EXPECT_EQ(a.style["alerts"]["a1"]["btn"]["bgColorMain"], "1b47c2");
    EXPECT_EQ(a.style["alerts"]["a1"]["txTitle"]["font"], "Kanit-ExtraBold.ttf");
    EXPECT_EQ(a.style["alerts"]["a2"]["marginTx"], 25);
    EXPECT_EQ(a.style["alerts"]["a2"]["txBtn"]["size"], "18");
    EXPECT_EQ(a.style["panel"]["p1"]["bgTitleColor"], "930391");
    EXPECT_EQ(a.style["button"]["b1"]["opacity"], 0.2);
    // The key has to be absent altogether; a null or zero value would fail here.
    EXPECT_FALSE(a.style["button"]["b1"].contains("spacing"));
    EXPECT_FALSE(a.style["shop"]["tx"].contains("font"));

    // The app's hooks; every other hook point keeps the framework's default.
    EXPECT_TRUE(a.custui.procConfig);
    EXPECT_TRUE(a.custui.newPanel);
    EXPECT_TRUE(a.custui.settingsExtraButtons);
    EXPECT_FALSE(a.custui.goHome);
    EXPECT_TRUE(a.custui.backKey) << "a session being filmed asks before the key leaves it";
    EXPECT_FALSE(a.custui.showAlert);

    // Home with the 90 ms fade.
    EXPECT_EQ(engine::scene::currentSceneName(), "main-intro");
    EXPECT_EQ(a.lastScene, "main-intro");
    EXPECT_TRUE(engine::scene::inTransition());
    // The clock stops one millisecond short of the fade's end and then takes the last step, 89 + 1
    // = 90, which pins the length from both sides.
    host.advance(89);
    EXPECT_TRUE(engine::scene::inTransition());
    host.advance(1);
    EXPECT_FALSE(engine::scene::inTransition());
}

TEST_F(AppStartUp, RestoresTheStoredControllerProfile) {
    struct Case {
        json stored;
        bool enabled;
        std::string code;
    };
    // Only a known profile code switches the remote on. Empty, unknown and null values all fall
    // back to "z1" with the remote off.
    const Case cases[] = {
        {"zps4", true, "zps4"},
        {"", false, "z1"},
        {"nosuchprofile", false, "z1"},
        {nullptr, false, "z1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.dump());
        brevola::resetShell();
        qd::resetApp();
        // Every row writes this one key, so the rows replace each other's value and the stored
        // file needs no removal between them.
        qd::app().setProp("bvremote", c.stored);
        brevola::startApp();
        EXPECT_EQ(brevola::shell().remoteEnabled, c.enabled);
        EXPECT_EQ(brevola::shell().remoteCode, c.code);
        // The fallback lives in the shell only: after "nosuchprofile" the shell says "z1" while
        // the property still holds the unknown code.
        EXPECT_EQ(qd::app().getProp("bvremote"), c.stored);  // not stored again
    }
}

TEST_F(AppStartUp, NothingSecretOrAddressIsBuiltIn) {
    // Replaces the settings from SetUp and has to come before startApp, which copies them into the
    // record.
    qd::config::setServerSettings(json::object());
    brevola::startApp();
    const json& st = qd::app().settings;
    // With no server settings the api entry is still there as an empty object, while the other
    // values are left out key by key.
    EXPECT_EQ(st["api"], json::object());
    EXPECT_FALSE(st["sync"].contains("url"));
    EXPECT_FALSE(st.contains("package"));
    EXPECT_FALSE(st.contains("remoteImagePath"));
    EXPECT_FALSE(st["appStore"].contains("iOSAppId"));
    EXPECT_EQ(qd::app().quendleApiURL, "");
}

TEST_F(AppStartUp, ForwardsSuspendAndResumeOnceTheEditSessionListens) {
    brevola::startApp();
    // Before any edit session: nothing to call, nothing breaks.
    host.system(engine::input::SystemEventType::Suspend);
    host.system(engine::input::SystemEventType::Resume);

    std::vector<std::string> seen;
    // The hook is looked up when the event arrives, so assigning it after the start is enough.
    brevola::shell().sysTimeUpdate = [&](const std::string& phase) { seen.push_back(phase); };
    host.system(engine::input::SystemEventType::Suspend);
    host.system(engine::input::SystemEventType::Resume);
    host.system(engine::input::SystemEventType::Exit);
    // Comparing the full list shows that the two events sent before the hook was set are not
    // replayed, that order is kept and that Exit is not passed on.
    EXPECT_EQ(seen, (std::vector<std::string>{"suspend", "resume"}));
}

}  // namespace
