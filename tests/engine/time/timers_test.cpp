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

namespace ttime = engine::time;

namespace {

// One timer firing as a listener saw it. Equality compares the time with no tolerance, which works
// here because the periods and delays are whole milliseconds that a double holds exactly.
struct Firing {
    std::string name;
    int count;
    double time;
    bool operator==(const Firing&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Firing& f) { return os << f.name << "#" << f.count << "@" << f.time; }

class TimeTimers : public ::testing::Test {
protected:
    // The scheduler and its clock are shared by the whole process. Timers left by another test
    // would fire into this one's advances, and the expected absolute times need a clock that
    // starts at 0.
    void SetUp() override { ttime::resetScheduler(); }
    void TearDown() override {
        ttime::resetScheduler();
        engine::removeAllErrorListeners();
    }

    ttime::TimerListener logAs(const std::string& name) {
        return [this, name](const ttime::TimerEvent& e) { log.push_back({name, e.count, e.time}); };
    }

    std::vector<Firing> log;
};

TEST_F(TimeTimers, BigJumpFiresEveryDueFiringInTimeOrderWithTiesInStartOrder) {
    ttime::every(100, logAs("A"), 3);
    ttime::startTimer(150, logAs("B"));
    ttime::startTimer(100, logAs("C"));  // due with A's first firing, started later
    ttime::every(250, logAs("D"), 2);

    // A is due at 100, 200 and 300, D at 250 and 500, B at 150 and C at 100. One jump still visits
    // them by due time, and at 100 A comes before C because it started first.
    ttime::advance(5000);

    std::vector<Firing> expected = {{"A", 1, 100}, {"C", 1, 100}, {"B", 1, 150}, {"A", 2, 200},
                                    {"D", 1, 250}, {"A", 3, 300}, {"D", 2, 500}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ttime::timerCount(), 0u);
    EXPECT_DOUBLE_EQ(ttime::now(), 5000);
}

TEST_F(TimeTimers, TimerStartedInsideListenerFiresWithinTheSameAdvance) {
    ttime::after(100, [&] {
        // Inside a listener now() is the firing's own due time, 100, not the 1000 the advance is
        // heading for.
        log.push_back({"outer", 1, ttime::now()});
        ttime::startTimer(50, logAs("inner"));  // due at 150, before "late"
        ttime::startTimer(0, logAs("zero"));    // due right now, after this listener
        ttime::startTimer(2000, logAs("beyond"));
    });
    ttime::startTimer(200, logAs("late"));

    ttime::advance(1000);

    std::vector<Firing> expected = {{"outer", 1, 100}, {"zero", 1, 100}, {"inner", 1, 150}, {"late", 1, 200}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ttime::timerCount(), 1u);  // "beyond" waits for its time
    // 1000 + 1100 is exactly the due time 100 + 2000, and a timer due on the last moment of an
    // advance still fires.
    ttime::advance(1100);
    EXPECT_EQ(log.back(), (Firing{"beyond", 1, 2100}));
}

TEST_F(TimeTimers, RepeatCounts) {
    struct Case {
        int iterations;
        int expectedFirings;
        bool stillLive;
    };
    // Advancing 1050 ms has room for ten periods of 100. Counts of 1 and 3 run out before that; 0
    // and -2 mean no limit, so those timers fire ten times and stay live.
    for (Case c : {Case{1, 1, false}, Case{3, 3, false}, Case{0, 10, true}, Case{-2, 10, true}}) {
        SCOPED_TRACE(c.iterations);
        // Drops the endless timer of a former round, whose listener refers to locals that are gone
        // by now.
        ttime::resetScheduler();
        int fired = 0, lastCount = 0;
        ttime::TimerId id = ttime::every(
            100, [&](const ttime::TimerEvent& e) { ++fired, lastCount = e.count; }, c.iterations);
        ttime::advance(1050);
        EXPECT_EQ(fired, c.expectedFirings);
        EXPECT_EQ(lastCount, c.expectedFirings);
        EXPECT_EQ(ttime::isTimerActive(id), c.stillLive);
    }
}

TEST_F(TimeTimers, PauseKeepsTheTimeLeftAndResumeRunsOnFromIt) {
    ttime::TimerId id = ttime::every(100, logAs("T"), 2);
    ttime::advance(60);
    // 60 of the 100 ms have passed, so 40 are left. Resumed at 560, the timer is due at 600:
    // nothing at 599, a firing 1 ms later, and the second a full period on at 700.
    ASSERT_TRUE(ttime::pauseTimer(id));
    ttime::advance(500);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(ttime::isTimerActive(id));  // paused timers stay live
    ASSERT_TRUE(ttime::resumeTimer(id));
    ttime::advance(39);
    EXPECT_TRUE(log.empty());
    ttime::advance(1);
    ttime::advance(1000);
    std::vector<Firing> expected = {{"T", 1, 600}, {"T", 2, 700}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(ttime::pauseTimer(id));
    EXPECT_FALSE(ttime::resumeTimer(id));
}

TEST_F(TimeTimers, PausedInsideItsOwnListenerWaitsAFullPeriodAfterResume) {
    ttime::TimerId id = 0;
    // The listener reads id by reference. That works because the first firing comes only in
    // advance(), after the assignment.
    id = ttime::every(100, [&](const ttime::TimerEvent& e) {
        log.push_back({"T", e.count, e.time});
        if (e.count == 1) ttime::pauseTimer(id);
    });
    ttime::advance(400);
    ASSERT_EQ(log.size(), 1u);
    // Paused at 100 while firing, so no part of the next period has run. Resumed at 400, it fires
    // at 500.
    ttime::resumeTimer(id);
    ttime::advance(100);
    EXPECT_EQ(log.back(), (Firing{"T", 2, 500}));
}

TEST_F(TimeTimers, CancelFromInsideAListener) {
    ttime::TimerId self = 0, other = 0;
    bool cancelledSelf = false;
    self = ttime::every(100, [&](const ttime::TimerEvent& e) {
        log.push_back({"self", e.count, e.time});
        if (e.count == 2) {
            cancelledSelf = ttime::cancelTimer(self);
            ttime::cancelTimer(other);  // due at this very moment, started later
        }
    });
    // Its first firing falls on 200, together with self's second. self started first, so it runs
    // first and cancels this timer before it can log anything.
    other = ttime::every(200, logAs("other"));

    ttime::advance(1000);

    EXPECT_TRUE(cancelledSelf);
    std::vector<Firing> expected = {{"self", 1, 100}, {"self", 2, 200}};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ttime::timerCount(), 0u);
    EXPECT_FALSE(ttime::cancelTimer(self));
}

TEST_F(TimeTimers, OwnerGoneCancelsTheTimer) {
    auto owner = std::make_shared<int>(1);
    ttime::TimerId owned = ttime::every(100, logAs("owned"), 0, owner);
    // Releases the last reference between the first firing at 100 and the second at 200. The timer
    // must not keep its owner alive, or it would go on without end.
    ttime::after(150, [&] { owner.reset(); });
    ttime::every(100, logAs("free"), 3);

    ttime::advance(1000);

    std::vector<Firing> expected = {{"owned", 1, 100}, {"free", 1, 100}, {"free", 2, 200}, {"free", 3, 300}};
    EXPECT_EQ(log, expected);
    EXPECT_FALSE(ttime::isTimerActive(owned));
    EXPECT_EQ(ttime::timerCount(), 0u);

    // Gone before its first firing: not live from that moment on.
    auto shortLived = std::make_shared<int>(2);
    ttime::TimerId id = ttime::startTimer(100, logAs("never"), {1, shortLived});
    EXPECT_EQ(ttime::timerCount(), 1u);
    // No time passes here: the count drops as soon as the owner is gone, without waiting for the
    // timer to come due.
    shortLived.reset();
    EXPECT_EQ(ttime::timerCount(), 0u);
    EXPECT_FALSE(ttime::cancelTimer(id));
}

TEST_F(TimeTimers, AnExceptionInAListenerIsReportedAndTimersGoOn) {
    std::vector<engine::ErrorEvent> errors;
    engine::addErrorListener([&](const engine::ErrorEvent& e) { errors.push_back(e); });
    ttime::every(
        100,
        [&](const ttime::TimerEvent& e) {
            log.push_back({"thrower", e.count, e.time});
            // Thrown on both firings. The first must neither use up the repeat nor stop the timer
            // at 150 between them.
            throw std::runtime_error("boom");
        },
        2);
    ttime::startTimer(150, logAs("after"));

    ttime::advance(500);

    std::vector<Firing> expected = {{"thrower", 1, 100}, {"after", 1, 150}, {"thrower", 2, 200}};
    EXPECT_EQ(log, expected);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, "boom");
    EXPECT_EQ(errors[0].stackTrace, "timer");
}

TEST_F(TimeTimers, CancelAllAndIdsAreNeverZeroOrReused) {
    ttime::TimerId a = ttime::after(100, [&] { log.push_back({"a", 1, ttime::now()}); });
    ttime::TimerId b = ttime::after(100, [&] { log.push_back({"b", 1, ttime::now()}); });
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    ttime::cancelAllTimers();
    ttime::advance(200);
    EXPECT_TRUE(log.empty());
    ttime::resetScheduler();
    EXPECT_NE(ttime::after(1, [] {}), a);  // a stale id never names a new timer
    EXPECT_FALSE(ttime::cancelTimer(a));
}

TEST(TimeWallClock, FollowsTheInstalledSourceAndFallsBackToTheSystemClock) {
    double fake = 1798000000123.0;
    // The source refers to the local fake, so a changed value shows on the next read, and the
    // source has to be taken out again before the test returns.
    ttime::setWallClockSource([&] { return fake; });
    EXPECT_DOUBLE_EQ(ttime::wallMillis(), 1798000000123.0);
    EXPECT_DOUBLE_EQ(ttime::wallSeconds(), 1798000000.123);
    fake += 1000;
    EXPECT_DOUBLE_EQ(ttime::wallMillis(), 1798000001123.0);
    ttime::setWallClockSource({});
    EXPECT_GT(ttime::wallMillis(), 1.7e12);  // some real date after 2023
    EXPECT_LT(ttime::wallMillis(), 4.1e12);
}

}  // namespace
