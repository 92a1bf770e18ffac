// The home screen: what each build shows for the three states of the phone's
// standing with the gateway, where its taps lead, the arrow loop and the
// hidden web view; a screenshot with a code from the stand-in gateway.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/main-ui.h"
#include "app/main.h"
#include "app/sceneChrome.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/net/fake.h"
#include "engine/scene/scenes.h"
#include "fixtures/sync_gateway.h"
#include "qd/app-utils.h"
#include "qd/app.h"
#include "qd/config.h"
#include "support/test_support.h"

using nlohmann::json;
namespace display = engine::display;

namespace {

class PlainScene : public engine::scene::Scene {};

void registerPlainScene(const std::string& name) {
    if (!engine::scene::isRegistered(name))
        engine::scene::registerScene(name, [] { return std::make_unique<PlainScene>(); });
}

class HomeScreen : public ::testing::Test {
protected:
    engine::host::TestHost host;

    void SetUp() override {
        apptest::freshAppAndShell();
        for (const char* name : {"sceneStartEdit", "sceneEditList", "overlayHelp", "qd.ui.overlay-settings"})
            registerPlainScene(name);
    }
    void TearDown() override { apptest::dropAppAndShell(); }

    // Starts the app with these stored properties and lets the screen come in.
    void start(const json& properties = json::object()) {
        for (auto it = properties.begin(); it != properties.end(); ++it) qd::app().setProp(it.key(), it.value());
        brevola::startApp();
        host.advance(2000);
    }

    const display::DisplayObject* view() { return engine::scene::currentScene()->viewHandle().get(); }
    const display::Text* text(const std::string& s) { return apptest::textObject(s, view()); }
    std::vector<const display::DisplayObject*> arrows() { return apptest::named("arrow", view()); }
    void tapOn(const std::string& name) {
        auto found = apptest::named(name, view());
        ASSERT_EQ(found.size(), 1u) << name;
        auto p = apptest::centreOf(*found[0]);
        host.tap(p.x, p.y);
    }
    int requestsTo(const std::string& part) {
        int n = 0;
        for (const auto& r : engine::net::fakeHttp()->requests()) n += r.url.find(part) != std::string::npos;
        return n;
    }
    std::string alertText() {
        auto& a = qd::app();
        return a.alertPopup && a.alertPopup->cbox && a.alertPopup->cbox->text ? a.alertPopup->cbox->text->text() : "";
    }
};

TEST_F(HomeScreen, FirstStartAsksForACodeAndPointsAtIt) {
    start();
    for (const char* s :
         {"NEW RECORDING", "HISTORY", "HELP/INFO", "SETTINGS", "MOBILE", "LIVE Record & Edit", "Quick Sequence Import",
          "PC/MAC DOWNLOAD", "COMMENTS / QUESTIONS / PROBLEMS", "CONNECT TO PC/MAC | SYNC CODE"})
        EXPECT_NE(text(s), nullptr) << s;
    EXPECT_EQ(text("SYNC CODE"), nullptr);
    // Connected was still true when the button was made: no test line on the first start.
    EXPECT_EQ(text("Try a test edit session"), nullptr);

    auto placeholder = text("??????");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->alpha, 0);
    EXPECT_EQ(arrows().size(), 6u);
    EXPECT_EQ(qd::app().getProp("syncConnect"), "false");
    EXPECT_FALSE(brevola::shell().connected);
    EXPECT_EQ(requestsTo("genaccount"), 1);
    EXPECT_EQ(requestsTo("getcuts"), 0);  // nothing to check without a code

    // NEW RECORDING without a code: the alert, and the screen stays.
    tapOn("newRecording");
    EXPECT_NE(alertText().find("Sync Code not found."), std::string::npos) << alertText();
    EXPECT_EQ(engine::scene::currentSceneName(), "main-intro");
    qd::app().utils->closeAlertPop();
    host.advance(1000);

    // The gateway's answer fills the code in; NEW RECORDING then leads to the setup screen.
    auto* gen = engine::net::fakeHttp()->pending("genaccount");
    ASSERT_NE(gen, nullptr);
    engine::net::fakeHttp()->answer(gen->id, 200, R"({"accid":"QX7Y2Z"})");
    ASSERT_EQ(text("??????"), nullptr);
    auto code = text("QX7Y2Z");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->alpha, 1);
    tapOn("newRecording");
    host.advance(500);
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneStartEdit");
}

TEST_F(HomeScreen, CodeButNotConnectedChecksAndShowsTheTestLine) {
    start({{"SYNCID", "QX7Y2Z"}, {"syncConnect", "false"}});
    EXPECT_NE(text("QX7Y2Z"), nullptr);
    EXPECT_NE(text("Try a test edit session"), nullptr);
    EXPECT_NE(text("CONNECT TO PC/MAC | SYNC CODE"), nullptr);
    EXPECT_EQ(text("NEW RECORDING")->y, -10);  // moved up over the test line
    EXPECT_EQ(arrows().size(), 6u);
    EXPECT_EQ(requestsTo("genaccount"), 0);
    EXPECT_EQ(requestsTo("getcuts?account=QX7Y2Z"), 1);
}

TEST_F(HomeScreen, ConnectedWithACodeSendsNothingAndDrawsNoArrows) {
    start({{"SYNCID", "QX7Y2Z"}, {"syncConnect", true}});
    EXPECT_NE(text("SYNC CODE"), nullptr);
    EXPECT_EQ(text("CONNECT TO PC/MAC | SYNC CODE"), nullptr);
    EXPECT_EQ(text("Try a test edit session"), nullptr);
    EXPECT_TRUE(arrows().empty());
    EXPECT_EQ(requestsTo("gateway.test"), 0);
}

TEST_F(HomeScreen, TheLitPairMovesTowardsTheCode) {
    for (auto [k, v] : {std::pair{"SYNCID", "QX7Y2Z"}, std::pair{"syncConnect", "false"}}) qd::app().setProp(k, v);
    brevola::startApp();  // the build is at engine time 0; the loop starts at 100
    auto a = arrows();
    ASSERT_EQ(a.size(), 6u);
    // Which pair (1 = next to the code) is lit, or 0 when none is.
    auto lit = [&] {
        int found = 0;
        for (int k = 1; k <= 3; ++k) {
            bool right = a[k - 1]->alpha > 0.85, left = a[k + 2]->alpha > 0.85;
            EXPECT_EQ(right, left) << "pair " << k;
            if (right) found = found ? -1 : k;
        }
        return found;
    };
    struct Sample {
        double at;
        int pair;
    };
    // Each pair lights in 250 ms; the innermost stays 2 s, then the sequence starts again from the outside.
    const Sample samples[] = {{90, 0}, {340, 3}, {590, 2}, {840, 1}, {2500, 1}, {2840, 3}, {3090, 2}, {3340, 1}};
    double now = 0;
    for (const auto& s : samples) {
        host.advance(s.at - now);
        now = s.at;
        EXPECT_EQ(lit(), s.pair) << "at " << s.at;
    }
    // Leaving ends the loop with its screen.
    qd::app().gotoScene("sceneEditList");
    host.advance(3000);
    EXPECT_EQ(engine::scene::currentSceneName(), "sceneEditList");
}

TEST_F(HomeScreen, TapsLeadToTheirScreens) {
    struct Case {
        const char* area;
        const char* scene;    // the scene afterwards
        const char* overlay;  // the overlay afterwards
    };
    const Case cases[] = {
        {"history", "sceneEditList", ""},
        {"help", "main-intro", "overlayHelp"},
        {"settings", "main-intro", "qd.ui.overlay-settings"},
    };
    start({{"SYNCID", "QX7Y2Z"}, {"syncConnect", true}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.area);
        qd::app().goHome();
        host.advance(500);
        ASSERT_EQ(engine::scene::currentSceneName(), "main-intro");
        tapOn(c.area);
        host.advance(1000);
        EXPECT_EQ(engine::scene::currentSceneName(), c.scene);
        EXPECT_EQ(engine::scene::overlayName(), c.overlay);
        if (*c.overlay) engine::scene::hideOverlay();
        host.advance(500);
    }
}

TEST_F(HomeScreen, EachBuildMakesANewHiddenWebView) {
    start({{"SYNCID", "QX7Y2Z"}, {"syncConnect", true}});
    auto first = brevola::shell().webView;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parent(), &display::stage().top());                           // outside every screen's view
    EXPECT_LT(first->contentBounds().yMax, display::contentArea().screenOriginY);  // above the visible screen
    EXPECT_EQ(engine::native::testing::webLoads(*first).back(), engine::native::resourcePageUrl("blank.htm"));

    qd::app().gotoScene("sceneEditList");
    host.advance(500);
    EXPECT_FALSE(first->removed());  // it serves the other screens too
    qd::app().goHome();
    host.advance(500);
    EXPECT_TRUE(first->removed());
    EXPECT_NE(brevola::shell().webView, first);
    EXPECT_EQ(engine::native::testing::webViews().size(), 1u);
}

// The home screen as a person sees it, with a code handed out by the stand-in gateway.
TEST(HomeScreenShot, WithACodeFromTheStandInGateway) {
    engine::host::TestHost host({.realNetwork = true});
    fixtures::SyncGatewayStandIn gateway(testsupport::freshDir("home-gateway"));
    gateway.setNextCode("BX3K9P");
    qd::config::setServerSettings({{"gateway", {{"url", gateway.baseUrl()}}}});
    brevola::resetShell();
    qd::resetApp();
    brevola::config::applyEngineConfig();
    qd::app().setProp("title2", "Edit while you film");

    brevola::startApp();
    ASSERT_TRUE(host.pumpUntil([] { return qd::app().getProp("SYNCID") == "BX3K9P"; }));
    host.advance(3000);
    EXPECT_NE(apptest::textObject("BX3K9P"), nullptr);
    EXPECT_FALSE(host.screenshot("home").empty());

    // The settings overlay over it, in the app's look (the hooks initGame installed).
    auto settings = apptest::named("settings");
    ASSERT_EQ(settings.size(), 1u);
    auto p = apptest::centreOf(*settings[0]);
    host.tap(p.x, p.y);
    host.advance(2000);
    EXPECT_EQ(engine::scene::overlayName(), "qd.ui.overlay-settings");
    EXPECT_FALSE(host.screenshot("home-settings").empty());

    apptest::dropAppAndShell();
}

}  // namespace
