// Timers on the hand-driven engine clock.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"
#include "engine/time/timers.h"

namespace t = engine::time;

namespace {

struct Firing {
    std::string name;
    int count;
    double time;
    bool operator==(const Firing&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Firing& f) {
    return os << f.name << "#" << f.count << "@" << f.time;
}

class TimeTimers : public ::testing::Test {
protected:
    void SetUp() override { t::resetScheduler(); }
    void TearDown() override {
        t::resetScheduler();
        engine::removeAllErrorListeners();
    }

    t::TimerListener logAs(const std::string& name) {
        return [this, name](const t::TimerEvent& e) { log.push_back({name, e.count, e.time}); };
    }

    std::vector<Firing> log;
};

TEST_F(TimeTimers, BigJumpFiresEveryDueFiringInTimeOrderWithTiesInStartOrder) {
    t::every(100, logAs("A"), 3);
    t::startTimer(150, logAs("B"));
    t::startTimer(100, logAs("C"));  // due with A's first firing, started later
    t::every(250, logAs("D"), 2);

    t::advance(5000);

    std::vector<Firing> expected = {{"A", 1, 100}, {"C", 1, 100}, {"B", 1, 150}, {"A", 2, 200},
                                    {"D", 1, 250}, {"A", 3, 300}, {"D", 2, 500}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(t::timerCount(), 0u);
    EXPECT_DOUBLE_EQ(t::now(), 5000);
}

TEST_F(TimeTimers, TimerStartedInsideListenerFiresWithinTheSameAdvance) {
    t::after(100, [&] {
        log.push_back({"outer", 1, t::now()});
        t::startTimer(50, logAs("inner"));  // due at 150, before "late"
        t::startTimer(0, logAs("zero"));    // due right now, after this listener
        t::startTimer(2000, logAs("beyond"));
    });
    t::startTimer(200, logAs("late"));

    t::advance(1000);

    std::vector<Firing> expected = {{"outer", 1, 100}, {"zero", 1, 100}, {"inner", 1, 150}, {"late", 1, 200}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(t::timerCount(), 1u);  // "beyond" waits for its time
    t::advance(1100);
    EXPECT_EQ(log.back(), (Firing{"beyond", 1, 2100}));
}

TEST_F(TimeTimers, RepeatCounts) {
    struct Case {
        int iterations;
        int expectedFirings;
        bool stillLive;
    };
    for (Case c : {Case{1, 1, false}, Case{3, 3, false}, Case{0, 10, true}, Case{-2, 10, true}}) {
        SCOPED_TRACE(c.iterations);
        t::resetScheduler();
        int fired = 0, lastCount = 0;
        t::TimerId id = t::every(100, [&](const t::TimerEvent& e) { ++fired, lastCount = e.count; }, c.iterations);
        t::advance(1050);
        EXPECT_EQ(fired, c.expectedFirings);
        EXPECT_EQ(lastCount, c.expectedFirings);
        EXPECT_EQ(t::isTimerActive(id), c.stillLive);
    }
}

TEST_F(TimeTimers, PauseKeepsTheTimeLeftAndResumeRunsOnFromIt) {
    t::TimerId id = t::every(100, logAs("T"), 2);
    t::advance(60);
    ASSERT_TRUE(t::pauseTimer(id));
    t::advance(500);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(t::isTimerActive(id));  // paused timers stay live
    ASSERT_TRUE(t::resumeTimer(id));
    t::advance(39);
    EXPECT_TRUE(log.empty());
    t::advance(1);
    t::advance(1000);
    std::vector<Firing> expected = {{"T", 1, 600}, {"T", 2, 700}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(t::pauseTimer(id));
    EXPECT_FALSE(t::resumeTimer(id));
}

TEST_F(TimeTimers, PausedInsideItsOwnListenerWaitsAFullPeriodAfterResume) {
    t::TimerId id = 0;
    id = t::every(100, [&](const t::TimerEvent& e) {
        log.push_back({"T", e.count, e.time});
        if (e.count == 1) t::pauseTimer(id);
    });
    t::advance(400);
    ASSERT_EQ(log.size(), 1u);
    t::resumeTimer(id);
    t::advance(100);
    EXPECT_EQ(log.back(), (Firing{"T", 2, 500}));
}

TEST_F(TimeTimers, CancelFromInsideAListener) {
    t::TimerId self = 0, other = 0;
    bool cancelledSelf = false;
    self = t::every(100, [&](const t::TimerEvent& e) {
        log.push_back({"self", e.count, e.time});
        if (e.count == 2) {
            cancelledSelf = t::cancelTimer(self);
            t::cancelTimer(other);  // due at this very moment, started later
        }
    });
    other = t::every(200, logAs("other"));

    t::advance(1000);

    EXPECT_TRUE(cancelledSelf);
    std::vector<Firing> expected = {{"self", 1, 100}, {"self", 2, 200}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(t::timerCount(), 0u);
    EXPECT_FALSE(t::cancelTimer(self));
}

TEST_F(TimeTimers, OwnerGoneCancelsTheTimer) {
    auto owner = std::make_shared<int>(1);
    t::TimerId owned = t::every(100, logAs("owned"), 0, owner);
    t::after(150, [&] { owner.reset(); });
    t::every(100, logAs("free"), 3);

    t::advance(1000);

    std::vector<Firing> expected = {{"owned", 1, 100}, {"free", 1, 100}, {"free", 2, 200}, {"free", 3, 300}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(t::isTimerActive(owned));
    EXPECT_EQ(t::timerCount(), 0u);

    // Gone before its first firing: not live from that moment on.
    auto shortLived = std::make_shared<int>(2);
    t::TimerId id = t::startTimer(100, logAs("never"), {1, shortLived});
    EXPECT_EQ(t::timerCount(), 1u);
    shortLived.reset();
    EXPECT_EQ(t::timerCount(), 0u);
    EXPECT_FALSE(t::cancelTimer(id));
}

TEST_F(TimeTimers, AnExceptionInAListenerIsReportedAndTimersGoOn) {
    std::vector<engine::ErrorEvent> errors;
    engine::addErrorListener([&](const engine::ErrorEvent& e) { errors.push_back(e); });
    t::every(100, [&](const t::TimerEvent& e) {
        log.push_back({"thrower", e.count, e.time});
        throw std::runtime_error("boom");
    }, 2);
    t::startTimer(150, logAs("after"));

    t::advance(500);

    std::vector<Firing> expected = {{"thrower", 1, 100}, {"after", 1, 150}, {"thrower", 2, 200}};
    EXPECT_EQ(log, expected);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "boom");
    EXPECT_EQ(errors[0].stackTrace, "timer");
}

TEST_F(TimeTimers, CancelAllAndIdsAreNeverZeroOrReused) {
    t::TimerId a = t::after(100, [&] { log.push_back({"a", 1, t::now()}); });
    t::TimerId b = t::after(100, [&] { log.push_back({"b", 1, t::now()}); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    t::cancelAllTimers();
    t::advance(200);
    EXPECT_TRUE(log.empty());
    t::resetScheduler();
    EXPECT_NE(t::after(1, [] {}), a);  // a stale id never names a new timer
    EXPECT_FALSE(t::cancelTimer(a));
}

TEST(TimeWallClock, FollowsTheInstalledSourceAndFallsBackToTheSystemClock) {
    double fake = 1798000000123.0;
    t::setWallClockSource([&] { return fake; });
    EXPECT_DOUBLE_EQ(t::wallMillis(), 1798000000123.0);
    EXPECT_DOUBLE_EQ(t::wallSeconds(), 1798000000.123);
    fake += 1000;
    EXPECT_DOUBLE_EQ(t::wallMillis(), 1798000001123.0);
    t::setWallClockSource({});
    EXPECT_GT(t::wallMillis(), 1.7e12);  // some real date after 2023
    EXPECT_LT(t::wallMillis(), 4.1e12);
}

}  // namespace
