// The life meter: refills by wall-clock time, infinite play, and the two views.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/display/display.h"
#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/appdata.h"
#include "qd/ui/lifemeter.h"

namespace {

namespace display = engine::display;
using qd::LifeMeter;
using qd::Value;

// The test host's wall clock advances in milliseconds, while the meter stores and reports whole
// seconds, so one kMinute shows up as 60 in the expectations.
constexpr double kMinute = 60 * 1000;

// A host that draws each call as a small rectangle and writes it down.
struct RecordingUi {
    std::vector<std::string> calls;
    // When false, showInfinite hands back the same rectangle until it has been removed, which lets
    // a test cover a host that keeps one indicator.
    bool newIndicatorEachTime = true;
    // Holds the last handle showInfinite returned, so a test can still ask whether it was removed
    // after the window has ended.
    display::Handle indicator;

    // The callbacks capture this object, so it has to outlive every update they are passed to.
    // Each call builds new callbacks over the same log, so tests can pass a new set to each
    // update.
    qd::LifeMeterUi ui() {
        qd::LifeMeterUi u;
        u.showlife = [this](int n, bool full, display::Group& g, bool recent) -> display::Handle {
            calls.push_back("life " + std::to_string(n) + (full ? " full" : " empty") + (recent ? " recent" : ""));
            return g.addRect(n * 20, 0, 16, 16);
        };
        // Draws nothing, so the group's child count covers only slots and the indicator.
        u.showtimer = [this](display::Group&, std::int64_t seconds, std::int64_t count) {
            calls.push_back("timer " + std::to_string(seconds) + " " + std::to_string(count));
        };
        u.showInfinite = [this](std::int64_t seconds, display::Group& g, bool unlimited) -> display::Handle {
            calls.push_back("infinite " + std::to_string(seconds) + (unlimited ? " unlimited" : ""));
            // A removed indicator must not be handed out again, so even a host that keeps one
            // draws a new one then.
            if (newIndicatorEachTime || !indicator || indicator->removed()) indicator = g.addRect(0, 40, 100, 20);
            return indicator;
        };
        return u;
    }
    // Empties the log as it returns it, so each expectation sees only the calls made since the
    // last take.
    std::vector<std::string> take() { return std::exchange(calls, {}); }
};

// The host is declared first and therefore destroyed last, after the meter and the display
// objects.
class LifeMeterTest : public ::testing::Test {
protected:
    void SetUp() override { restart(); }
    void TearDown() override {
        meter.reset();
        qd::resetApp();
    }
    // A new run of the app: a fresh application object and meter.
    void restart() {
        // The meter was built on the current application object, so it goes before that object is
        // reset. Stored data survives the reset, but init has to be called again on the new meter.
        meter.reset();
        qd::resetApp();
        meter = std::make_unique<LifeMeter>(qd::app());
    }
    std::int64_t now() const { return static_cast<std::int64_t>(host.wallClock() / 1000); }
    // Reads the application's data and not the meter, so it shows what was really saved.
    Value stored() { return qd::app().appData->get(LifeMeter::kKey); }
    // Dereferences the status unchecked, so this and count() may be called only after init.
    std::int64_t remaining() { return meter->getStatus()->time; }
    std::int64_t count() { return meter->getStatus()->count; }

    engine::host::TestHost host;
    std::unique_ptr<LifeMeter> meter;
    std::shared_ptr<display::Group> group = std::make_shared<display::Group>();
    RecordingUi rec;
};

TEST_F(LifeMeterTest, FirstRunStartsFullAndNothingWorksBeforeInit) {
    EXPECT_FALSE(meter->getStatus().has_value());
    EXPECT_EQ(meter->timeTillNext(), (std::pair<std::int64_t, std::int64_t>(0, 0)));
    meter->adjust(-1);
    meter->updateUI(*group, rec.ui());
    EXPECT_TRUE(stored().is_null()) << "nothing is stored before init";
    EXPECT_TRUE(rec.calls.empty());

    meter->init(5, 30);
    // The timer is saved as a point in time in seconds, not as a remaining duration; that is what
    // lets refills be worked out after the app was closed.
    EXPECT_EQ(stored(), (Value{{"count", 5}, {"timer", now()}, {"unlimited", false}}));
    auto status = meter->getStatus();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->time, 1800);
    EXPECT_EQ(status->count, 5);
    EXPECT_EQ(status->max, 5);
}

TEST_F(LifeMeterTest, StoredRecordKeepsUnknownKeysAndABrokenOneStartsFull) {
    qd::app().appData->set(LifeMeter::kKey, Value{{"count", 2}, {"timer", now()}, {"skin", "red"}});
    meter->init(5, 30);
    meter->adjust(-1);
    EXPECT_EQ(stored()["skin"], "red");
    EXPECT_EQ(stored()["count"], 1);

    // A count of the wrong type discards the record, and the meter starts at the maximum given to
    // init, here 4.
    qd::app().appData->set(LifeMeter::kKey, Value{{"count", "lots"}});
    restart();
    meter->init(4, 10);
    EXPECT_EQ(count(), 4);
}

// Lives taken from a full meter of 5 (30 minute refill), then the app is
// closed for a while and opened again.
TEST_F(LifeMeterTest, RefillsWhileClosed) {
    struct Case {
        int take;
        double minutesClosed;
        std::int64_t count;
        std::int64_t remaining;
    };
    // Worked through for {3, 65}: 5 - 3 leaves 2, two full 30 minute intervals give 4, and the 5
    // minutes left over reduce the next wait to 25 minutes, or 1500 seconds.
    const Case cases[] = {
        {1, 29, 4, 60},     // not yet due
        {1, 30, 5, 1800},   // full again: the interval restarts
        {3, 65, 4, 1500},   // two lives; the 5 minutes run count on
        {3, 125, 5, 1800},  // four due, capped at 5; the rest is dropped
        {5, 30, 1, 1800},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("take " + std::to_string(c.take) + ", closed " + std::to_string(c.minutesClosed));
        // Clears the record of the previous case, so init starts from a full meter again.
        qd::app().appData->set(LifeMeter::kKey, nullptr);
        meter->init(5, 30);
        meter->adjust(-c.take);
        EXPECT_EQ(remaining(), 1800) << "taking from a full meter starts the interval";
        host.advanceWallClock(c.minutesClosed * kMinute);
        restart();
        meter->init(5, 30);
        meter->tick();
        EXPECT_EQ(count(), c.count);
        EXPECT_EQ(remaining(), c.remaining);
        EXPECT_EQ(stored()["count"], c.count);
    }
}

TEST_F(LifeMeterTest, OverflowAndLimits) {
    meter->init(5, 30);
    meter->adjust(-1);
    // The second argument lets the count pass the maximum: 4 + 3 gives 7. Without it, the
    // adjust(10) below goes from 0 to 5 and stops.
    meter->adjust(3, true);
    EXPECT_EQ(count(), 7);
    // Long enough for three refills, had the count been below the maximum.
    host.advanceWallClock(90 * kMinute);
    meter->tick();
    EXPECT_EQ(count(), 7) << "no refills above the maximum";
    meter->adjust(1);
    EXPECT_EQ(count(), 7) << "adding without overflow keeps lives already above the maximum";
    meter->adjust(-1);
    EXPECT_EQ(count(), 6) << "taking one life takes one";
    meter->adjust(-10);
    EXPECT_EQ(count(), 0);
    meter->adjust(10);
    EXPECT_EQ(count(), 5);
}

TEST_F(LifeMeterTest, TimedInfinitePlay) {
    meter->init(5, 30);
    meter->adjust(-2);
    host.advanceWallClock(10 * kMinute);
    EXPECT_EQ(remaining(), 1200);
    // Infinite play also pushes the refill back by its own length: 1200 + 900 gives 2100 seconds.
    meter->infinitePlay(15);
    EXPECT_EQ(remaining(), 2100) << "the next life falls due 15 minutes later";
    EXPECT_EQ(count(), LifeMeter::kInfiniteCount);
    EXPECT_EQ(stored()["infiniteEnd"], now() + 900);
    meter->infinitePlay(5);
    EXPECT_EQ(stored()["infiniteEnd"], now() + 1200) << "extended from its end";

    restart();
    meter->init(5, 30);
    meter->updateUI(*group, rec.ui());
    EXPECT_EQ(rec.take(), std::vector<std::string>{"infinite 1200"});

    // The window had 1200 seconds left, so it ended 60 seconds ago. The refill, pushed back by
    // both calls, stood at 1200 + 900 + 300 = 2400 seconds; less 1260 that leaves the 1140 shown
    // below.
    host.advanceWallClock(21 * kMinute);
    meter->tick();
    EXPECT_EQ(count(), LifeMeter::kInfiniteCount) << "only a view update drops an ended window";
    meter->updateUI(*group, rec.ui());
    EXPECT_TRUE(rec.take().empty()) << "the update that drops the window draws nothing";
    EXPECT_FALSE(stored().contains("infiniteEnd"));
    EXPECT_EQ(count(), 3);
    // A second update is needed before the slots appear, since the first only dropped the window.
    meter->updateUI(*group, rec.ui());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 1 full", "life 2 full", "life 3 full", "life 4 empty",
                                                    "life 5 empty", "timer 1140 3"}));
    EXPECT_EQ(group->numChildren(), 5u) << "the indicator is gone";
}

TEST_F(LifeMeterTest, ExtendingAnEndedWindowStartsFromNow) {
    meter->init(5, 30);
    meter->infinitePlay(10);
    // The window ended 50 minutes ago. Adding 10 minutes to that old end would give one that is
    // already over.
    host.advanceWallClock(60 * kMinute);
    meter->infinitePlay(10);
    EXPECT_EQ(stored()["infiniteEnd"], now() + 600);
}

TEST_F(LifeMeterTest, UnlimitedPlay) {
    meter->init(5, 30);
    meter->adjust(-1);
    // Unlimited play is a flag without an end time, so the 600 minutes below do not end it and the
    // host is told 0 seconds.
    meter->infinitePlay(0, true);
    EXPECT_FALSE(stored().contains("infiniteEnd"));
    EXPECT_EQ(count(), 4) << "no end set: the plain count";
    host.advanceWallClock(600 * kMinute);
    meter->updateUICount(*group, rec.ui());
    EXPECT_EQ(rec.take(), std::vector<std::string>{"infinite 0 unlimited"});

    // Passing false clears the flag, and the window is timed again: 10 minutes, or 600 seconds.
    meter->infinitePlay(10, false);
    meter->updateUICount(*group, rec.ui());
    EXPECT_EQ(rec.take(), std::vector<std::string>{"infinite 600"});
}

TEST_F(LifeMeterTest, OnlyTheLastIndicatorStaysAndGoesWhenPlayEnds) {
    for (bool sameObject : {false, true}) {
        SCOPED_TRACE(sameObject ? "host keeps one indicator" : "host draws a new one each time");
        qd::app().appData->set(LifeMeter::kKey, nullptr);
        restart();
        group->clear();
        rec.newIndicatorEachTime = !sameObject;
        meter->init(3, 30);
        meter->infinitePlay(1);
        // Each update calls showInfinite again, yet one child must remain whether the host returns
        // a new object or the same one.
        for (int i = 0; i < 3; ++i) meter->updateUI(*group, rec.ui());
        EXPECT_EQ(group->numChildren(), 1u);
        host.advanceWallClock(2 * kMinute);
        // The first update drops the ended window and the second draws the three slots, so both
        // are needed before counting children.
        meter->updateUI(*group, rec.ui());
        meter->updateUI(*group, rec.ui());
        EXPECT_TRUE(rec.indicator->removed());
        EXPECT_EQ(group->numChildren(), 3u);
    }
}

TEST_F(LifeMeterTest, SlotView) {
    qd::app().appData->set(LifeMeter::kKey, Value{{"count", 3}, {"timer", now()}});
    meter->init(5, 30);
    meter->updateUI(*group, rec.ui());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 1 full", "life 2 full", "life 3 full", "life 4 empty",
                                                    "life 5 empty", "timer 1800 3"}));
    meter->adjust(-1);
    meter->updateUI(*group, rec.ui());
    // Going from 3 to 2 redraws only slot 3; the timer is reported on every update, changed or
    // not.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 3 empty", "timer 1800 2"}));
    EXPECT_EQ(group->numChildren(), 5u) << "the replaced slot object is removed";

    meter->adjust(2);
    meter->updateUI(*group, rec.ui());
    // Going from 2 to 4 redraws slots 3 and 4, and also slot 2, which was already full.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 2 full recent", "life 3 full recent", "life 4 full recent",
                                                    "timer 1800 4"}));
    host.advanceWallClock(5000);
    meter->updateUI(*group, rec.ui());
    EXPECT_EQ(rec.take(), std::vector<std::string>{"timer 1795 4"}) << "nothing changed, nothing redrawn";

    // Lives above the maximum get slots of their own, which go again without an empty slot.
    meter->adjust(3, true);
    meter->updateUI(*group, rec.ui());
    rec.take();
    EXPECT_EQ(group->numChildren(), 7u);
    // From 7 to 4: slots 6 and 7 are removed without a call, and only slot 5 is drawn empty.
    meter->adjust(-3);
    meter->updateUI(*group, rec.ui());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 5 empty", "timer 1800 4"}));
    EXPECT_EQ(group->numChildren(), 5u);

    // The host's group was emptied (a new screen): the slots are drawn as they stand.
    group->clear();
    meter->updateUI(*group, rec.ui());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 1 full", "life 2 full", "life 3 full", "life 4 full",
                                                    "life 5 empty", "timer 1800 4"}));
}

TEST_F(LifeMeterTest, CountView) {
    meter->init(5, 30);
    meter->updateUICount(*group, rec.ui());
    // This view makes one life call per update. Its number is not the count, which reaches the
    // host through the timer call: 5 lives give life 4 here.
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 4 full", "timer 1800 5"}));
    meter->adjust(-2);
    meter->updateUICount(*group, rec.ui());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 3 empty", "timer 1800 3"}));
    meter->adjust(1);
    meter->updateUICount(*group, rec.ui());
    EXPECT_EQ(rec.take(), (std::vector<std::string>{"life 1 full recent", "timer 1800 4"}));
}

TEST(LifeMeterText, MinutesAndSeconds) {
    // Minutes are not carried into hours, so 6005 seconds is 100 minutes and 5 seconds, and a
    // negative time reads as zero.
    const std::pair<std::int64_t, const char*> cases[] = {{0, "00:00"},    {59, "00:59"},    {65, "01:05"},
                                                          {1800, "30:00"}, {6005, "100:05"}, {-3, "00:00"}};
    for (const auto& [seconds, text] : cases) EXPECT_EQ(LifeMeter::toString(seconds), text) << seconds;
}

}  // namespace
