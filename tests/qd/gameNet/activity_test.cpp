/*
 * Drives the waiting overlay against a simulated host: tests show overlays through the one shared
 * activity object, move the host's clock or inject taps, then compare what that object reports as
 * open with what really stands in the stage's top layer. The app is reset before and after each
 * test, so a test starts without the settings and overlays of the one before. Waiting is done by
 * advancing the simulated clock, so time-outs can be checked to the millisecond.
 */
#include <gtest/gtest.h>

#include "engine/display/stage.h"
#include "engine/host/test_host.h"
#include "engine/scene/scenes.h"
#include "qd/app.h"
#include "qd/gameNet/activity.h"

namespace display = engine::display;

namespace {

class ActivityTest : public ::testing::Test {
protected:
    void SetUp() override { qd::resetApp(); }
    void TearDown() override { qd::resetApp(); }

    qd::Activity& busy() { return qd::activity(); }
    // Overlays in the top layer, whatever the registrations say.
    int drawn() {
        // Searching backwards from position 0 can only match at the very start, so this is a
        // prefix test on the name; the bool adds 1 or 0.
        int n = 0;
        for (const auto& c : display::stage().top().children()) n += c->name.rfind("activity:", 0) == 0;
        return n;
    }

    engine::host::TestHost host;
};

TEST_F(ActivityTest, OneOverlayPerTypeUntilCleared) {
    busy().setImage({{"imgpath", "img/no-such-icon.png"}});  // a missing icon: the overlay shows without it
    busy().show("con");
    busy().show("con", qd::ActivityInfo{.title = "second"});
    EXPECT_EQ(drawn(), 1);
    EXPECT_TRUE(busy().isOpen());
    // The first overlay keeps its (absent) title.
    EXPECT_EQ(busy().screen("con")->numChildren(), 1u);  // the shade only

    // Another type gets its own overlay beside the first, and clearing one type leaves the other
    // standing.
    busy().show("uploadImg", qd::ActivityInfo{.title = "loading image"});
    EXPECT_EQ(drawn(), 2);
    busy().clear("con");
    EXPECT_EQ(drawn(), 1);
    EXPECT_TRUE(busy().isOpen());
    busy().clear("con");  // not shown: nothing
    // Without a type, whatever is still shown goes; here that is the "uploadImg" overlay.
    busy().clear();
    EXPECT_EQ(drawn(), 0);
    EXPECT_FALSE(busy().isOpen());
}

TEST_F(ActivityTest, CoversTheVisibleScreenAndSwallowsInput) {
    display::setScreenSize(640, 1136);  // a taller screen: the visible area is 320 x 568
    int beneath = 0;
    auto under = display::stage().scenes().addRect(160, 240, 320, 480);
    under->addTapListener([&](const engine::input::TapEvent&) { return ++beneath, true; });
    under->addTouchListener([&](const engine::input::TouchEvent&) { return ++beneath, true; });

    busy().show("con");
    auto view = busy().screen("con");
    ASSERT_TRUE(view);
    // The overlay is 10 units larger than the visible area each way: 320 + 10 and 568 + 10.
    EXPECT_DOUBLE_EQ(view->width(), 330);
    EXPECT_DOUBLE_EQ(view->height(), 578);
    EXPECT_DOUBLE_EQ(view->x, 160);
    EXPECT_DOUBLE_EQ(view->y, 240);
    auto* shade = view->child(0);
    EXPECT_DOUBLE_EQ(shade->alpha, 0.8);
    EXPECT_EQ(shade->width(), view->width());

    // Both points lie inside the rectangle beneath, which spans 0 to 320 by 0 to 480, so a count
    // of zero means the overlay took the input and not that it missed.
    host.tap(160, 240);
    host.touch(engine::input::TouchPhase::Began, 10, 10);
    host.touch(engine::input::TouchPhase::Ended, 10, 10);
    EXPECT_EQ(beneath, 0);
    EXPECT_TRUE(busy().isOpen("con"));  // no tapclose: a tap closes nothing
}

TEST_F(ActivityTest, TimeOutAndTapClose) {
    busy().show("shop", {}, qd::ActivityOptions{.timeout = 5000, .tapclose = true});
    host.advance(4999);
    EXPECT_TRUE(busy().isOpen());
    host.advance(1);
    EXPECT_FALSE(busy().isOpen());
    EXPECT_EQ(drawn(), 0);

    // The same options given as JSON, with null data, must act like the typed ones.
    busy().show("shop", nlohmann::json(nullptr), {{"timeout", 5000}, {"tapclose", true}});
    host.advance(1000);
    host.tap(5, 470);
    EXPECT_FALSE(busy().isOpen());
    // The overlay was closed 1000 ms after it was shown; this step reaches 6000, past its 5000.
    host.advance(5000);  // the pending time-out finds nothing to clear
    EXPECT_FALSE(busy().isOpen());
}

// A time-out belongs to the overlay it was set for, not to the type. The first is due at 5000 and
// the second at 6000, so matching by type alone would close the second one 1000 ms early.
TEST_F(ActivityTest, StaleTimeOutLeavesANewerOverlayOfTheSameType) {
    busy().show("shop", {}, qd::ActivityOptions{.timeout = 5000});
    host.advance(1000);
    busy().clear("shop");
    busy().show("shop", {}, qd::ActivityOptions{.timeout = 5000});  // due at 6000
    host.advance(4500);                                             // 5500: the first one's moment has passed
    EXPECT_TRUE(busy().isOpen("shop"));
    host.advance(500);
    EXPECT_FALSE(busy().isOpen("shop"));

    // A time-out event for an overlay that is not the shown one clears nothing.
    busy().show("unlock");
    busy().onTimeoutClose({"unlock", 0});
    EXPECT_TRUE(busy().isOpen("unlock"));
}

TEST_F(ActivityTest, DisabledTypesNeverShow) {
    busy().setOptions({{"unlock", {{"enabled", false}}}, {"shop", {{"enabled", true}}}});
    busy().show("unlock");
    busy().show("shop");
    EXPECT_FALSE(busy().isOpen("unlock"));
    EXPECT_TRUE(busy().isOpen("shop"));
    // An empty object leaves no entry for "unlock", and a type without an entry may show.
    busy().setOptions(nlohmann::json::object());  // replaced whole
    busy().show("unlock");
    EXPECT_TRUE(busy().isOpen("unlock"));
}

// Overlays hang in the stage's top layer and not in a scene, so leaving the scene must not take
// them along.
TEST_F(ActivityTest, StaysAcrossSceneChanges) {
    struct Plain : engine::scene::Scene {};
    engine::scene::registerScene("a", [] { return std::make_unique<Plain>(); });
    engine::scene::registerScene("b", [] { return std::make_unique<Plain>(); });
    engine::scene::gotoScene("a");
    busy().show("con");
    engine::scene::gotoScene("b");
    host.advance(100);
    EXPECT_EQ(engine::scene::currentSceneName(), "b");
    EXPECT_TRUE(busy().isOpen("con"));
    EXPECT_EQ(drawn(), 1);
}

TEST_F(ActivityTest, IconTurnsOverAndTitleSitsBelowIt) {
    // Without image settings: the system font at 20, 20 below where the 70-unit icon would end.
    busy().show("uploadImg", qd::ActivityInfo{.title = "loading image"});
    auto view = busy().screen("uploadImg");
    // The title is the last child with or without an icon, so this lookup works in both cases.
    auto* title = dynamic_cast<display::Text*>(view->child(view->numChildren() - 1));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), "loading image");
    EXPECT_EQ(title->font(), "");
    EXPECT_DOUBLE_EQ(title->fontSize(), 20);
    EXPECT_DOUBLE_EQ(title->anchorY, 0);
    // The icon's centre is at -100 and half its default size is 35; with the gap of 20 the title
    // starts at -45.
    EXPECT_DOUBLE_EQ(title->y, -100 + 35 + 20);
    EXPECT_EQ(title->fill.color, (display::Color{1, 1, 1, 1}));
    busy().clear();

    busy().setImage({{"imgpath", "img/sample.png"}, {"imgsize", 50}, {"font", "Kanit-Regular.ttf"}, {"fontSize", 14}});
    busy().show("con", qd::ActivityInfo{.title = "wait"});
    view = busy().screen("con");
    // Back to front: shade, icon, title.
    ASSERT_EQ(view->numChildren(), 3u);
    auto* icon = dynamic_cast<display::Image*>(view->child(1));
    ASSERT_NE(icon, nullptr);
    EXPECT_DOUBLE_EQ(icon->width(), 50);
    EXPECT_DOUBLE_EQ(icon->y, -100);
    EXPECT_DOUBLE_EQ(icon->xScale, -1);
    // One turn takes 750 ms, from -1 to 1 or back. After an odd number of turns the icon stands at
    // 1, after an even number at -1; the last step below ends the ninth turn, so 1 again.
    host.advance(750);  // half way through the back-and-forth
    EXPECT_NEAR(icon->xScale, 1, 0.05);
    host.advance(750);
    EXPECT_NEAR(icon->xScale, -1, 0.05);
    host.advance(750 * 7);  // and on without end
    EXPECT_NEAR(icon->xScale, 1, 0.05);
    auto* title2 = dynamic_cast<display::Text*>(view->child(2));
    EXPECT_EQ(title2->font(), "Kanit-Regular.ttf");
    // The smaller icon pulls the title up: half of 50 is 25, which gives -55.
    EXPECT_DOUBLE_EQ(title2->y, -100 + 25 + 20);
    host.screenshot("activity-con.png");
}

}  // namespace
