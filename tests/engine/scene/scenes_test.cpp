// The scene manager: the order of the steps, effects, overlays, queueing and
// the input blocking that goes with them.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/display/display.h"
#include "engine/display/stage.h"
#include "engine/input/dispatch.h"
#include "engine/scene/scenes.h"
#include "engine/time/scheduler.h"

namespace {

using namespace engine;
using Log = std::vector<std::string>;

// Records every step as "name.step.phase" (and the parent, for overlays, and
// any params as "name.step.phase params").
class Recorder : public scene::Scene {
public:
    // Keeps a reference to the fixture's log, so a scene must not outlive the fixture. TearDown
    // resets the scenes while the log still exists.
    explicit Recorder(Log& log) : log_(log) {}
    // Runs after the step has been written down, so a hook that throws still leaves its step in
    // the log.
    std::function<void(Recorder&, const std::string& step, const scene::SceneEvent&)> hook;

    void create(const scene::SceneEvent& e) override { record("create", e); }
    void show(const scene::SceneEvent& e) override { record("show", e); }
    void hide(const scene::SceneEvent& e) override { record("hide", e); }
    void destroy(const scene::SceneEvent& e) override {
        // The view still stands when destroy runs.
        EXPECT_FALSE(view().removed());
        record("destroy", e);
    }

private:
    void record(const std::string& step, const scene::SceneEvent& e) {
        std::string line = e.name + "." + step;
        // Create and destroy have no phase worth recording, so their lines end at the step name.
        if (step == "show" || step == "hide") line += std::string(".") + scene::toString(e.phase);
        if (!e.parent.empty()) line += " over " + e.parent;
        // Params are written as JSON text: a string keeps its quotes, as in "p", and the number 7
        // stays bare. Null params add nothing.
        if (!e.params.is_null()) line += " " + e.params.dump();
        log_.push_back(line);
        if (hook) hook(*this, step, e);
    }
    Log& log_;
};

class SceneTest : public ::testing::Test {
protected:
    // Scenes, the stage, input and error listeners are shared by the whole process, so each test
    // starts by clearing them.
    void SetUp() override {
        time::resetScheduler();
        display::stage().clear();
        scene::resetScenes();
        input::resetInput();
        input::removeAllListeners();
        removeAllErrorListeners();
        // Must come after resetScenes, which also drops the registrations.
        for (const char* name : {"a", "b", "c", "o1", "o2"}) add(name);
    }
    void TearDown() override {
        scene::resetScenes();
        display::stage().clear();
        removeAllErrorListeners();
        setLogSink({});
    }

    void add(const std::string& name,
             std::function<void(Recorder&, const std::string&, const scene::SceneEvent&)> hook = {}) {
        // The factory runs whenever the scene has to be built, so the hook is kept in the closure
        // and copied into each new Recorder.
        scene::registerScene(name, [this, hook] {
            auto r = std::make_unique<Recorder>(log);
            r->hook = hook;
            return r;
        });
    }
    // Hands over the lines so far and leaves the log empty, so the next expectation sees only the
    // steps that came after this call.
    Log take() {
        Log out;
        out.swap(log);
        return out;
    }
    // Time is in milliseconds. The default nullptr becomes a JSON null, which the Recorder leaves
    // out of its lines.
    static scene::SceneOptions fx(const std::string& effect, double time, nlohmann::json params = nullptr) {
        scene::SceneOptions o;
        o.effect = effect;
        o.time = time;
        o.params = std::move(params);
        return o;
    }
    // A full-screen rectangle in a view that counts the touches and taps it gets.
    std::shared_ptr<display::Rect> pad(display::Group& view, int& hits) {
        auto r = display::make<display::Rect>(&view, 320.0, 480.0);
        r->x = 160;
        r->y = 240;
        r->addTouchListener([&hits](const input::TouchEvent&) {
            ++hits;
            return true;
        });
        r->addTapListener([&hits](const input::TapEvent&) {
            ++hits;
            return true;
        });
        return r;
    }

    Log log;
};

// No scene is left here, so there are no hide steps, and without an effect the did phase is
// reached before gotoScene returns.
TEST_F(SceneTest, FirstSceneRunsCreateAndShow) {
    EXPECT_TRUE(scene::gotoScene("a", fx("", 0, {{"k", 1}})));
    EXPECT_EQ(take(), (Log{R"(a.create {"k":1})", R"(a.show.will {"k":1})", R"(a.show.did {"k":1})"}));
    EXPECT_EQ(scene::currentSceneName(), "a");
    // The name is empty as long as no scene has been left.
    EXPECT_EQ(scene::previousSceneName(), "");
    ASSERT_NE(scene::currentScene(), nullptr);
    EXPECT_EQ(scene::currentScene()->view().parent(), &display::stage().scenes());
    EXPECT_FALSE(scene::inTransition());
}

TEST_F(SceneTest, ChangeRunsTheStepsInOrderAroundTheEffect) {
    scene::gotoScene("a");
    // Holding the handle keeps the old view alive, so the test can ask it later whether it was
    // removed.
    auto oldView = scene::currentScene()->viewHandle();
    take();
    EXPECT_TRUE(scene::gotoScene("b", fx("fade", 400, "p")));
    // Up to here the steps run at once: the new scene is built and announced before the old one
    // hears that it is going. The params go to the entering scene alone.
    EXPECT_EQ(take(), (Log{R"(b.create "p")", R"(b.show.will "p")", "a.hide.will"}));
    EXPECT_TRUE(scene::inTransition());
    // The new scene counts as current from the start of the effect, not from its end.
    EXPECT_EQ(scene::currentSceneName(), "b");
    auto newView = scene::currentScene()->viewHandle();
    // One millisecond short of the effect's 400, so the end must not have run and the old view
    // must still stand.
    time::advance(399);
    EXPECT_TRUE(take().empty());
    EXPECT_FALSE(oldView->removed());
    time::advance(1);
    // At the end the old scene finishes hiding before the new one is told it is shown, and it is
    // destroyed last.
    EXPECT_EQ(take(), (Log{"a.hide.did", R"(b.show.did "p")", "a.destroy"}));
    EXPECT_TRUE(oldView->removed());
    EXPECT_EQ(newView->alpha, 1);
    EXPECT_FALSE(scene::inTransition());
    EXPECT_EQ(scene::previousSceneName(), "a");
    // The view went with the change: coming back builds the scene again.
    scene::gotoScene("a");
    // Without an effect the same six steps run in the same order within one call.
    EXPECT_EQ(take(), (Log{"a.create", "a.show.will", "b.hide.will", "b.hide.did", "a.show.did", "b.destroy"}));
    EXPECT_EQ(display::stage().scenes().numChildren(), 1u);
}

TEST_F(SceneTest, GoingToTheCurrentSceneKeepsItButClosesTheOverlay) {
    scene::gotoScene("a");
    scene::showOverlay("o1");
    take();
    // Returns true although nothing is rebuilt. The log below has no line from "a" itself, so its
    // create and show did not run again.
    EXPECT_TRUE(scene::gotoScene("a"));
    EXPECT_EQ(take(), (Log{"o1.hide.will over a", "o1.hide.did over a", "o1.destroy over a"}));
    EXPECT_EQ(scene::overlayName(), "");
}

TEST_F(SceneTest, LeaveListenersHearOfTheLeftSceneWhileItsViewStands) {
    // The listener looks at the scene's view, so the view has to be removed after the leave
    // listeners have been called.
    Log heard;
    const int id = scene::addLeaveListener([&heard](scene::Scene& left) {
        heard.push_back(left.sceneName() + (left.view().removed() ? " (view gone)" : ""));
    });
    scene::gotoScene("a");
    scene::showOverlay("o1");
    scene::hideOverlay();
    EXPECT_TRUE(heard.empty()) << "an overlay is no scene that is left";
    scene::gotoScene("b", fx("fade", 400));
    time::advance(399);
    EXPECT_TRUE(heard.empty()) << "not while the effect runs";
    time::advance(1);
    EXPECT_EQ(heard, Log{"a"});
    // The log's last line is already the destroy step, so the listener came after it.
    EXPECT_EQ(log.back(), "a.destroy") << "after its destroy step";
    // Listeners stay over a reset of the scenes until removed.
    scene::resetScenes();
    // The reset also dropped the registrations, so the names used below are added again.
    add("a");
    add("b");
    scene::gotoScene("a");
    scene::gotoScene("b");
    EXPECT_EQ(heard, (Log{"a", "a"}));
    scene::removeLeaveListener(id);
    // This leaves "b", but the removed listener no longer hears of it, so the count stays at two.
    scene::gotoScene("a");
    EXPECT_EQ(heard.size(), 2u);
}

// The views at a quarter of the effect's time: the entering one and the leaving one.
struct EffectCase {
    // Also becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* effect;
    std::function<void(const display::Group& in, const display::Group& out)> check;
};

// GoogleTest finds this overload by the argument's namespace and uses it to print the parameter.
// Otherwise it would dump the raw bytes of the struct.
void PrintTo(const EffectCase& c, std::ostream* os) { *os << c.effect; }

// Joins the fixture with the parameter, so the scenes are set up again for each effect.
class SceneEffect : public SceneTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(SceneEffect, MovesTheViewsAndEndsAtRest) {
    scene::gotoScene("a");
    auto out = scene::currentScene()->viewHandle();
    scene::gotoScene("b", fx(GetParam().effect, 400));
    auto in = scene::currentScene()->viewHandle();
    // 100 of 400 milliseconds, the quarter at which the cases expect their views.
    time::advance(100);
    GetParam().check(*in, *out);
    time::advance(300);
    EXPECT_TRUE(out->removed());
    // Whatever the effect moved, faded or scaled, the entering view must end at its plain state,
    // or the scene would stay displaced after the change.
    EXPECT_EQ(in->alpha, 1);
    EXPECT_EQ(in->x, 0);
    EXPECT_EQ(in->y, 0);
    EXPECT_EQ(in->xScale, 1);
}

using G = const display::Group&;
// The checks give directions and ranges, not exact positions, so an effect's easing can change
// without breaking them.
const EffectCase kEffects[] = {
    {"fade",
     [](G in, G out) {
         // The two halves follow each other: a quarter of the way in, the old view is still fading
         // out and the new one has not begun to appear.
         EXPECT_EQ(in.alpha, 0);
         EXPECT_GT(out.alpha, 0);
         EXPECT_LT(out.alpha, 1);
     }},
    {"crossFade",
     [](G in, G out) {
         // Here both views change at the same time, unlike "fade".
         EXPECT_GT(in.alpha, 0);
         EXPECT_LT(out.alpha, 1);
     }},
    {"zoomOutInFade",
     [](G in, G out) {
         // The old view shrinks and fades first, so the new one is still at scale zero.
         EXPECT_EQ(in.xScale, 0);
         EXPECT_LT(out.xScale, 1);
         EXPECT_LT(out.alpha, 1);
     }},
    {"slideLeft",
     [](G in, G out) {
         // Both views travel together: the new one is on its way from the right edge at 320 to 0,
         // while the old one leaves past the left edge.
         EXPECT_GT(in.x, 0);
         EXPECT_LT(in.x, 320);
         EXPECT_LT(out.x, 0);
     }},
    {"slideRight",
     [](G in, G out) {
         EXPECT_LT(in.x, 0);
         EXPECT_GT(out.x, 0);
     }},
    {"slideUp",
     [](G in, G out) {
         EXPECT_GT(in.y, 0);
         EXPECT_LT(out.y, 0);
     }},
    {"slideDown",
     [](G in, G out) {
         EXPECT_LT(in.y, 0);
         EXPECT_GT(out.y, 0);
     }},
    {"fromRight",
     [](G in, G out) {
         EXPECT_GT(in.x, 0);
         // The "from" effects move only the entering view and let the old one rest beneath it, in
         // contrast to the slides.
         EXPECT_EQ(out.x, 0);
         EXPECT_EQ(out.alpha, 1);
     }},
    {"fromLeft",
     [](G in, G out) {
         EXPECT_LT(in.x, 0);
         EXPECT_EQ(out.x, 0);
     }},
    {"fromTop",
     [](G in, G out) {
         EXPECT_LT(in.y, 0);
         EXPECT_EQ(out.y, 0);
     }},
    {"fromBottom",
     [](G in, G out) {
         EXPECT_GT(in.y, 0);
         EXPECT_EQ(out.y, 0);
     }},
};

// Names the tests after their effects instead of by index, so a failure shows which effect broke.
INSTANTIATE_TEST_SUITE_P(Scene, SceneEffect, ::testing::ValuesIn(kEffects),
                         [](const auto& info) { return std::string(info.param.effect); });

TEST_F(SceneTest, InputToTheScenesIsBlockedDuringAnEffect) {
    int aHits = 0, bHits = 0;
    scene::gotoScene("a");
    pad(scene::currentScene()->view(), aHits);
    scene::gotoScene("b", fx("crossFade", 300));
    pad(scene::currentScene()->view(), bHits);
    time::advance(150);
    // Returns true though neither pad counts a hit: something above the scenes takes the event
    // while the effect runs.
    EXPECT_TRUE(input::dispatchTouch(input::TouchPhase::Began, 160, 240));
    EXPECT_TRUE(input::dispatchTap(160, 240));
    EXPECT_EQ(aHits + bHits, 0);
    // 150 and 150 milliseconds complete the effect of 300, which lifts the block.
    time::advance(150);
    input::dispatchTap(160, 240);
    EXPECT_EQ(bHits, 1);
    // The pad of "a" went away with its view, so the tap can reach only the new scene.
    EXPECT_EQ(aHits, 0);
}

TEST_F(SceneTest, RequestsDuringATransitionAreQueued) {
    scene::gotoScene("a");
    take();
    scene::gotoScene("b", fx("slideLeft", 200));
    // A queued request already returns true. It is carried out when the running change ends.
    EXPECT_TRUE(scene::gotoScene("c", fx("", 0, 7)));
    scene::showOverlay("o1");
    EXPECT_EQ(take(), (Log{"b.create", "b.show.will", "a.hide.will"}));
    time::advance(200);
    // The waiting requests run in the order they were made. The change to "c" has no effect and
    // finishes at once, so the overlay follows in the same advance and gets "c" as its parent, not
    // the scene that was current when it was asked for.
    EXPECT_EQ(take(), (Log{"a.hide.did", "b.show.did", "a.destroy",  //
                           "c.create 7", "c.show.will 7", "b.hide.will", "b.hide.did", "c.show.did 7", "b.destroy",
                           "o1.create over c", "o1.show.will over c", "o1.show.did over c"}));
    EXPECT_EQ(scene::currentSceneName(), "c");
    // "b" was fully shown for a moment before "c" replaced it, so it counts as the previous scene.
    EXPECT_EQ(scene::previousSceneName(), "b");
    EXPECT_EQ(scene::overlayName(), "o1");
}

TEST_F(SceneTest, RequestFromAHandlerWaitsForTheChangeToEnd) {
    // Asks for another scene in the middle of its own change, between its show.will and show.did.
    add("relay", [](Recorder&, const std::string& step, const scene::SceneEvent& e) {
        if (step == "show" && e.phase == scene::Phase::Will) scene::gotoScene("a");
    });
    scene::gotoScene("b");
    take();
    scene::gotoScene("relay");
    // The change to "relay" runs through its six steps before the six of "a" begin. Starting "a"
    // right away would hide a scene that had not yet been told it is shown.
    EXPECT_EQ(take(),
              (Log{"relay.create", "relay.show.will", "b.hide.will", "b.hide.did", "relay.show.did", "b.destroy",
                   "a.create", "a.show.will", "relay.hide.will", "relay.hide.did", "a.show.did", "relay.destroy"}));
    EXPECT_EQ(scene::currentSceneName(), "a");
}

TEST_F(SceneTest, UnknownNameIsLoggedAndChangesNothing) {
    Log lines;
    setLogSink([&](const std::string& line) { lines.push_back(line); });
    scene::gotoScene("a");
    take();
    EXPECT_FALSE(scene::gotoScene("nowhere"));
    EXPECT_FALSE(scene::showOverlay("nowhere"));
    scene::gotoScene("b", fx("fade", 100));
    // An unknown name is refused at once, not queued to fail later.
    EXPECT_FALSE(scene::gotoScene("nowhere"));  // also while a transition runs
    time::advance(100);
    // One line for each refused call: two before the fade and one during it.
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("nowhere"), std::string::npos);
    EXPECT_EQ(scene::currentSceneName(), "b");
    EXPECT_EQ(take().size(), 6u);  // the change to "b" alone
}

TEST_F(SceneTest, ShowingAnOverlayHidesTheShownOne) {
    scene::gotoScene("a");
    take();
    EXPECT_TRUE(scene::showOverlay("o1", fx("", 0, "x")));
    EXPECT_EQ(take(), (Log{R"(o1.create over a "x")", R"(o1.show.will over a "x")", R"(o1.show.did over a "x")"}));
    // Keeps the view reachable after its overlay has gone, for the removed() check below.
    auto firstView = scene::shownOverlay()->viewHandle();
    // Overlays live in their own layer of the stage, apart from the scenes.
    EXPECT_EQ(firstView->parent(), &display::stage().overlay());
    scene::showOverlay("o2", fx("fade", 200));
    // The fade belongs to the new overlay. The old one goes without an effect and has finished its
    // three steps before the new one is created.
    EXPECT_EQ(take(), (Log{"o1.hide.will over a", "o1.hide.did over a", "o1.destroy over a", "o2.create over a",
                           "o2.show.will over a"}));
    EXPECT_TRUE(firstView->removed());
    time::advance(200);
    EXPECT_EQ(take(), (Log{"o2.show.did over a"}));
    EXPECT_EQ(scene::overlayName(), "o2");
    // Overlays come and go without changing the current scene.
    EXPECT_EQ(scene::currentSceneName(), "a");

    auto view = scene::shownOverlay()->viewHandle();
    scene::hideOverlay("slideDown", 300);
    EXPECT_EQ(take(), (Log{"o2.hide.will over a"}));
    // Half of the 300 milliseconds: the view is on its way down but still there.
    time::advance(150);
    EXPECT_GT(view->y, 0);
    time::advance(150);
    EXPECT_EQ(take(), (Log{"o2.hide.did over a", "o2.destroy over a"}));
    EXPECT_TRUE(view->removed());
    EXPECT_EQ(scene::overlayName(), "");
    EXPECT_EQ(display::stage().overlay().numChildren(), 0u);
    scene::hideOverlay();  // nothing shown: nothing happens
    EXPECT_TRUE(take().empty());
}

TEST_F(SceneTest, SceneChangeHidesTheOverlayFirst) {
    scene::gotoScene("a");
    scene::showOverlay("o1");
    take();
    scene::gotoScene("b");
    // The overlay is gone before "b" is created, so its steps still name "a" as the parent.
    EXPECT_EQ(take(), (Log{"o1.hide.will over a", "o1.hide.did over a", "o1.destroy over a", "b.create", "b.show.will",
                           "a.hide.will", "a.hide.did", "b.show.did", "a.destroy"}));
    EXPECT_EQ(scene::overlayName(), "");
}

TEST_F(SceneTest, ModalOverlaySwallowsTouchesAndTapsOutsideIt) {
    int sceneHits = 0, overlayHits = 0;
    scene::gotoScene("a");
    // The pad sits in the scene beneath, so its count tells whether input got through the overlay
    // layer.
    pad(scene::currentScene()->view(), sceneHits);

    scene::showOverlay("o1");  // not modal: the scene beneath still gets input
    EXPECT_TRUE(input::dispatchTap(160, 240));
    EXPECT_EQ(sceneHits, 1);

    scene::SceneOptions modal;
    modal.isModal = true;
    // Showing "o2" removes "o1" first, so the modal overlay is the only one in the layer.
    scene::showOverlay("o2", modal);
    auto box = display::make<display::Rect>(&scene::shownOverlay()->view(), 100.0, 100.0);
    box->x = 160;
    box->y = 240;
    box->addTapListener([&](const input::TapEvent&) {
        ++overlayHits;
        return false;  // lets the tap go on: the backdrop still stops it
    });
    // The box spans 110 to 210 across and 190 to 290 down, so 10, 10 lies outside it and meets the
    // backdrop alone.
    EXPECT_TRUE(input::dispatchTap(10, 10));
    EXPECT_TRUE(input::dispatchTouch(input::TouchPhase::Began, 10, 10));
    EXPECT_TRUE(input::dispatchTap(160, 240));
    // Still the one tap from before the modal overlay. The tap on the box was counted there and
    // went no further than the backdrop.
    EXPECT_EQ(sceneHits, 1);
    EXPECT_EQ(overlayHits, 1);

    scene::hideOverlay();
    // The backdrop has to leave together with the overlay, or it would go on blocking the scene.
    EXPECT_EQ(display::stage().overlay().numChildren(), 0u);
    input::dispatchTap(10, 10);
    EXPECT_EQ(sceneHits, 2);
}

TEST_F(SceneTest, ThrowingHandlersAreReportedAndTheManagerGoesOn) {
    std::vector<std::string> where;
    addErrorListener([&](const ErrorEvent& e) { where.push_back(e.stackTrace); });
    add("bad", [](Recorder&, const std::string& step, const scene::SceneEvent&) {
        // Fails in the first and last step of the scene's life. The steps between run normally.
        if (step == "create" || step == "destroy") throw std::runtime_error("bad scene");
    });
    // Here the factory itself throws, so there is no scene to change to.
    scene::registerScene("broken", []() -> std::unique_ptr<scene::Scene> { throw std::runtime_error("no"); });
    scene::gotoScene("a");
    // A failed factory ends the request before "a" is touched, unlike a failing create, after
    // which the change goes on.
    EXPECT_FALSE(scene::gotoScene("broken"));
    EXPECT_EQ(scene::currentSceneName(), "a");
    take();
    EXPECT_TRUE(scene::gotoScene("bad", fx("fade", 100)));
    time::advance(100);
    EXPECT_EQ(scene::currentSceneName(), "bad");
    scene::gotoScene("b");
    EXPECT_EQ(scene::currentSceneName(), "b");
    EXPECT_FALSE(scene::inTransition());
    // The order is the same as for a scene that does not throw, and "bad.destroy" is logged
    // because the hook runs after the recording.
    EXPECT_EQ(take(), (Log{"bad.create", "bad.show.will", "a.hide.will", "a.hide.did", "bad.show.did", "a.destroy",
                           "b.create", "b.show.will", "bad.hide.will", "bad.hide.did", "b.show.did", "bad.destroy"}));
    EXPECT_EQ(where.size(), 3u);  // the factory, create and destroy
    // The view of "bad" was removed although its destroy step threw.
    EXPECT_EQ(display::stage().scenes().numChildren(), 1u);
}

TEST_F(SceneTest, RemoveSceneDropsTheOverlayButKeepsTheCurrentScene) {
    scene::gotoScene("a");
    scene::showOverlay("o1");
    take();
    // The current scene stays up: the log taken below holds no line from "a".
    scene::removeScene("a");
    EXPECT_EQ(scene::currentSceneName(), "a");
    // An overlay is hidden with its usual three steps, unlike the current scene.
    scene::removeScene("o1");
    EXPECT_EQ(take(), (Log{"o1.hide.will over a", "o1.hide.did over a", "o1.destroy over a"}));
    EXPECT_EQ(scene::overlayName(), "");
}

TEST_F(SceneTest, ResetDropsScenesAndRegistrations) {
    scene::gotoScene("a");
    scene::gotoScene("b", fx("fade", 300));
    // Comes in the middle of the fade, when both views are on the stage. Both have to go, and the
    // transition state with them.
    scene::resetScenes();
    EXPECT_FALSE(scene::isRegistered("a"));
    EXPECT_EQ(scene::currentSceneName(), "");
    EXPECT_FALSE(scene::inTransition());
    EXPECT_EQ(display::stage().scenes().numChildren(), 0u);
    // Throws away the lines from before and during the reset, so the check below sees only what
    // time brings.
    take();
    // Advances by the whole length of the fade. A timer left behind would now run steps on scenes
    // that no longer exist.
    time::advance(300);  // the old effect's end is gone with it
    EXPECT_TRUE(take().empty());
}

// The Recorder builds its lines from these words, so the expected logs above depend on them.
TEST(SceneNames, Phases) {
    EXPECT_STREQ(scene::toString(scene::Phase::Will), "will");
    EXPECT_STREQ(scene::toString(scene::Phase::Did), "did");
}

}  // namespace
