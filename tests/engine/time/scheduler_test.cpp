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

namespace t = engine::time;

namespace {

class TimeScheduler : public ::testing::Test {
protected:
    void SetUp() override { t::resetScheduler(); }
    void TearDown() override {
        t::setPaintHook({});
        t::resetScheduler();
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
        t::resetScheduler();
        t::setFrameRate(c.fps);
        EXPECT_EQ(t::frameRate(), c.fps);
        std::vector<t::FrameEvent> frames;
        std::vector<double> clockSeen;
        t::addFrameListener([&](const t::FrameEvent& e) {
            frames.push_back(e);
            clockSeen.push_back(t::now());
        });
        EXPECT_NEAR(t::msUntilNextFrame(), c.interval, 1e-9);
        for (int i = 0; i < 10; ++i) {
            t::advance(10);  // uneven steps, frames stay on the grid
            const double next = std::ceil(t::now() / c.interval + 1e-9) * c.interval;
            EXPECT_NEAR(t::msUntilNextFrame(), next - t::now(), 1e-9) << "at " << t::now();
        }
        t::advance(900);

        ASSERT_EQ(frames.size(), static_cast<std::size_t>(c.fps));
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].frame, static_cast<long long>(i + 1));
            EXPECT_NEAR(frames[i].time, (i + 1) * c.interval, 1e-9);
            EXPECT_NEAR(frames[i].frameTime, c.interval, 1e-9);
            EXPECT_EQ(clockSeen[i], frames[i].time);
        }
        EXPECT_EQ(frames.back().time, 1000.0);
        EXPECT_EQ(t::now(), 1000.0);
    }
    t::resetScheduler();
    EXPECT_EQ(t::frameRate(), 30);  // back to the default
}

TEST_F(TimeScheduler, EachFrameStepsTransitionsThenListenersThenPaints) {
    struct Box : t::Animatable {
        double x = 0;
        double animatedValue(t::Property) const override { return x; }
        void setAnimatedValue(t::Property, double v) override { x = v; }
    };
    auto box = std::make_shared<Box>();
    t::TransitionSpec anim;
    anim.values = {{t::Property::X, 100}};
    anim.time = 100;
    t::transitionTo(box, anim);
    t::addFrameListener([&](const t::FrameEvent& e) {
        log.push_back("frame " + std::to_string(e.frame) + " x=" + std::to_string(static_cast<int>(box->x + 0.5)));
    });
    t::setPaintHook([&] { log.push_back("paint"); });
    t::after(50, [&] { log.push_back("timer"); });
    t::after(100, [&] { log.push_back("timer at frame"); });  // due with frame 3: fires before it

    t::advance(100);

    EXPECT_EQ(log, (std::vector<std::string>{"frame 1 x=33", "paint", "timer", "frame 2 x=67", "paint",
                                             "timer at frame", "frame 3 x=100", "paint"}));
}

TEST_F(TimeScheduler, SuspendedAdvanceDoesNothing) {
    int frames = 0, fired = 0;
    t::addFrameListener([&](const t::FrameEvent&) { ++frames; });
    t::after(100, [&] { ++fired; });
    t::advance(50);
    t::setSuspended(true);
    EXPECT_TRUE(t::suspended());
    t::advance(1000);
    EXPECT_EQ(t::now(), 50);
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(fired, 0);

    t::setSuspended(false);
    t::advance(50);
    EXPECT_EQ(t::now(), 100);
    EXPECT_EQ(frames, 3);
    EXPECT_EQ(fired, 1);
}

TEST_F(TimeScheduler, SuspendingInsideAListenerStopsTheClockThere) {
    t::after(100, [] { t::setSuspended(true); });
    int late = 0;
    t::after(200, [&] { ++late; });
    t::advance(1000);
    EXPECT_EQ(t::now(), 100);
    EXPECT_EQ(late, 0);
}

TEST_F(TimeScheduler, ListenersAddedOrRemovedDuringDispatchAreSafe) {
    int b = 0, c = 0;
    int idA = 0, idB = 0, idSelf = 0;
    idA = t::addFrameListener([&](const t::FrameEvent& e) {
        log.push_back("A" + std::to_string(e.frame));
        if (e.frame == 1) {
            t::removeFrameListener(idB);
            t::addFrameListener([&](const t::FrameEvent& e2) {
                log.push_back("C" + std::to_string(e2.frame));
                ++c;
            });
        }
    });
    idB = t::addFrameListener([&](const t::FrameEvent&) { ++b; });
    idSelf = t::addFrameListener([&](const t::FrameEvent& e) {
        log.push_back("self" + std::to_string(e.frame));
        t::removeFrameListener(idSelf);
    });
    t::advance(100);
    EXPECT_EQ(b, 0);  // removed before its turn in the first frame
    EXPECT_EQ(log, (std::vector<std::string>{"A1", "self1", "A2", "C2", "A3", "C3"}));
    t::removeFrameListener(idA);
    t::removeFrameListener(12345);  // unknown: ignored
}

TEST_F(TimeScheduler, AnExceptionInAFrameListenerIsReportedAndTheFrameGoesOn) {
    std::vector<engine::ErrorEvent> errors;
    engine::addErrorListener([&](const engine::ErrorEvent& e) { errors.push_back(e); });
    t::addFrameListener([](const t::FrameEvent&) { throw std::runtime_error("listener failed"); });
    int after = 0, painted = 0;
    t::addFrameListener([&](const t::FrameEvent&) { ++after; });
    t::setPaintHook([&] { ++painted; });
    t::advance(100);
    EXPECT_EQ(after, 3);
    EXPECT_EQ(painted, 3);
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0].message, "listener failed");
    EXPECT_EQ(errors[0].stackTrace, "frame listener");
}

TEST_F(TimeScheduler, ResetDropsEverythingAndRestartsTheClock) {
    struct Box : t::Animatable {
        double animatedValue(t::Property) const override { return 0; }
        void setAnimatedValue(t::Property, double) override {}
    };
    auto box = std::make_shared<Box>();
    int calls = 0;
    t::addFrameListener([&](const t::FrameEvent&) { ++calls; });
    t::every(10, [&](const t::TimerEvent&) { ++calls; });
    t::TransitionSpec anim;
    anim.onComplete = [&] { ++calls; };
    anim.onCancel = [&] { ++calls; };
    t::transitionTo(box, anim);
    t::setSuspended(true);

    t::resetScheduler();

    EXPECT_EQ(t::now(), 0);
    EXPECT_FALSE(t::suspended());
    EXPECT_EQ(t::timerCount(), 0u);
    EXPECT_EQ(t::transitionCount(), 0u);
    t::advance(1000);
    EXPECT_EQ(calls, 0);
    std::vector<t::FrameEvent> frames;
    t::addFrameListener([&](const t::FrameEvent& e) { frames.push_back(e); });
    t::advance(100);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].frame, 31);  // frames count on from the reset
}

TEST_F(TimeScheduler, ResetFromInsideAListenerEndsTheAdvance) {
    int later = 0;
    t::after(100, [] { t::resetScheduler(); });
    t::after(200, [&] { ++later; });
    t::advance(1000);
    EXPECT_EQ(t::now(), 0);
    EXPECT_EQ(later, 0);
    t::advance(50);
    EXPECT_EQ(t::now(), 50);
}


// An object held only by a closure the engine owns, whose destructor calls back
// into the engine (as a display object cancelling its timers and transitions does).
struct CallsBackWhenDestroyed {
    std::vector<t::TimerId> timers;
    std::vector<int> listeners;
    const t::Animatable* animated = nullptr;
    int* destroyed;
    explicit CallsBackWhenDestroyed(int* counter) : destroyed(counter) {}
    ~CallsBackWhenDestroyed() {
        for (auto id : timers) t::cancelTimer(id);
        for (int id : listeners) t::removeFrameListener(id);
        t::dropTransitions(animated);
        t::cancelTransitions(std::string("x"));
        t::after(10, [] {});
        ++*destroyed;
    }
};

TEST_F(TimeScheduler, ClosuresReleasedByTheEngineMayCallBackIntoIt) {
    struct Box : t::Animatable {
        double animatedValue(t::Property) const override { return 0; }
        void setAnimatedValue(t::Property, double) override {}
    };
    int destroyed = 0;
    auto fill = [&] {
        auto boxes = std::make_shared<std::vector<std::shared_ptr<Box>>>();
        for (int i = 0; i < 20; ++i) {
            auto held = std::make_shared<CallsBackWhenDestroyed>(&destroyed);
            auto box = std::make_shared<Box>();
            boxes->push_back(box);
            held->animated = box.get();
            held->timers.push_back(t::every(10, [held](const t::TimerEvent&) {}));
            held->timers.push_back(t::after(500, [held] {}));
            held->listeners.push_back(t::addFrameListener([held](const t::FrameEvent&) {}));
            t::TransitionSpec anim;
            anim.time = 50 + i;
            anim.tag = "x";
            anim.onComplete = [held] {};
            t::transitionTo(box, anim);
        }
        return boxes;
    };
    auto boxes = fill();
    t::advance(100);  // transitions complete and release their callbacks
    t::cancelAllTimers();
    t::resetScheduler();
    EXPECT_EQ(destroyed, 20);

    boxes = fill();
    t::advance(20);
    t::resetScheduler();
    EXPECT_EQ(destroyed, 40);
    EXPECT_EQ(t::transitionCount(), 0u);
}

}  // namespace
