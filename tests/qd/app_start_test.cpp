// Starting the framework with init: the requests it sends, in order, and what
// the configuration answer switches (the network played by hand).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/system.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "engine/storage/files.h"
#include "fixtures/product_api.h"
#include "qd/app.h"
#include "qd/config.h"
#include "qd/qd_test_support.h"

namespace net = engine::net;
using nlohmann::json;

namespace {

// Ends in a slash because the expected addresses append their path directly.
const std::string kApi = "https://api.test/";
const std::string kTracking = "?appType=brevola&ver=2.26&store=google&platform=Android";

// The host runs with its default options, so requests are recorded and stay pending until a test
// answers them, and timers fire only through host.advance. Both make the exact order and the exact
// millisecond testable.
class AppStart : public ::testing::Test {
protected:
    engine::host::TestHost host;
    std::vector<std::string> steps;  // what the hooks saw, in order
    std::vector<const net::HttpReply*> procEvents;
    // Counted apart from steps, which also holds the setting-change entries.
    int procCalls = 0;

    void SetUp() override {
        qd::config::setServerSettings({{"api", {{"url", kApi}}}});
        qd::resetApp();
    }
    void TearDown() override {
        // The hooks installed by start capture this fixture, so the app is reset before the
        // fixture goes.
        qd::resetApp();
        qd::config::reload();
    }

    net::FakeHttp& http() { return *net::fakeHttp(); }

    // Loads the object, installs recording hooks and calls init.
    qd::App& start(json settings = qdtest::appSettingsRecord()) {
        qd::App& a = qd::app();
        qd::CustUI hooks;
        hooks.procConfig = [this](const net::HttpReply* event) {
            ++procCalls;
            // The body is recorded along with the name, so a test can tell which answer reached
            // the hook; a null event is written as "null".
            steps.push_back(std::string("procConfig:") + (event ? event->response : "null"));
        };
        a.setCustUI(hooks);
        // Reads appSettings at the moment of the call, so the recorded text proves that the answer
        // was stored before the callbacks ran.
        a.notifySettingChange([this] { steps.push_back("settingChange:" + qd::app().appSettings.dump()); });
        a.init(settings);
        return a;
    }

    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& r : net::fakeHttp()->requests()) out.push_back(r.url);
        return out;
    }

    // Finds a request that is still unanswered. After another goInitApp it therefore gives the new
    // request and not the one answered before; the result is null when none is open.
    const net::RecordedRequest* pendingConfig() { return http().pending("/v1/appconfig"); }

    int countRequests(const std::string& part) const {
        int n = 0;
        // The comparison adds 0 or 1. Answered requests count too, back to the last clear().
        for (const auto& r : net::fakeHttp()->requests()) n += r.url.find(part) != std::string::npos;
        return n;
    }

    // Builds the signed tail of an address: m is the HMAC-SHA512 in hex, keyed with the secret,
    // over the user id, a dash and k. The sess value stays at the start second whatever time is
    // passed in.
    std::string signature(long long seconds) const {
        std::string k = std::to_string(seconds);
        return "&uid=" + qdtest::kUserId + "&k=" + k +
               "&m=" + fixtures::hmacSha512HexForTest(qdtest::kSecret, qdtest::kUserId + "-" + k) +
               "&sess=" + std::to_string(qdtest::kStartSeconds);
    }

    void answerConfig(const json& cfg) {
        auto* r = pendingConfig();
        // A fatal failure returns from this helper only, so the calling test goes on; the check is
        // here to keep r->id from reading through null.
        ASSERT_NE(r, nullptr);
        http().answer(r->id, 200, cfg.dump());
    }
};

// ---- the start: exact requests in order ------------------------------------------------------

TEST_F(AppStart, FirstRunSendsInitEventThenConfigurationRequest) {
    qd::App& a = start();
    // The expected text escapes the dash as %2D and the dot as %2E as well. Decoded it reads
    // "act:init/1;did:-;ver:2.26;store:google;model:desktop;plat:android".
    const std::string data =
        "act%3Ainit%2F1%3Bdid%3A%2D%3Bver%3A2%2E26%3Bstore%3Agoogle%3Bmodel%3Adesktop%3Bplat%3Aandroid";
    // Comparing the whole list checks the order, event before configuration, and that init sends
    // no third request.
    ASSERT_EQ(urls(), (std::vector<std::string>{
                          kApi + "brevola/v1/event" + kTracking + "&event=app&data=" + data + "&gameType=brevola" +
                              signature(qdtest::kStartSeconds),
                          kApi + "brevola/v1/appconfig" + kTracking + "&runct=1",
                      }));
    EXPECT_EQ(http().requests()[1].method, net::Method::Get);
    EXPECT_EQ(a.runct, 1);
    EXPECT_TRUE(a.newInstall);
    // The new count is already stored here, before the configuration has been answered.
    EXPECT_EQ(a.getProp("appRun"), json(1));
    EXPECT_EQ(a.run.timeStart, qdtest::kStartSeconds);
    EXPECT_EQ(a.qdapiname, "brevola");
    EXPECT_TRUE(a.firstInit);
}

TEST_F(AppStart, LaterRunCountsOnAndSendsLoadEvent) {
    {
        // Plays an earlier run. The properties outlive the app object, while the reference does
        // not, so the block ends its scope before the reset.
        qd::App& a = qd::app();
        a.setProp("appRun", 6);
        a.setProp("pushID", "push 1");
    }
    qd::resetApp();
    qd::App& a = start();
    ASSERT_EQ(http().requests().size(), 2u);
    // The stored 6 becomes run 7, and with a count already stored the action is "load" where a
    // first run sends "init".
    EXPECT_NE(http().requests()[0].url.find("&event=app&data=act%3Aload%2F7%3Bdid%3A%2D%3B"), std::string::npos);
    EXPECT_EQ(http().requests()[1].url, kApi + "brevola/v1/appconfig" + kTracking + "&runct=7&pushid=push%201");
    EXPECT_EQ(a.runct, 7);
    EXPECT_FALSE(a.newInstall);
    EXPECT_EQ(a.getProp("appRun"), json(7));
}

// A stored count that no int holds counts as 0, as text that is no number does,
// so the run after it is 1 and the count (and the clean-up on every fifth run) goes on.
TEST_F(AppStart, RunCountFromAStoredValueOutOfRange) {
    // 4.5 loses its fraction and then counts up to 5. 2147483646 can still go up to the largest
    // int; 2147483647 cannot, so the count starts again at 1 without overflowing.
    const std::pair<json, int> cases[] = {
        {4, 5}, {"4", 5}, {4.5, 5}, {"abc", 1}, {1e300, 1}, {-1e300, 1}, {2147483646, 2147483647}, {2147483647, 1},
    };
    for (const auto& [stored, count] : cases) {
        SCOPED_TRACE(stored.dump());
        qd::resetApp();
        http().clear();
        // The value is written through one app object, and the reset after it makes start() read
        // the count back as a new run would.
        qd::app().setProp("appRun", stored);
        qd::resetApp();
        qd::App& a = start();
        EXPECT_EQ(a.runct, count);
        EXPECT_EQ(a.getProp("appRun"), json(count));
        // Holds even where the count is 1 again: a stored value, readable or not, means that this
        // is no new install.
        EXPECT_FALSE(a.newInstall);
    }
}

TEST_F(AppStart, AddressSetBeforeInitAndHookTextAreUsed) {
    qd::App& a = qd::app();
    // An address already on the object wins over the one from the server settings that SetUp
    // installed.
    a.quendleApiURL = "https://other.test/";
    qd::CustUI hooks;
    hooks.getConfigInitData = [] { return std::string("&extra=1"); };
    a.setCustUI(hooks);
    a.init(qdtest::appSettingsRecord());
    // The hook's text goes between the common parameters and the run count. last() is the
    // configuration request because the start event goes out before it.
    EXPECT_EQ(http().last()->url, "https://other.test/brevola/v1/appconfig" + kTracking + "&extra=1&runct=1");
}

// ---- the configuration answer ------------------------------------------------------------------

TEST_F(AppStart, AnswerIsStoredThenCallbacksThenHookAndTimersFollow) {
    json settings = qdtest::appSettingsRecord();
    // Version 1 here against version 2 in the answer gives the sync check a newer version to look
    // for.
    settings["sync"] = {{"on", "true"}, {"ver", 1}, {"url", "https://content.test/brv/"}};
    qd::App& a = start(settings);
    const json cfg = {{"cfgUpdate", 60000},
                      {"sync", {{"on", "true"}, {"ver", 2}, {"url", "https://content.test/brv/"}}}};
    answerConfig(cfg);

    EXPECT_EQ(a.appSettings, cfg);
    ASSERT_EQ(steps.size(), 2u);
    // The recorded settings equal the new configuration, so it was in place before the first
    // callback ran.
    EXPECT_EQ(steps[0], "settingChange:" + cfg.dump());
    EXPECT_EQ(steps[1], "procConfig:" + cfg.dump());
    EXPECT_FALSE(a.firstInit);
    EXPECT_EQ(a.getSetting("cfgUpdate"), json(60000));
    EXPECT_EQ(a.getSetting("quendleId"), json("brevola"));  // falls back to the settings

    // The content sync check runs 500 ms after the answer.
    host.advance(499);
    EXPECT_EQ(countRequests("sync.json"), 0);
    host.advance(1);
    EXPECT_EQ(countRequests("sync.json"), 1);

    // The re-download 60 s after the answer: no run count, no new start event.
    const int events = countRequests("/v1/event");
    // 499 + 1 ms have passed since the answer, so this step ends at 59999 ms, one short of the
    // re-download.
    host.advance(60000 - 500 - 1);
    EXPECT_EQ(countRequests("/v1/appconfig"), 1);
    host.advance(1);
    ASSERT_EQ(countRequests("/v1/appconfig"), 2);
    EXPECT_EQ(http().last()->url, kApi + "brevola/v1/appconfig" + kTracking);
    EXPECT_EQ(countRequests("/v1/event"), events);
    EXPECT_EQ(a.runct, 1);
}

// A failed or unreadable answer calls procConfig alone: nothing stored, no
// callbacks, no timers, and the start-up actions stay due.
TEST_F(AppStart, FailedAnswersOnlyCallProcConfig) {
    struct Case {
        const char* name;
        // A function per case, because the request id is known only after start() and the failures
        // go through different calls of the fake.
        std::function<void(net::FakeHttp&, net::RequestId)> answer;
    };
    const Case cases[] = {
        {"html", [](net::FakeHttp& h, net::RequestId id) { h.answer(id, 200, "<html>gateway</html>"); }},
        {"http 500", [](net::FakeHttp& h, net::RequestId id) { h.answer(id, 500, R"({"cfgUpdate":1000})"); }},
        {"http 404", [](net::FakeHttp& h, net::RequestId id) { h.answer(id, 404, "{}"); }},
        {"empty", [](net::FakeHttp& h, net::RequestId id) { h.answer(id, 200, ""); }},
        {"json list", [](net::FakeHttp& h, net::RequestId id) { h.answer(id, 200, "[1,2]"); }},
        {"time-out", [](net::FakeHttp& h, net::RequestId id) { h.timeOut(id); }},
        {"refused", [](net::FakeHttp& h, net::RequestId id) { h.fail(id); }},
        {"over the body bound",
         [](net::FakeHttp& h, net::RequestId id) {
             // Leading spaces are legal in JSON, so this body would parse to {}. It is two bytes
             // over the bound, and its size alone makes it fail.
             h.answer(id, 200, std::string(net::kDefaultMaxBodyBytes, ' ') + "{}");
         }},
        {"nested too deep",
         [](net::FakeHttp& h, net::RequestId id) {
             // The brackets balance, so the depth of 60000 lists is the only thing wrong with this
             // body.
             h.answer(id, 200, R"({"a":)" + std::string(60000, '[') + std::string(60000, ']') + "}");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qd::resetApp();
        http().clear();
        steps.clear();
        procCalls = 0;
        qd::App& a = start();
        c.answer(http(), pendingConfig()->id);
        EXPECT_EQ(procCalls, 1);
        EXPECT_EQ(steps.size(), 1u);  // no setting-change callback
        EXPECT_EQ(a.appSettings, json::object());
        EXPECT_TRUE(a.firstInit);
        const auto before = http().requests().size();
        // Long enough to pass the 500 ms sync check and the 15 s clean-up; the count below shows
        // that neither sent a request.
        host.advance(20000);
        EXPECT_EQ(countRequests("/v1/appconfig"), 1);  // no re-download
        // Nothing else broke: events still go out.
        a.logEvent("test", "after", "x");
        EXPECT_EQ(http().requests().size(), before + 1);
    }
}

// A cfgUpdate that is no positive number counts as absent; a shorter one than
// a minute waits a minute, so an answer cannot make the app fetch it non-stop.
TEST_F(AppStart, CfgUpdateThatIsNoPositiveNumberCountsAsAbsent) {
    // The second value is the time of the re-download in milliseconds, or nothing where none may
    // come. Numeric text such as "30000" counts as a number, while true does not, and 59999 is
    // raised to 60000.
    const std::pair<json, std::optional<double>> cases[] = {
        {0, {}},          {-5, {}},       {"abc", {}}, {nullptr, {}}, {true, {}},     {json::object(), {}},
        {"30000", 60000}, {30000, 60000}, {1, 60000},  {"1", 60000},  {59999, 60000}, {60000, 60000},
        {90000, 90000},
    };
    for (const auto& [value, due] : cases) {
        SCOPED_TRACE(value.dump());
        qd::resetApp();
        http().clear();
        start();
        answerConfig({{"cfgUpdate", value}});
        // Stops one millisecond before the due time: for 90000 there is one request at 89999 and a
        // second at 90000. Where no re-download is due, the same two checks are made around 60000.
        host.advance(due.value_or(60000) - 1);
        EXPECT_EQ(countRequests("/v1/appconfig"), 1);
        host.advance(1);
        EXPECT_EQ(countRequests("/v1/appconfig"), due ? 2 : 1);
    }
}

TEST_F(AppStart, UpdateAlerts) {
    using engine::native::testing::openAlerts;
    using engine::native::testing::pressAlertButton;
    using engine::native::testing::storePagesShown;
    // Equal version: nothing.
    qd::App& a = start();
    answerConfig({{"currentVer", "2.26"}, {"newUpdate", "true"}});
    EXPECT_TRUE(openAlerts().empty());

    // 2.26 is less than 2.3: the optional update; "Cancel" does nothing, "UPDATE" opens the store.
    a.goInitApp();
    // The versions are compared as numbers, 2.26 < 2.3. Comparing part by part would put 26 above
    // 3 and show no alert. The value may come as text or as a number.
    answerConfig({{"currentVer", 2.3}, {"newUpdate", "true"}});
    ASSERT_EQ(openAlerts().size(), 1u);
    auto alert = openAlerts()[0];
    EXPECT_EQ(alert.title, "Brevola Mobile");
    EXPECT_EQ(alert.text,
              "A newer verson of Brevola Mobile is available.  Click the update button below to get the latest "
              "Brevola Mobile.");
    EXPECT_EQ(alert.buttons, (std::vector<std::string>{"UPDATE", "Cancel"}));
    // Buttons count from 1, so 2 is "Cancel".
    pressAlertButton(alert.id, 2);
    EXPECT_TRUE(storePagesShown().empty());

    // Required: one button that opens the store; afterwards any button of an optional alert does.
    a.goInitApp();
    answerConfig({{"currentVer", 3}, {"newUpdate", "required"}});
    ASSERT_EQ(openAlerts().size(), 1u);
    EXPECT_EQ(openAlerts()[0].buttons, std::vector<std::string>{"UPDATE"});
    EXPECT_TRUE(a.updateRequired);
    pressAlertButton(openAlerts()[0].id, 1);
    EXPECT_EQ(storePagesShown().size(), 1u);
    a.goInitApp();
    answerConfig({{"currentVer", 3}, {"newUpdate", "true"}});
    // Button 2 is "Cancel" again, but now it opens the store, because an earlier answer made the
    // update required.
    pressAlertButton(openAlerts().back().id, 2);
    EXPECT_EQ(storePagesShown().size(), 2u);
}

TEST_F(AppStart, OneTimeMessageAndEventSwitch) {
    using engine::native::testing::dismissAlert;
    using engine::native::testing::openAlerts;
    qd::App& a = start();
    const json msg = {{"id", "m1"}, {"title", "Hello"}, {"text", "News"}};
    // The switch is the text "false", which turns event logging off for this answer.
    answerConfig({{"msg", msg}, {"eventLog", "false"}});
    ASSERT_EQ(openAlerts().size(), 1u);
    EXPECT_EQ(openAlerts()[0].title, "Hello");
    EXPECT_EQ(openAlerts()[0].buttons, std::vector<std::string>{"OK"});
    dismissAlert(openAlerts()[0].id);
    // The id of the shown message is stored, and this is what keeps the same message from showing
    // twice.
    EXPECT_EQ(a.getProp("app.msg"), json("m1"));
    EXPECT_FALSE(a.eventLoggingEnabled);
    const int events = countRequests("/v1/event");
    a.logEvent("x", "y");
    EXPECT_EQ(countRequests("/v1/event"), events);

    // The same id again shows nothing; boolean true does not force, the text "true" does.
    json again = msg;
    again["force"] = true;
    a.goInitApp();
    // This answer has no eventLog entry, and that alone turns logging back on.
    answerConfig({{"msg", again}});
    EXPECT_TRUE(openAlerts().empty());
    EXPECT_TRUE(a.eventLoggingEnabled);  // every answer decides anew
    again["force"] = "true";
    a.goInitApp();
    answerConfig({{"msg", again}});
    EXPECT_EQ(openAlerts().size(), 1u);
}

TEST_F(AppStart, StartupMoreGamesOnlyForTheFirstAnswer) {
    // One empty scene type serves for both names, since only the names of the scenes are checked.
    struct Overlay : engine::scene::Scene {};
    engine::scene::registerScene("qd.ui.overlay-moregames", [] { return std::make_unique<Overlay>(); });
    engine::scene::registerScene("main-intro", [] { return std::make_unique<Overlay>(); });
    engine::scene::gotoScene("main-intro");
    host.advance(10);
    qd::App& a = start();
    // The first entry names another action; it must not keep the second from running.
    const json cfg = {{"startup", json::array({{{"go", "sysad"}, {"adnet", "x"}}, {{"go", "moregames"}}})}};
    answerConfig(cfg);
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), "qd.ui.overlay-moregames");
    engine::scene::hideOverlay();
    host.advance(10);
    a.goInitApp();
    // The same configuration again: the difference is that the start-up actions were used up by
    // the first answer, so no overlay appears.
    answerConfig(cfg);
    host.advance(500);
    EXPECT_EQ(engine::scene::overlayName(), "");
}

// Every fifth run the clean-up 15 s after the request removes old cached
// user images and old temporary files; the sixth run keeps them.
TEST_F(AppStart, MaintenanceOnEveryFifthRun) {
    namespace st = engine::storage;
    for (int previousRuns : {4, 5}) {
        SCOPED_TRACE(previousRuns);
        qd::resetApp();
        http().clear();
        // The count is read when init runs, so setting it on the live app is enough here.
        qd::app().setProp("appRun", previousRuns);
        // The host's clock gives milliseconds and touch takes seconds.
        const double now = host.wallClock() / 1000;
        st::makeDirectory("usr", st::Folder::Caches);
        st::writeFileAtomic("usr/old.png", st::Folder::Caches, "x");
        // 604800 s are seven days; ten seconds more put the file just past the age limit for user
        // images.
        st::touch("usr/old.png", st::Folder::Caches, static_cast<std::int64_t>(now - 604800 - 10));
        st::writeFileAtomic("usr/new.png", st::Folder::Caches, "x");
        st::writeFileAtomic("old.tmp", st::Folder::Temporary, "x");
        // Temporary files have a shorter limit: 86400 s is one day.
        st::touch("old.tmp", st::Folder::Temporary, static_cast<std::int64_t>(now - 86400 - 10));
        start();
        host.advance(14999);
        EXPECT_TRUE(st::exists("usr/old.png", st::Folder::Caches));
        host.advance(1);
        // 4 stored runs make this the fifth, which cleans; 5 make it the sixth, which does not.
        const bool cleaned = previousRuns + 1 == 5;
        EXPECT_EQ(!st::exists("usr/old.png", st::Folder::Caches), cleaned);
        EXPECT_EQ(!st::exists("old.tmp", st::Folder::Temporary), cleaned);
        // Kept in both rounds, since the clean-up goes by the age of a file and not by its folder.
        EXPECT_TRUE(st::exists("usr/new.png", st::Folder::Caches));
    }
}

TEST_F(AppStart, SystemTimeFollowsTheEngineClockFromInit) {
    qd::App& a = qd::app();
    EXPECT_EQ(a.getSystemTime(), 0);
    host.advance(250);
    a.init(qdtest::appSettingsRecord());
    // The 250 ms before init do not show: the base is the start time in whole seconds, and engine
    // time counts on from there, as the 1234 ms below do.
    EXPECT_DOUBLE_EQ(a.getSystemTime(), qdtest::kStartSeconds * 1000.0);
    host.advance(1234);
    EXPECT_DOUBLE_EQ(a.getSystemTime(), qdtest::kStartSeconds * 1000.0 + 1234);
}

}  // namespace

namespace {

// The settings-driven start: without a record the host's module "settings"
// is the record, and without that nothing happens; otherwise the host's
// start, init and home, in that order.
TEST_F(AppStart, SettingsDrivenStart) {
    struct Blank : engine::scene::Scene {};
    engine::scene::registerScene("main-intro", [] { return std::make_unique<Blank>(); });
    qd::App& a = qd::app();
    // Records initDone as 0 or 1, so the expected "initGame:0" shows that the flag is set only
    // after the host's start has run.
    a.initGame = [this](qd::App& app) { steps.push_back("initGame:" + std::to_string(app.initDone)); };
    // Neither this call nor the next finds a record. Both have to return before initGame and
    // before a request goes out.
    a.initSettings(std::nullopt);              // no module "settings"
    a.settingsModule = [] { return json(); };  // a module that holds no record
    a.initSettings(std::nullopt);
    EXPECT_TRUE(http().requests().empty());
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(a.initDone);
    json settings = qdtest::appSettingsRecord();
    settings["account"] = {{"connect", false}};
    // Captures the record by value, so the module does not depend on the local variable.
    a.settingsModule = [settings] { return settings; };
    a.initSettings(std::nullopt);
    EXPECT_EQ(a.settings["quendleId"], "brevola");
    EXPECT_EQ(steps, std::vector<std::string>{"initGame:0"});
    EXPECT_TRUE(a.initDone);
    EXPECT_EQ(countRequests("/v1/appconfig"), 1);
    // The home scene comes last and needs this time to become the current one.
    host.advance(200);
    EXPECT_EQ(engine::scene::currentSceneName(), "main-intro");
}

// The display set-up keeps the whole screen and narrows the working area to
// the safe area, once per run.
TEST_F(AppStart, DisplayIsNarrowedToTheSafeAreaOnce) {
    // 640 pixels over 320 units are a scale of 2, so 1280 pixels are 640 units. The 160 units
    // beyond the design height of 480 are split between top and bottom, which puts the origin at
    // -80.
    engine::display::setScreenSize(640, 1280);  // taller than the design area: origin y -80
    engine::display::setSafeArea(0, -58, 320, 606);
    qd::App& a = qd::app();
    a.setDisplay();
    EXPECT_DOUBLE_EQ(a.fullScreen.originY, -80);
    EXPECT_DOUBLE_EQ(a.fullScreen.height, 640);
    EXPECT_DOUBLE_EQ(a.fullScreen.width, 320);
    EXPECT_DOUBLE_EQ(a.screen.originX, 0);
    EXPECT_DOUBLE_EQ(a.screen.originY, -58);
    EXPECT_DOUBLE_EQ(a.screen.width, 320);
    EXPECT_DOUBLE_EQ(a.screen.height, 606);
    EXPECT_TRUE(engine::native::statusBarHidden());
    // A clearly different safe area, so a second narrowing would show in the height at once.
    engine::display::setSafeArea(0, 0, 100, 100);
    a.setDisplay();
    EXPECT_DOUBLE_EQ(a.screen.height, 606) << "once per run";
    // The screen size is display state outside the app object, so the tall screen is undone by
    // hand.
    engine::display::setScreenSize(640, 960);
}

}  // namespace
