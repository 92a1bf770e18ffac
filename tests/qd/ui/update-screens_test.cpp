// The required-update layer (from the configuration answer) and the
// "Updating" screen of the content sync.
#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/input/dispatch.h"
#include "engine/native/testing.h"
#include "engine/net/http.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/game-ui.h"
#include "qd/ui/ui_test_support.h"

namespace {

using namespace uitest;
namespace scene = engine::scene;

class UpdateScreens : public ::testing::Test {
protected:
    void SetUp() override {
        Value s = baseSettings();
        s["appStore"] = {{"iOSAppId", "123456"}};
        s["package"] = "com.example.brevola";
        a = &freshApp(s);
    }
    void TearDown() override { qd::resetApp(); }
    void answerConfig(const Value& cfg) {
        engine::net::HttpReply reply;
        reply.status = 200;
        reply.response = cfg.dump();
        a->onConfigReply(&reply);
    }
    std::vector<display::DisplayObject*> updateLayers() {
        std::vector<display::DisplayObject*> out;
        for (const auto& c : display::stage().top().children()) {
            if (findText(*c, "Update App : Brevola Mobile")) out.push_back(c.get());
        }
        return out;
    }

    engine::host::TestHost host;
    qd::App* a = nullptr;
};

TEST_F(UpdateScreens, RequiredUpdateLayerStaysAboveEverythingAndLeadsToTheStore) {
    using engine::native::testing::storePagesShown;
    struct Overlay : scene::Scene {};
    scene::registerScene("some-overlay", [] { return std::make_unique<Overlay>(); });
    answerConfig({{"currentVer", 3}, {"newUpdate", "required"}});
    ASSERT_EQ(updateLayers().size(), 1u);
    auto* layer = updateLayers()[0];
    auto* title = findText(*layer, "Update App : Brevola Mobile");
    EXPECT_DOUBLE_EQ(title->fontSize(), 15);
    EXPECT_DOUBLE_EQ(centre(*title).x, 160);
    EXPECT_DOUBLE_EQ(centre(*title).y, 240);
    auto icons = findImages(*layer, "Icon-xxxhdpi.png");
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_DOUBLE_EQ(icons[0]->y, 180);
    EXPECT_DOUBLE_EQ(icons[0]->width(), 60);

    // An overlay shown later and a scene change leave the layer on top; taps anywhere open the store page.
    a->showOverlay("some-overlay");
    a->gotoScene("main-intro");
    host.advance(500);
    answerConfig({{"currentVer", 3}, {"newUpdate", "required"}});
    EXPECT_EQ(updateLayers().size(), 2u);
    const std::size_t before = storePagesShown().size();
    host.tap(10, 470);
    host.tap(160, 240);  // on the title
    EXPECT_EQ(storePagesShown().size(), before + 2);

    // An optional update draws nothing.
    answerConfig({{"currentVer", 3}, {"newUpdate", "true"}});
    EXPECT_EQ(updateLayers().size(), 2u);
}

TEST_F(UpdateScreens, UpdatingScreenPulsesWhileShown) {
    a->gotoScene("qd.ui.scene-levelSync");
    host.advance(50);
    display::Group& view = scene::currentScene()->view();
    auto* updating = findText(view, "Updating");
    auto* name = findText(view, "  Brevola Mobile  ");
    ASSERT_NE(updating, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_DOUBLE_EQ(updating->fontSize(), 18);
    EXPECT_DOUBLE_EQ(name->fontSize(), 11);
    EXPECT_DOUBLE_EQ(name->y - updating->y, 18);
    auto icons = findImages(view, "Icon-xxxhdpi.png");
    ASSERT_EQ(icons.size(), 1u);
    auto* icon = icons[0];
    const auto iconHandle = icon->handle();  // outlives the view, to see its removal
    EXPECT_DOUBLE_EQ(icon->y, updating->y - 60);

    EXPECT_FALSE(host.screenshot("updating-screen").empty());

    // The screen swallows taps meant for the scene below.
    EXPECT_TRUE(engine::input::dispatchTap(20, 20));

    // Grows to 1.1 and back every 3000 ms, without end.
    for (int cycle = 0; cycle < 5; ++cycle) {
        host.advance(1500);
        EXPECT_NEAR(icon->xScale, 1.1, 0.01) << cycle;
        host.advance(1500);
        EXPECT_NEAR(icon->xScale, 1.0, 0.01) << cycle;
    }
    // Leaving the screen ends the pulse with its view.
    a->gotoScene("main-intro");
    host.advance(500);
    EXPECT_TRUE(iconHandle->removed());
}

}  // namespace
