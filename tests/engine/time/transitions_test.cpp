// Transitions stepped by the frame scheduler (30 frames per second: a frame
// every 33.3 ms, so frames fall on 100, 200, 300 ... ms).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"
#include "engine/time/timers.h"
#include "engine/time/transitions.h"

namespace ttime = engine::time;
using ttime::Property;

namespace {

// A target whose properties live in a map. A property not yet set reads as 0, so tests that give X
// no value start from there.
class Probe : public ttime::Animatable {
public:
    double animatedValue(Property p) const override {
        auto it = values.find(p);
        return it == values.end() ? 0 : it->second;
    }
    void setAnimatedValue(Property p, double v) override { values[p] = v; }
    bool animatable() const override { return live; }

    double x() const { return animatedValue(Property::X); }

    std::map<Property, double> values;
    bool live = true;
};

class TimeTransitions : public ::testing::Test {
protected:
    void SetUp() override {
        ttime::resetScheduler();
        engine::addErrorListener([this](const engine::ErrorEvent& e) { errors.push_back(e); });
    }
    void TearDown() override {
        ttime::resetScheduler();
        engine::removeAllErrorListeners();
    }

    // A anim moving X to `to` over `time` ms that records its callbacks in `events`.
    ttime::TransitionSpec anim(double to, double time, const std::string& name = "t") {
        ttime::TransitionSpec s;
        s.values = {{Property::X, to}};
        s.time = time;
        // name is copied into the callbacks, which run long after this call returns. A test that
        // replaces one of them also loses its log entry.
        s.onStart = [this, name] { events.push_back(name + ":start"); };
        s.onComplete = [this, name] { events.push_back(name + ":complete"); };
        s.onCancel = [this, name] { events.push_back(name + ":cancel"); };
        s.onRepeat = [this, name] { events.push_back(name + ":repeat"); };
        return s;
    }

    std::shared_ptr<Probe> probe = std::make_shared<Probe>();
    std::vector<std::string> events;
    std::vector<engine::ErrorEvent> errors;
};

TEST_F(TimeTransitions, ToMovesEasedAndEndsOnTheExactTarget) {
    // With these numbers 10 + (0.3 - 10) gives 0.3000000000000007 in doubles, so the exact
    // comparison at the end holds only if the target itself is written.
    probe->values[Property::X] = 10;
    probe->values[Property::Alpha] = 1;
    auto s = anim(0, 300);
    s.values = {{Property::X, 0.3}, {Property::Alpha, 0}};
    s.easing = ttime::easing::outQuad;
    ttime::transitionTo(probe, s);
    EXPECT_EQ(ttime::transitionCount(), 1u);

    ttime::advance(150);  // frames at 133.3: progress 4/9
    // outQuad at 4/9 is 1 - (5/9)^2, about 0.691, so X has gone from 10 to about 3.29 and Alpha
    // from 1 to about 0.31. The time since the frame at 133.3 does not show yet.
    double f = ttime::easing::outQuad(133.333333 / 300);
    EXPECT_NEAR(probe->x(), 10 + (0.3 - 10) * f, 1e-4);
    EXPECT_NEAR(probe->values[Property::Alpha], 1 - f, 1e-6);

    ttime::advance(150);
    EXPECT_EQ(probe->x(), 0.3);  // exact, not an interpolated near-miss
    EXPECT_EQ(probe->values[Property::Alpha], 0);
    EXPECT_EQ(events, (std::vector<std::string>{"t:start", "t:complete"}));
    EXPECT_EQ(ttime::transitionCount(), 0u);
}

TEST_F(TimeTransitions, FromSetsTheStartValuesAtOnceAndAnimatesBack) {
    probe->values[Property::X] = 50;
    auto s = anim(200, 400);
    s.delay = 200;
    // Here the given 200 is the start and the current 50 becomes the end. The move runs from 200
    // ms to 600 ms and, with no easing set, is halfway at 400: 125.
    ttime::transitionFrom(probe, s);
    EXPECT_EQ(probe->x(), 200);  // set before the delay has passed

    ttime::advance(200);
    EXPECT_EQ(probe->x(), 200);
    ttime::advance(200);
    EXPECT_NEAR(probe->x(), 125, 1e-9);
    ttime::advance(200);
    EXPECT_EQ(probe->x(), 50);
    EXPECT_EQ(events, (std::vector<std::string>{"t:start", "t:complete"}));
}

TEST_F(TimeTransitions, DelayedToStartsFromTheValueThePropertyHasWhenTheDelayEnds) {
    ttime::transitionTo(probe, anim(100, 100, "first"));
    auto second = anim(200, 100, "second");
    second.delay = 100;
    // It must read its start value at 100 ms, after first has written 100 in the same frame. Read
    // now, the start would be 0 and the frame at 133.3 would show 66.7.
    ttime::transitionTo(probe, second);

    ttime::advance(100);
    EXPECT_EQ(probe->x(), 100);
    ttime::advance(50);  // frame at 133.3: a third of the way from 100 to 200
    EXPECT_NEAR(probe->x(), 133.333, 1e-3);
    ttime::advance(100);
    EXPECT_EQ(probe->x(), 200);
    EXPECT_EQ(events, (std::vector<std::string>{"first:start", "first:complete", "second:start", "second:complete"}));
}

TEST_F(TimeTransitions, IterationsRestartFromTheStartValue) {
    auto s = anim(100, 300);
    // Three rounds of 300 ms have two joins, hence two repeat calls and a single complete. At 400
    // ms X is at 100 * 100 / 300, counted from 0 again.
    s.iterations = 3;
    ttime::transitionTo(probe, s);

    ttime::advance(400);  // 100 ms into the second round
    EXPECT_NEAR(probe->x(), 33.333, 1e-3);
    EXPECT_EQ(events, (std::vector<std::string>{"t:start", "t:repeat"}));

    ttime::advance(5000);
    EXPECT_EQ(probe->x(), 100);
    EXPECT_EQ(events, (std::vector<std::string>{"t:start", "t:repeat", "t:repeat", "t:complete"}));
}

TEST_F(TimeTransitions, EndlessRunsUntilCancelled) {
    for (int iterations : {0, -1}) {
        SCOPED_TRACE(iterations);
        ttime::resetScheduler();
        events.clear();
        // A cancelled transition leaves X where it stood, so the second round needs a target that
        // starts at 0 again.
        probe = std::make_shared<Probe>();
        auto s = anim(100, 100);
        s.iterations = iterations;
        s.easing = ttime::easing::continuousLoop;
        ttime::TransitionId id = ttime::transitionTo(probe, s);
        ttime::advance(10050);  // frame at 10033.3: a third of the way up
        // The loop easing goes up and back within one round, so a third of a round gives 2/3 of
        // the way. Round ends at 100, 200 ... 10000 make the 100 repeats.
        EXPECT_NEAR(probe->x(), 66.667, 1e-3);
        EXPECT_EQ(events.size(), 101u);  // start and 100 repeats
        EXPECT_TRUE(ttime::cancelTransition(id));
        EXPECT_EQ(events.back(), "t:cancel");
        EXPECT_FALSE(ttime::cancelTransition(id));
        ttime::advance(100);
        EXPECT_NEAR(probe->x(), 66.667, 1e-3);  // cancelled: stays where it was
    }
}

TEST_F(TimeTransitions, ContinuousLoopEndsBackAtTheStart) {
    probe->values[Property::X] = 5;
    auto s = anim(100, 300);
    s.easing = ttime::easing::continuousLoop;
    ttime::transitionTo(probe, s);
    ttime::advance(150);
    // 133.3 of 300 ms is 4/9 of the time and 8/9 of the way up, about 89.4. At full time the
    // easing is back at 0, so the end value is the start 5 and not the target 100.
    EXPECT_NEAR(probe->x(), 5 + 95 * 8.0 / 9, 1e-3);
    ttime::advance(150);
    EXPECT_EQ(probe->x(), 5);
}

TEST_F(TimeTransitions, CancelByIdTargetTagOrAllRunsOnCancelOfExactlyThose) {
    auto other = std::make_shared<Probe>();
    auto make = [&](const std::shared_ptr<Probe>& target, const std::string& name, const std::string& tag) {
        auto s = anim(100, 300, name);
        s.tag = tag;
        return ttime::transitionTo(target, s);
    };
    struct Case {
        const char* what;
        std::function<bool(ttime::TransitionId firstId)> cancel;
        std::vector<std::string> cancelled;
    };
    std::vector<Case> cases = {
        {"id", [](ttime::TransitionId id) { return ttime::cancelTransition(id); }, {"a:cancel"}},
        {"target", [&](ttime::TransitionId) { return ttime::cancelTransitions(probe.get()); }, {"a:cancel", "b:cancel"}},
        {"tag",
         [](ttime::TransitionId) { return ttime::cancelTransitions(std::string("menu")); },
         {"b:cancel", "c:cancel"}},
        {"unknown tag", [](ttime::TransitionId) { return ttime::cancelTransitions(std::string("none")); }, {}},
        {"all",
         [](ttime::TransitionId) {
             ttime::cancelAllTransitions();
             return true;
         },
         {"a:cancel", "b:cancel", "c:cancel"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ttime::resetScheduler();
        // a and b share a target, b and c share a tag, so b falls under both and a wrong match
        // shows up in the list.
        ttime::TransitionId first = make(probe, "a", "");
        make(probe, "b", "menu");
        make(other, "c", "menu");
        ttime::advance(100);
        events.clear();

        EXPECT_EQ(c.cancel(first), !c.cancelled.empty());
        EXPECT_EQ(events, c.cancelled);
        EXPECT_EQ(ttime::transitionCount(), 3 - c.cancelled.size());
        events.clear();
        ttime::advance(300);  // the rest complete normally
        EXPECT_EQ(events.size(), 3 - c.cancelled.size());
    }
}

TEST_F(TimeTransitions, CancellingFromACallbackIsSafe) {
    auto a = anim(100, 100, "a");
    a.onComplete = [&] {
        events.push_back("a:complete");
        ttime::cancelAllTransitions();
        // Started after the cancel, so it survives it. Its start callback waits for a later step,
        // which is why next:start is missing from the list below.
        ttime::transitionTo(probe, anim(0, 100, "next"));
    };
    ttime::transitionTo(probe, a);
    ttime::transitionTo(probe, anim(50, 300, "b"));
    ttime::advance(100);
    // a is already complete when it cancels the others, so it gets no cancel of its own. b, still
    // running toward 300 ms, does.
    EXPECT_EQ(events, (std::vector<std::string>{"a:start", "b:start", "a:complete", "b:cancel"}));
    EXPECT_EQ(ttime::transitionCount(), 1u);
    ttime::advance(200);
    EXPECT_EQ(probe->x(), 0);
}

TEST_F(TimeTransitions, ARemovedOrGoneTargetEndsSilently) {
    auto removed = std::make_shared<Probe>();
    auto gone = std::make_shared<Probe>();
    auto dropped = std::make_shared<Probe>();
    ttime::transitionTo(removed, anim(100, 300, "removed"));
    ttime::transitionTo(gone, anim(100, 300, "gone"));
    ttime::transitionTo(dropped, anim(100, 300, "dropped"));
    ttime::advance(100);
    events.clear();

    removed->live = false;
    gone.reset();
    // Three ways to end without onCancel: the target is no longer animatable, it is destroyed, or
    // its transitions are dropped by pointer. X stays at the value of the frame at 100.
    ttime::dropTransitions(dropped.get());
    EXPECT_FALSE(ttime::cancelTransitions(removed.get()));  // nothing left to cancel
    ttime::advance(500);

    EXPECT_TRUE(events.empty());
    EXPECT_EQ(ttime::transitionCount(), 0u);
    EXPECT_NEAR(removed->x(), 33.333, 1e-3);
    EXPECT_NEAR(dropped->x(), 33.333, 1e-3);

    auto neverLive = std::make_shared<Probe>();
    neverLive->live = false;
    // A start that cannot run still hands out an id other than 0, but nothing is kept under it.
    EXPECT_NE(ttime::transitionTo(neverLive, anim(100, 300)), 0u);
    EXPECT_NE(ttime::transitionTo(nullptr, anim(100, 300)), 0u);
    EXPECT_EQ(ttime::transitionCount(), 0u);
}

TEST_F(TimeTransitions, PauseHoldsTheProgressAndResumeGoesOn) {
    ttime::TransitionId id = ttime::transitionTo(probe, anim(300, 300));
    ttime::advance(100);
    EXPECT_NEAR(probe->x(), 100, 1e-9);
    ASSERT_TRUE(ttime::pauseTransition(id));
    ttime::advance(1000);
    EXPECT_NEAR(probe->x(), 100, 1e-9);
    // X moves 1 per ms here. The 1000 ms of pause do not count, so 100 ms after resuming it is at
    // 200 and the end comes 200 ms after the resume.
    ASSERT_TRUE(ttime::resumeTransition(id));
    ttime::advance(100);
    EXPECT_NEAR(probe->x(), 200, 1e-9);
    ttime::advance(100);
    EXPECT_EQ(probe->x(), 300);
    EXPECT_FALSE(ttime::pauseTransition(id));
}

TEST_F(TimeTransitions, ExceptionsFromCallbacksAreReportedAndSteppingGoesOn) {
    auto s = anim(100, 100, "a");
    // These replace the logging callbacks, so a leaves no entries and its progress shows only in X
    // and in errors.
    s.onComplete = [] { throw std::runtime_error("complete failed"); };
    s.onStart = [] { throw std::runtime_error("start failed"); };
    ttime::transitionTo(probe, s);
    auto other = std::make_shared<Probe>();
    ttime::transitionTo(other, anim(100, 200, "b"));

    ttime::advance(300);

    EXPECT_EQ(probe->x(), 100);
    EXPECT_EQ(other->x(), 100);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "start failed");
    EXPECT_EQ(errors[1].message, "complete failed");
    EXPECT_EQ(events, (std::vector<std::string>{"b:start", "b:complete"}));
}

TEST_F(TimeTransitions, StartedFromATimerBetweenFramesCountsFromItsStartTime) {
    ttime::after(110, [&] { ttime::transitionTo(probe, anim(300, 300)); });
    ttime::advance(200);  // frames at 133.3, 166.7, 200
    // The frame at 200 is 90 ms after the start at 110, at 1 per ms. Counting from the first frame
    // at 133.3 would give 66.7.
    EXPECT_NEAR(probe->x(), 90, 1e-9);
}

}  // namespace
