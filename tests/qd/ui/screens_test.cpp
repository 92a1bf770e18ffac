/*
 * Shows the framework's overlays and scenes by name and checks how hooks in custui change them and
 * what their default bodies draw and do. The fixture holds one app for a test, and recording hooks
 * append to a shared list whose order is then compared. Hooks can be set or cleared between
 * showings on the same app, so a table of screens runs without a restart. Time moves only when the
 * host is advanced, which makes the delayed return home exact to test.
 */
#include <gtest/gtest.h>

#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;
using Step = qd::CustUI::ScreenStep;

// Hooks made by recorder() write to calls through the fixture. TearDown drops the app before the
// fixture's members are destroyed, so no hook outlives the list.
class FrameworkScreens : public ::testing::Test {
protected:
    void SetUp() override { a = &freshApp(); }
    void TearDown() override { qd::resetApp(); }
    // No effect or time is set, so a short advance is enough for the overlay to be shown. params
    // stays null when omitted, and the store test relies on that.
    void showOverlay(const std::string& name, Value params = Value()) {
        qd::SceneOptions o;
        o.params = std::move(params);
        a->showOverlay(name, o);
        host.advance(50);
    }
    void hideOverlay() {
        a->hideOverlay();
        host.advance(50);
    }
    // A hook that records its step and phase ("create:will").
    Step recorder(const std::string& step) {
        return [this, step](display::Group&, const scene::SceneEvent& e) {
            calls.push_back(step + ":" + scene::toString(e.phase));
        };
    }
    std::size_t viewChildren() { return scene::shownOverlay()->view().numChildren(); }

    engine::host::TestHost host;
    qd::App* a = nullptr;
    std::vector<std::string> calls;
};

// Replace rule: a present hook runs instead of the default; each step is decided on its own,
// and hooks of one screen leave the others alone.
TEST_F(FrameworkScreens, ReplaceRuleTable) {
    // The hooks are named by pointers to members, so one loop can set and test the same three
    // steps on every screen.
    struct Case {
        const char* scene;
        Step qd::CustUI::*create;
        Step qd::CustUI::*show;
        Step qd::CustUI::*hide;
        const char* defaultTitle;  // a text the default body draws
    } cases[] = {
        {"qd.ui.overlay-settings", &qd::CustUI::settingsCreate, &qd::CustUI::settingsShow, &qd::CustUI::settingsHide,
         "Settings"},
        {"qd.ui.overlay-credits", &qd::CustUI::creditsCreate, &qd::CustUI::creditsShow, &qd::CustUI::creditsHide,
         "Credits"},
        {"qd.ui.overlay-help", &qd::CustUI::helpCreate, &qd::CustUI::helpShow, &qd::CustUI::helpHide, "Help"},
        {"qd.ui.overlay-share", &qd::CustUI::shareCreate, &qd::CustUI::shareShow, &qd::CustUI::shareHide,
         "Share Brevola Mobile"},
        {"qd.ui.overlay-quendle", &qd::CustUI::quendleCreate, &qd::CustUI::quendleShow, &qd::CustUI::quendleHide,
         "About Quendle "},
        {"qd.ui.overlay-gameover", &qd::CustUI::gameOverCreate, &qd::CustUI::gameOverShow, &qd::CustUI::gameOverHide,
         "Brevola Mobile"},
        {"qd.ui.overlay-webview", &qd::CustUI::webViewCreate, &qd::CustUI::webViewShow, &qd::CustUI::webViewHide,
         "Page"},
        {"qd.ui.overlay-moregames", &qd::CustUI::moreGamesCreate, &qd::CustUI::moreGamesShow,
         &qd::CustUI::moreGamesHide, "More Quendle Games"},
    };
    // The title gives the web view its default text "Page"; the same parameters go to the other
    // screens, whose titles do not depend on them.
    const Value params = {{"title", "Page"}, {"url", "https://x.test/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // No hooks: the default body.
        a->custui = qd::CustUI{};
        showOverlay(c.scene, params);
        EXPECT_NE(findText(scene::shownOverlay()->view(), c.defaultTitle), nullptr);
        hideOverlay();

        // Only the create hook: it replaces the body; show and hide stay the UI kit's.
        calls.clear();
        // The other two hooks are still empty in this first showing, so it adds just "create:will"
        // to the list before it is hidden.
        a->custui.*c.create = recorder("create");
        showOverlay(c.scene, params);
        EXPECT_EQ(findText(scene::shownOverlay()->view(), c.defaultTitle), nullptr);
        // Hooks added while the screen is loaded take effect at the next step.
        a->custui.*c.show = recorder("show");
        a->custui.*c.hide = recorder("hide");
        hideOverlay();
        showOverlay(c.scene, params);
        hideOverlay();
        // The first showing gives create, then both hide phases, because the hide hook was set
        // while the screen was up; its show hook came too late. The second showing has all three
        // hooks: create again, both show phases and both hide phases, which makes eight entries.
        EXPECT_EQ(calls, (std::vector<std::string>{"create:will", "hide:will", "hide:did", "create:will", "show:will",
                                                   "show:did", "hide:will", "hide:did"}));
    }
    // A web-view hook leaves more games untouched.
    a->custui = qd::CustUI{};
    a->custui.webViewCreate = recorder("webView");
    calls.clear();
    showOverlay("qd.ui.overlay-moregames");
    EXPECT_TRUE(calls.empty());
    EXPECT_NE(findText(scene::shownOverlay()->view(), "More Quendle Games"), nullptr);
}

// Before and after (the store overlay): "before" returning true ends the step.
TEST_F(FrameworkScreens, StoreHooksRunBeforeAndAfterTheDefault) {
    struct Case {
        const char* name;
        bool beforeResult;
        std::vector<std::string> expected;  // when:<panel drawn at the time of the call>
        bool panel;
    } cases[] = {
        {"before returns true", true, {"before:0"}, false},
        {"before returns false", false, {"before:0", "after:1"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        a->custui = qd::CustUI{};
        // The same hook is called up to twice per showing, with when telling which call it is. Its
        // result matters in the "before" call, where true skips both the default panel and the
        // "after" call.
        a->custui.storeCreate = [&](display::Group& view, const scene::SceneEvent&, const Value& options,
                                    const std::string& when) {
            EXPECT_TRUE(options.is_null());
            // Records whether the panel's title is already drawn, as 0 or 1. "before:0" and
            // "after:1" together prove that the default body runs between the two calls.
            calls.push_back(when + ":" + std::to_string(findText(view, "Brevola Mobile Store") != nullptr));
            return c.beforeResult;
        };
        showOverlay("qd.ui.overlay-store");
        EXPECT_EQ(calls, c.expected);
        EXPECT_EQ(findText(scene::shownOverlay()->view(), "Brevola Mobile Store") != nullptr, c.panel);
        hideOverlay();
    }
}

TEST_F(FrameworkScreens, NamesRegisteredBeforeTheObjectLoadsStay) {
    struct Own : scene::Scene {
        void create(const scene::SceneEvent&) override { view().addText({.text = "own"}); }
    };
    // Registered first, then the app is dropped and created again, so that loading it meets a name
    // already taken. It must keep this scene and still register the other names, such as the
    // settings overlay.
    scene::registerScene("qd.ui.overlay-credits", [] { return std::make_unique<Own>(); });
    qd::resetApp();
    a = &qd::app();
    showOverlay("qd.ui.overlay-credits");
    EXPECT_NE(findText(scene::shownOverlay()->view(), "own"), nullptr);
    EXPECT_TRUE(scene::isRegistered("qd.ui.overlay-settings"));
}

TEST_F(FrameworkScreens, BounceSceneGoesHome500msAfterItHasShown) {
    int homes = 0;
    // Replaces the real return home with a counter, so the test can see when it happens and how
    // often.
    a->custui.goHome = [&] { ++homes; };
    a->gotoScene("qd.app-gohome", {.effect = "fade", .time = 200});
    EXPECT_NE(findText(scene::currentScene()->view(), "..."), nullptr);
    // The 500 ms count from the end of the fade, so the call is due at 700 ms: at 690 the counter
    // is still 0, and at 710 it is 1.
    host.advance(200 + 490);  // the fade, then just under 500 ms
    EXPECT_EQ(homes, 0);
    host.advance(20);
    EXPECT_EQ(homes, 1);
    host.advance(2000);
    EXPECT_EQ(homes, 1);  // once per showing
}

TEST_F(FrameworkScreens, TemplateScenesDrawPlayAndBackInTheSystemBoldFont) {
    struct Case {
        const char* scene;
        const char* text;
    };
    // Both scenes run on the same app: the second gotoScene() replaces the first, and the text is
    // searched in the current scene only.
    for (const Case& c : {Case{"qd.ui.scene-intro", "PLAY GAME"}, Case{"qd.ui.scene-help", "BACK"}}) {
        SCOPED_TRACE(c.scene);
        a->gotoScene(c.scene);
        host.advance(50);
        display::Text* t = findText(scene::currentScene()->view(), c.text);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->font(), display::kSystemBoldFont);
        EXPECT_EQ(t->fontSize(), 18);
    }
}

// More games: store identifiers come in the page's "?d=" requests.
TEST_F(FrameworkScreens, MoreGamesOpensTheStoreForDataRequests) {
    showOverlay("qd.ui.overlay-moregames");
    auto views = engine::native::testing::webViews();
    // The ASSERT guards the access to the first element; web refers into the local views, which
    // must stay alive to the end of the test.
    ASSERT_EQ(views.size(), 1u);
    auto& web = *views[0];
    ASSERT_EQ(engine::native::testing::webLoads(web).size(), 1u);
    // Matches only the path and the start of the xtr value, so the host and the rest of the query
    // are left open.
    EXPECT_NE(engine::native::testing::webLoads(web)[0].find("/quendle-moregames?xtr=brevola-"), std::string::npos);
    using engine::native::testing::fireUrlRequest;
    using engine::native::testing::storePagesShown;
    // The result tells whether the web view may follow the address: true lets it navigate, false
    // keeps it on the page because the screen has dealt with the request itself.
    EXPECT_TRUE(fireUrlRequest(web, "https://x.test/other"));            // no "?d=": it navigates
    EXPECT_FALSE(fireUrlRequest(web, "https://x.test/go?d=%7Bbroken"));  // not JSON: ignored
    // Neither request may open a store page: the first is ordinary navigation, and the second is
    // held back but carries nothing usable.
    EXPECT_TRUE(storePagesShown().empty());
    // Percent-decoded, the parameter is {"url":"u"}. The request is held back and its url goes to
    // the store page, which is the one entry found below.
    EXPECT_FALSE(fireUrlRequest(web, "https://x.test/go?d=%7B%22url%22%3A%22u%22%7D"));
    ASSERT_EQ(storePagesShown().size(), 1u);
    EXPECT_EQ(storePagesShown()[0].url, "u");
}

}  // namespace
