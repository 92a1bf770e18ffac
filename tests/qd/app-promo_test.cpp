// The promo box: when it opens, what a tap on it does.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/native/testing.h"
#include "engine/scene/scenes.h"
#include "qd/app-promo.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"
#include "support/display_query.h"

namespace {

using qd::Value;
namespace nt = engine::native::testing;

void registerEmptyScene(const std::string& name) {
    engine::scene::registerScene(name, [] { return std::make_unique<engine::scene::Scene>(); });
}

class PromoTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        app = &qd::app();
        app->runct = 1;
    }
    void TearDown() override { qd::resetApp(); }

    qd::AppPromo& promo() { return *app->promo; }
    bool shown() const { return app->promo->promobox() != nullptr; }
    // What the configuration listener does with a promo record.
    void offer(const Value& record) {
        promo().promoBox = record;
        promo().goPromoOpenDelay();
    }
    // The card's centre and a point beside it, in content coordinates.
    static constexpr double kCardX = 160, kCardY = 240, kBesideX = 5, kBesideY = 5;

    engine::host::TestHost host;
    qd::App* app = nullptr;
};

TEST_F(PromoTest, OpensAfterTheDelayOncePerPromoId) {
    offer({{"id", "p1"}, {"link", "https://example.test/p1"}});
    host.advance(1999);
    EXPECT_FALSE(shown());
    host.advance(1);
    ASSERT_TRUE(shown());
    EXPECT_EQ(app->getProp("promo"), "p1");
    EXPECT_TRUE(promo().promoBox.is_null());  // the record is used once

    host.advance(500);
    host.tap(kBesideX, kBesideY);  // beside the card: dismissed, nothing opened
    EXPECT_FALSE(shown());
    EXPECT_TRUE(nt::openedUrls().empty());

    offer({{"id", "p1"}});
    host.advance(2000);
    EXPECT_FALSE(shown());  // the same id is not shown again

    offer({{"id", "p2"}});
    host.advance(2000);
    EXPECT_TRUE(shown());
}

TEST_F(PromoTest, ForcedPromoShowsOncePerRun) {
    app->setProp("promo", "p1");
    const Value forced = {{"id", "p1"}, {"force", true}};
    promo().showPromoPopup(forced);
    ASSERT_TRUE(shown());
    promo().goPromo(nullptr);
    promo().showPromoPopup(forced);
    EXPECT_FALSE(shown());
}

TEST_F(PromoTest, WaitsWhileABusyOverlayShows) {
    qd::activity().show("con");
    offer({{"id", "p1"}});
    host.advance(2000);
    EXPECT_FALSE(shown());
    host.advance(3000);
    EXPECT_FALSE(shown());  // still busy: tries again 3000 ms later
    qd::activity().clear("con");
    host.advance(2999);
    EXPECT_FALSE(shown());
    host.advance(1);
    EXPECT_TRUE(shown());
}

TEST_F(PromoTest, PromoCheckAsksTheApp) {
    struct Case {
        const char* name;
        Value check;  // the record's promoCheck
        int hook;     // 0: no hook, 1: answers true, 2: answers false
        bool shown;
    };
    const Case cases[] = {
        {"no hook", "vip", 0, true},
        {"hook says true", "vip", 1, true},
        {"hook says false", "vip", 2, false},
        {"empty check is not asked", "", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        promo().goPromo(nullptr);
        std::string asked;
        app->custui.promoPopupCheck = nullptr;
        if (c.hook) {
            app->custui.promoPopupCheck = [&asked, answer = c.hook == 1](const std::string& check) {
                asked = check;
                return answer;
            };
        }
        promo().showPromoPopup({{"promoCheck", c.check}});
        EXPECT_EQ(shown(), c.shown);
        if (c.hook && !c.check.get<std::string>().empty()) {
            EXPECT_EQ(asked, c.check);
        }
    }
}

TEST_F(PromoTest, RunCountRules) {
    // appRunMod 3: runs 3 and 6 only; a refused run still counts the id as shown.
    for (int run : {1, 2, 3, 4, 6}) {
        SCOPED_TRACE(run);
        promo().goPromo(nullptr);
        app->runct = run;
        promo().showPromoPopup({{"appRunMod", 3}});
        EXPECT_EQ(shown(), run % 3 == 0);
    }
    promo().goPromo(nullptr);
    app->runct = 4;
    promo().showPromoPopup({{"id", "m"}, {"appRunMod", 3}});
    EXPECT_FALSE(shown());
    EXPECT_EQ(app->getProp("promo"), "m");

    // "apprun" not above the run count: no promotion with an id.
    app->setProp("apprun", 4);
    promo().showPromoPopup({{"id", "x"}});
    EXPECT_FALSE(shown());
    app->setProp("apprun", 5);
    promo().showPromoPopup({{"id", "x"}});
    EXPECT_TRUE(shown());
}

TEST_F(PromoTest, TapOnTheCardActsOnItsRecord) {
    struct Case {
        const char* name;
        Value record;
        std::string scene;  // expected current scene afterwards
        std::size_t urls;   // expected number of opened addresses
    };
    const Case cases[] = {
        {"scene before link", {{"scene", "sceneTarget"}, {"link", "https://example.test/"}}, "sceneTarget", 0},
        {"unregistered scene", {{"scene", "noSuchScene"}}, "", 0},
        {"web link", {{"link", "https://example.test/a"}}, "", 1},
        {"non-web link is not opened", {{"link", "javascript:alert(1)"}}, "", 0},
        {"file link is not opened", {{"link", "file:///etc/passwd"}}, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::scene::resetScenes();
        registerEmptyScene("sceneTarget");
        const std::size_t before = nt::openedUrls().size();
        promo().showPromoPopup(c.record);
        ASSERT_TRUE(shown());
        host.advance(500);  // the card has grown to full size
        host.tap(kCardX, kCardY);
        host.advance(500);
        EXPECT_FALSE(shown());
        EXPECT_EQ(engine::scene::currentSceneName(), c.scene);
        EXPECT_EQ(nt::openedUrls().size() - before, c.urls);
    }
    EXPECT_EQ(nt::openedUrls().back(), "https://example.test/a");
}

TEST_F(PromoTest, TheAppsSceneEntryIsUsedWhenItHasOne) {
    std::string entered;
    app->custui.qdShowOverlay = [&entered](const std::string& scene, const std::string& effect, double time) {
        entered = scene + "/" + effect + "/" + std::to_string(static_cast<int>(time));
    };
    promo().showPromoPopup({{"scene", "sceneTarget"}});
    host.advance(500);
    host.tap(kCardX, kCardY);
    EXPECT_EQ(entered, "sceneTarget/fade/200");
}

TEST_F(PromoTest, CloseBoxDismissesWithoutAction) {
    promo().showPromoPopup({{"link", "https://example.test/"}, {"w", 200}, {"h", 300}});
    host.advance(500);
    // The close box's centre: 17 in from the card's right and top edges.
    host.tap(kCardX + 100 - 17, kCardY - 150 + 17);
    EXPECT_FALSE(shown());
    EXPECT_TRUE(nt::openedUrls().empty());
}

TEST_F(PromoTest, StarsAndGameEventsAskTheHostGame) {
    struct Case {
        const char* name;
        Value record;
        bool hooks;    // the host game's star count (5) and events are there
        bool canPlay;  // what canPlayEvent answers
        bool shown;
    };
    const Case cases[] = {
        {"enough stars", {{"stars", 5}}, true, true, true},
        {"too few stars", {{"stars", 6}}, true, true, false},
        {"stars without the host game", {{"stars", 1}}, false, true, false},
        {"event that cannot be played", {{"eventid", "e7"}}, true, false, false},
        {"unknown event", {{"eventid", "nope"}}, true, true, false},
        {"event without the host game", {{"eventid", "e7"}}, false, true, false},
        {"playable event", {{"eventid", "e7"}}, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        promo().goPromo(nullptr);
        app->custui.getStarCounts = nullptr;
        app->custui.getEvent = nullptr;
        app->custui.canPlayEvent = nullptr;
        if (c.hooks) {
            app->custui.getStarCounts = [] { return 5.0; };
            app->custui.getEvent = [](const Value& id) {
                return id == "e7" ? Value{{"id", "e7"}, {"name", "Spring Cup"}} : Value();
            };
            app->custui.canPlayEvent = [answer = c.canPlay](const Value&) { return answer; };
        }
        offer(c.record);
        host.advance(2000);
        EXPECT_EQ(shown(), c.shown);
        EXPECT_TRUE(promo().promoBox.is_null());  // used once, shown or not
    }
    // The event card carries the event's name and the play bar.
    ASSERT_TRUE(shown());  // the playable event, last
    EXPECT_EQ(testsupport::textsIn(*promo().promobox()), (std::vector<std::string>{"PLAY NOW", "Spring Cup"}));
}

}  // namespace
