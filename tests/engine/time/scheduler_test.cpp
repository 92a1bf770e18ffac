// The engine loop: frames, timers and transitions in time order.
#include <gtest/gtest.h>

#include <cmath>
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

namespace {

class TimeScheduler : public ::testing::Test {
protected:
    void SetUp() override { ttime::resetScheduler(); }
    void TearDown() override {
        // The hook and the listeners capture locals of the test that has just ended, so they must
        // be gone before the next test moves the clock.
        ttime::setPaintHook({});
        ttime::resetScheduler();
        engine::removeAllErrorListeners();
    }
    std::vector<std::string> log;
};

TEST_F(TimeScheduler, FramesFallOnMultiplesOfTheFrameInterval) {
    struct Case {
        int fps;
        double interval;
    };
    for (Case c : {Case{30, 1000.0 / 30}, Case{60, 1000.0 / 60}}) {
        SCOPED_TRACE(c.fps);
        ttime::resetScheduler();
        ttime::setFrameRate(c.fps);
        EXPECT_EQ(ttime::frameRate(), c.fps);
        std::vector<ttime::FrameEvent> frames;
        std::vector<double> clockSeen;
        ttime::addFrameListener([&](const ttime::FrameEvent& e) {
            frames.push_back(e);
            clockSeen.push_back(ttime::now());
        });
        EXPECT_NEAR(ttime::msUntilNextFrame(), c.interval, 1e-9);
        for (int i = 0; i < 10; ++i) {
            ttime::advance(10);  // uneven steps, frames stay on the grid
            // Computes the next grid point independently. At 30 fps and 10 ms: 10 / 33.33 = 0.3,
            // rounded up to 1, so 23.33 ms remain. The small addition matters when the clock is
            // exactly on a frame, as at 50 ms with 60 fps: the answer must be the following frame,
            // not zero.
            const double next = std::ceil(ttime::now() / c.interval + 1e-9) * c.interval;
            EXPECT_NEAR(ttime::msUntilNextFrame(), next - ttime::now(), 1e-9) << "at " << ttime::now();
        }
        // Ten steps of 10 ms and this one make 1000 ms, so the number of frames equals the frame
        // rate.
        ttime::advance(900);

        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.fps));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].frame, static_cast<long long>(i + 1));
            EXPECT_NEAR(frames[i].time, (i + 1) * c.interval, 1e-9);
            EXPECT_NEAR(frames[i].frameTime, c.interval, 1e-9);
            // During a frame the clock shows that frame's time, not the time advance() is heading
            // for, even when one call spans many frames.
            EXPECT_EQ(clockSeen[i], frames[i].time);
        }
        // An exact comparison: adding 1000 / 30 thirty times could gather rounding error that
        // would show here.
        EXPECT_EQ(frames.back().time, 1000.0);
        EXPECT_EQ(ttime::now(), 1000.0);
    }
    ttime::resetScheduler();
    EXPECT_EQ(ttime::frameRate(), 30);  // back to the default
}

TEST_F(TimeScheduler, EachFrameStepsTransitionsThenListenersThenPaints) {
    struct Box : ttime::Animatable {
        double x = 0;
        double animatedValue(ttime::Property) const override { return x; }
        void setAnimatedValue(ttime::Property, double v) override { x = v; }
    };
    auto box = std::make_shared<Box>();
    ttime::TransitionSpec anim;
    anim.values = {{ttime::Property::X, 100}};
    anim.time = 100;
    ttime::transitionTo(box, anim);
    ttime::addFrameListener([&](const ttime::FrameEvent& e) {
        // With 100 units in 100 ms, frames at 33.3, 66.7 and 100 ms put x at 33, 67 and 100.
        // Adding 0.5 rounds to the nearest number before the cast cuts off the fraction. A
        // listener running before the transitions would see the previous frame's x.
        log.push_back("frame " + std::to_string(e.frame) + " x=" + std::to_string(static_cast<int>(box->x + 0.5)));
    });
    ttime::setPaintHook([&] { log.push_back("paint"); });
    // 50 ms lies between frame 1 at 33.3 and frame 2 at 66.7, so the timer fires between them
    // although a single advance covers all three.
    ttime::after(50, [&] { log.push_back("timer"); });
    ttime::after(100, [&] { log.push_back("timer at frame"); });  // due with frame 3: fires before it

    ttime::advance(100);

    EXPECT_EQ(log, (std::vector<std::string>{"frame 1 x=33", "paint", "timer", "frame 2 x=67", "paint",
                                             "timer at frame", "frame 3 x=100", "paint"}));
}

TEST_F(TimeScheduler, SuspendedAdvanceDoesNothing) {
    int frames = 0, fired = 0;
    ttime::addFrameListener([&](const ttime::FrameEvent&) { ++frames; });
    ttime::after(100, [&] { ++fired; });
    ttime::advance(50);
    ttime::setSuspended(true);
    EXPECT_TRUE(ttime::suspended());
    // The suspended second is discarded, not saved up: after resuming, the clock goes on from 50,
    // and the timer due at 100 fires only after another 50 ms.
    ttime::advance(1000);
    EXPECT_EQ(ttime::now(), 50);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(fired, 0);

    ttime::setSuspended(false);
    ttime::advance(50);
    EXPECT_EQ(ttime::now(), 100);
    // One frame at 33.3 ms before the pause, then those at 66.7 and 100 ms.
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeScheduler, SuspendingInsideAListenerStopsTheClockThere) {
    ttime::after(100, [] { ttime::setSuspended(true); });
    int late = 0;
    ttime::after(200, [&] { ++late; });
    ttime::advance(1000);
    // The remaining 900 ms of the call are dropped as soon as the timer suspends the clock, so the
    // timer due at 200 stays unfired.
    EXPECT_EQ(ttime::now(), 100);
    EXPECT_EQ(late, 0);
}

TEST_F(TimeScheduler, ListenersAddedOrRemovedDuringDispatchAreSafe) {
    int b = 0, c = 0;
    int idA = 0, idB = 0, idSelf = 0;
    // The ids are captured by reference because idB is assigned only after this listener exists;
    // the value is read when the first frame runs.
    idA = ttime::addFrameListener([&](const ttime::FrameEvent& e) {
        log.push_back("A" + std::to_string(e.frame));
        if (e.frame == 1) {
            ttime::removeFrameListener(idB);
            ttime::addFrameListener([&](const ttime::FrameEvent& e2) {
                log.push_back("C" + std::to_string(e2.frame));
                ++c;
            });
        }
    });
    idB = ttime::addFrameListener([&](const ttime::FrameEvent&) { ++b; });
    idSelf = ttime::addFrameListener([&](const ttime::FrameEvent& e) {
        log.push_back("self" + std::to_string(e.frame));
        // Removes the very closure that is running, so the engine has to keep it alive until the
        // call returns.
        ttime::removeFrameListener(idSelf);
    });
    ttime::advance(100);
    EXPECT_EQ(b, 0);  // removed before its turn in the first frame
    // C was added during frame 1 and starts with frame 2: a listener added during dispatch waits
    // for the next frame.
    EXPECT_EQ(log, (std::vector<std::string>{"A1", "self1", "A2", "C2", "A3", "C3"}));
    ttime::removeFrameListener(idA);
    ttime::removeFrameListener(12345);  // unknown: ignored
}

TEST_F(TimeScheduler, AnExceptionInAFrameListenerIsReportedAndTheFrameGoesOn) {
    std::vector<engine::ErrorEvent> errors;
    engine::addErrorListener([&](const engine::ErrorEvent& e) { errors.push_back(e); });
    ttime::addFrameListener([](const ttime::FrameEvent&) { throw std::runtime_error("listener failed"); });
    int after = 0, painted = 0;
    ttime::addFrameListener([&](const ttime::FrameEvent&) { ++after; });
    ttime::setPaintHook([&] { ++painted; });
    ttime::advance(100);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(painted, 3);
    // One error per frame in 100 ms: the throwing listener stays registered and is called again in
    // each frame.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].message, "listener failed");
    // The field carries a label for the place where the exception was caught, not a list of calls.
    EXPECT_EQ(errors[0].stackTrace, "frame listener");
}

TEST_F(TimeScheduler, ResetDropsEverythingAndRestartsTheClock) {
    struct Box : ttime::Animatable {
        double animatedValue(ttime::Property) const override { return 0; }
        void setAnimatedValue(ttime::Property, double) override {}
    };
    auto box = std::make_shared<Box>();
    int calls = 0;
    ttime::addFrameListener([&](const ttime::FrameEvent&) { ++calls; });
    ttime::every(10, [&](const ttime::TimerEvent&) { ++calls; });
    ttime::TransitionSpec anim;
    // Both callbacks count, so the zero below shows that a reset drops a transition silently,
    // neither completing nor cancelling it.
    anim.onComplete = [&] { ++calls; };
    anim.onCancel = [&] { ++calls; };
    ttime::transitionTo(box, anim);
    // Suspended on purpose before the reset, since otherwise the check that reset lifts the
    // suspension would prove nothing.
    ttime::setSuspended(true);

    ttime::resetScheduler();

    EXPECT_EQ(ttime::now(), 0);
    EXPECT_FALSE(ttime::suspended());
    EXPECT_EQ(ttime::timerCount(), 0u);
    EXPECT_EQ(ttime::transitionCount(), 0u);
    ttime::advance(1000);
    EXPECT_EQ(calls, 0);
    std::vector<ttime::FrameEvent> frames;
    ttime::addFrameListener([&](const ttime::FrameEvent& e) { frames.push_back(e); });
    ttime::advance(100);
    ASSERT_EQ(frames.size(), 3u);
    // The 1000 ms above produced 30 frames with no listener attached. Frames are numbered whether
    // or not anyone listens, so the first one seen is 31.
    EXPECT_EQ(frames[0].frame, 31);  // frames count on from the reset
}

TEST_F(TimeScheduler, ResetFromInsideAListenerEndsTheAdvance) {
    int later = 0;
    ttime::after(100, [] { ttime::resetScheduler(); });
    ttime::after(200, [&] { ++later; });
    ttime::advance(1000);
    // The clock stays at 0: the advance under way must not go on towards its old target after the
    // reset, or the new timeline would start with time already spent.
    EXPECT_EQ(ttime::now(), 0);
    EXPECT_EQ(later, 0);
    ttime::advance(50);
    EXPECT_EQ(ttime::now(), 50);
}

// An object held only by a closure the engine owns, whose destructor calls back
// into the engine (as a display object cancelling its timers and transitions does).
struct CallsBackWhenDestroyed {
    std::vector<ttime::TimerId> timers;
    std::vector<int> listeners;
    // A plain pointer that keeps nothing alive. The boxes have to outlive this object, which is
    // why fill() hands them back to the test.
    const ttime::Animatable* animated = nullptr;
    int* destroyed;
    explicit CallsBackWhenDestroyed(int* counter) : destroyed(counter) {}
    // Runs while the engine is letting go of a closure, so each call here re-enters it at that
    // moment. Some of these calls remove entries and after() adds one, so the engine cannot be
    // walking the same containers while it destroys what they held.
    ~CallsBackWhenDestroyed() {
        for (auto id : timers) ttime::cancelTimer(id);
        for (int id : listeners) ttime::removeFrameListener(id);
        ttime::dropTransitions(animated);
        ttime::cancelTransitions(std::string("x"));
        ttime::after(10, [] {});
        ++*destroyed;
    }
};

TEST_F(TimeScheduler, ClosuresReleasedByTheEngineMayCallBackIntoIt) {
    struct Box : ttime::Animatable {
        double animatedValue(ttime::Property) const override { return 0; }
        void setAnimatedValue(ttime::Property, double) override {}
    };
    int destroyed = 0;
    // Each held object is shared by exactly four closures: a repeating timer, a single timer, a
    // frame listener and a transition callback. Once the loop's own pointer is gone, it dies when
    // the last of the four is released.
    auto fill = [&] {
        auto boxes = std::make_shared<std::vector<std::shared_ptr<Box>>>();
        for (int i = 0; i < 20; ++i) {
            auto held = std::make_shared<CallsBackWhenDestroyed>(&destroyed);
            auto box = std::make_shared<Box>();
            boxes->push_back(box);
            held->animated = box.get();
            held->timers.push_back(ttime::every(10, [held](const ttime::TimerEvent&) {}));
            held->timers.push_back(ttime::after(500, [held] {}));
            held->listeners.push_back(ttime::addFrameListener([held](const ttime::FrameEvent&) {}));
            ttime::TransitionSpec anim;
            // Durations run from 50 to 69 ms, so all twenty transitions are over after an advance
            // of 100 ms and none after 20 ms.
            anim.time = 50 + i;
            anim.tag = "x";
            anim.onComplete = [held] {};
            ttime::transitionTo(box, anim);
        }
        return boxes;
    };
    auto boxes = fill();
    ttime::advance(100);  // transitions complete and release their callbacks
    // The shares go in stages: the transitions have released theirs, this drops both timers, and
    // the reset drops the frame listener, the last one. In this round the destructors therefore
    // run inside resetScheduler.
    ttime::cancelAllTimers();
    ttime::resetScheduler();
    EXPECT_EQ(destroyed, 20);

    boxes = fill();
    // Too short for any transition to finish, so this time the reset itself has to release all
    // four kinds of closure, with transitions still running.
    ttime::advance(20);
    ttime::resetScheduler();
    // Twenty from each round: every object was destroyed exactly once, and none was kept alive by
    // a closure left in the engine.
    EXPECT_EQ(destroyed, 40);
    EXPECT_EQ(ttime::transitionCount(), 0u);
}

}  // namespace
