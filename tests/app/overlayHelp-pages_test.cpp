// The help page overlays and the two title-only scenes: what each shows, the
// page its web view loads, and where its header leads.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/config.h"
#include "app/links.h"
#include "app/main-ui.h"
#include "app/overlayHelp.h"
#include "app/sceneAbout.h"
#include "app/sceneChrome.h"
#include "app/sceneHelp.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/native/web_view.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/config.h"

namespace {

namespace display = engine::display;
namespace nt = engine::native::testing;

// Empty scene registered under both names the help overlays sit over or lead to, so a test can
// check the current scene's name without building the real screens.
class PlainScene : public engine::scene::Scene {};

class HelpScreens : public ::testing::Test {
protected:
    engine::host::TestHost host;
    int homeCount = 0;

    void SetUp() override { start(apptest::serverSettings()); }
    // Builds the whole app state for one set of server settings. SetUp runs it with the usual
    // settings, and a test may call it again mid-way with others, so it resets the shell and the
    // app before registering anything.
    void start(const nlohmann::json& serverSettings) {
        qd::config::setServerSettings(serverSettings);
        brevola::resetShell();
        qd::resetApp();
        brevola::config::applyEngineConfig();
        // Going home is only counted here. No scene changes and no overlay closes, which is why a
        // header that leads home leaves the current screen standing in these tests.
        qd::app().custui.goHome = [this] { ++homeCount; };
        brevola::registerHelpPageOverlays();
        brevola::registerSceneHelp();
        brevola::registerSceneAbout();
        for (const char* name : {"main-intro", "sceneStartEdit"})
            engine::scene::registerScene(name, [] { return std::make_unique<PlainScene>(); });
        qd::app().gotoScene("main-intro");
    }
    void TearDown() override { apptest::dropAppAndShell(); }
    // Taps the middle of the one header under root and gives the result 300 ms to play out. A
    // failed ASSERT returns from this helper only, so the calling test carries on.
    void tapHeader(const display::DisplayObject* root) {
        auto header = apptest::named("header", root);
        ASSERT_EQ(header.size(), 1u);
        auto p = apptest::centreOf(*header[0]);
        host.tap(p.x, p.y);
        host.advance(300);
    }
};

TEST_F(HelpScreens, HelpPagesLoadTheirSitePageUnderTheHeaderAndTheHeaderLeadsOn) {
    struct Case {
        const char* overlay;
        const char* title;
        const char* path;
        // after the header tap: the scene beneath, whether the overlay still shows, home calls
        const char* scene;
        bool stillShown;
        int home;
    };
    // The three headers behave differently: the first uncovers the scene beneath, the second moves
    // on to sceneStartEdit, and the third calls goHome, which is a counter here, so its overlay
    // stays up.
    const Case cases[] = {
        {"overlayHelp-EditSession", "Help / Edit Session", "/helpEditSession", "main-intro", false, 0},
        {"overlayHelp-NewRecording", "Help / New Recording", "/helpNewRecording", "sceneStartEdit", false, 0},
        {"overlayHelp-UserGuide", "Help / User Guide", "/brevola-about", "main-intro", true, 1},
    };
    const auto m = brevola::ScreenMeasures::current();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overlay);
        // The New Recording row ends on sceneStartEdit, so each row starts again from main-intro
        // with the count at zero.
        qd::app().gotoScene("main-intro");
        homeCount = 0;
        qd::app().showOverlay(c.overlay);
        host.advance(600);
        ASSERT_EQ(engine::scene::overlayName(), c.overlay);
        const auto* view = engine::scene::shownOverlay()->viewHandle().get();
        EXPECT_NE(apptest::textObject(c.title, view), nullptr);

        auto views = apptest::named("helpWebView", view);
        ASSERT_EQ(views.size(), 1u);
        const auto& web = *static_cast<const engine::native::WebView*>(views[0]);
        // Comparing the whole list also proves that the page was loaded once, with no second load
        // such as a fallback page.
        EXPECT_EQ(nt::webLoads(web), std::vector<std::string>{"https://www.test" + std::string(c.path)});
        const auto b = web.contentBounds();
        EXPECT_DOUBLE_EQ(b.width(), m.Wv);
        // The web view gives up 35 units of height and its centre sits 35 below the screen's
        // centre. With Hv 480 and cy 240 it is 445 high around y 275, so its top edge is at 52.5.
        EXPECT_DOUBLE_EQ(b.height(), m.Hv - 35);
        EXPECT_DOUBLE_EQ((b.yMin + b.yMax) / 2, m.cy + 35);

        tapHeader(view);
        EXPECT_EQ(engine::scene::currentSceneName(), c.scene);
        // Compares two booleans, so one line covers both the overlays that must be gone and the
        // one that must remain.
        EXPECT_EQ(engine::scene::overlayName() == c.overlay, c.stillShown);
        EXPECT_EQ(homeCount, c.home);
        // Needed for the User Guide row, whose overlay is still showing at this point.
        qd::app().hideOverlay();
    }
}

TEST_F(HelpScreens, HelpPageWithoutTheSiteOrWhenTheLoadFailsSaysSo) {
    qd::app().showOverlay("overlayHelp-EditSession");
    auto* web = nt::webViews().at(0);
    // Ends the pending load as a failure by hand. The list then holds the page address first and
    // the fallback second; rfind with position 0 tests whether that entry starts with "html:".
    nt::finishLoad(*web, false, "host not found");
    ASSERT_EQ(nt::webLoads(*web).size(), 2u);
    EXPECT_EQ(nt::webLoads(*web)[1].rfind("html:", 0), 0u);
    qd::app().hideOverlay();

    nlohmann::json settings = apptest::serverSettings();
    // With no "web" entry there is no site address to load from, so the built-in page must come
    // first instead of after a failed load.
    settings.erase("web");
    start(settings);
    qd::app().showOverlay("overlayHelp-NewRecording");
    web = nt::webViews().at(0);
    // A count of 1 also shows that this is a new web view, since the one from the first half had
    // two loads.
    ASSERT_EQ(nt::webLoads(*web).size(), 1u);
    EXPECT_EQ(nt::webLoads(*web)[0].rfind("html:", 0), 0u);
}

TEST_F(HelpScreens, TitleOnlyScenesShowTheirHeaderAndLeadHome) {
    const std::pair<const char*, const char*> scenes[] = {{"sceneAbout", "Settings"}, {"sceneHelp", "How It Works"}};
    for (const auto& [scene, sceneTitle] : scenes) {
        const std::string title = sceneTitle;  // clang 14 cannot capture a structured binding
        SCOPED_TRACE(scene);
        homeCount = 0;
        qd::app().gotoScene(scene);
        host.advance(600);
        ASSERT_EQ(engine::scene::currentSceneName(), scene);
        const auto* view = engine::scene::currentScene()->viewHandle().get();
        // Searches by object kind and exact text, so it does not depend on what the text objects
        // are named.
        auto texts = apptest::findAll(
            [&](const display::DisplayObject& o) {
                return o.kind() == display::ObjectKind::Text && static_cast<const display::Text&>(o).text() == title;
            },
            view);
        EXPECT_EQ(texts.size(), 2u);  // title and subtitle
        // Counts all text objects whatever they say. Together with the check above, this proves
        // the scene shows nothing but its title twice: an extra label would leave the first count
        // at 2 and make this one 3.
        EXPECT_EQ(apptest::findAll(
                      [](const display::DisplayObject& o) { return o.kind() == display::ObjectKind::Text; }, view)
                      .size(),
                  2u);
        tapHeader(view);
        EXPECT_EQ(homeCount, 1);
    }
}

}  // namespace
