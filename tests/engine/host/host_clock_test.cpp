#include "engine/host/detail/host_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/host/test_host.h"
#include "engine/time/clock.h"
#include "engine/time/scheduler.h"
#include "engine/time/timers.h"

using namespace engine;
using engine::host::detail::EventStamps;
using engine::host::detail::HostClock;

namespace {

TEST(HostClock, FollowsTheRealClockAtTicksAndAtEachInputsMomentNeverBackNorAhead) {
    host::TestHost host;  // a fresh engine
    double real = 5000;   // any origin
    HostClock clock([&] { return real; });
    std::vector<double> fired;
    time::after(30, [&] { fired.push_back(time::now()); });
    time::after(60, [&] { fired.push_back(time::now()); });

    real += 16;
    clock.tick();
    EXPECT_DOUBLE_EQ(time::now(), 16);

    // An input that happened at +25, handled at +40: the timer due at +30 has
    // not fired yet when its listeners run.
    real += 24;
    clock.catchUpTo(5025);
    EXPECT_DOUBLE_EQ(time::now(), 25);
    EXPECT_TRUE(fired.empty());

    clock.catchUpTo(5020);  // from before the moment reached: stays
    EXPECT_DOUBLE_EQ(time::now(), 25);
    clock.catchUpTo(9999);  // never past the present
    EXPECT_DOUBLE_EQ(time::now(), 40);
    EXPECT_EQ(fired, (std::vector{30.0}));

    // Suspended: the clock stands still and the time is not made up later.
    time::setSuspended(true);
    real += 1000;
    clock.tick();
    time::setSuspended(false);
    real += 5;
    clock.tick();
    EXPECT_DOUBLE_EQ(time::now(), 45);
    real += 15;
    clock.tick();
    EXPECT_EQ(fired, (std::vector{30.0, 60.0}));
}

TEST(EventStamps, StampsOfTheRealClockPlaceTheEventInTheirMillisecond) {
    struct Case {
        const char* what;
        double now;
        std::uint32_t stamp;
        double moment;
    };
    const double wrap = 4294967296.0;  // 2^32 ms, about 49.7 days
    const Case cases[] = {
        // The middle of the stamp's ms, or of the part of it before now.
        {"just now", 1000.25, 1000, 1000.125},
        {"7 ms ago", 1000.75, 993, 993.5},
        {"a stamp read a moment ahead", 1000.5, 1001, 1000.5},
        {"after the counter wrapped", wrap + 3.5, 0xFFFFFFFEu, wrap - 1.5},
        {"long past boot", 3 * wrap + 123456.5, 123450, 3 * wrap + 123450.5},
    };
    for (const Case& c : cases) {
        EventStamps stamps;
        EXPECT_DOUBLE_EQ(stamps.momentOf(c.stamp, c.now), c.moment) << c.what;
    }
}

TEST(EventStamps, StampsOfAnotherOriginArePlacedByTheSmallestDelaySeen) {
    EventStamps stamps;
    // The stamps count from 100 while the real clock reads 900,000 more.
    const double offset = 900000;
    // The first event is handled 6 ms late: the best guess is now.
    EXPECT_DOUBLE_EQ(stamps.momentOf(100, offset + 106), offset + 106);
    // A faster one shows the offset to within 1 ms; the intervals come out right.
    EXPECT_DOUBLE_EQ(stamps.momentOf(500, offset + 501), offset + 501);
    EXPECT_DOUBLE_EQ(stamps.momentOf(1250, offset + 1262), offset + 1251);
    // Stamps that jumped (a new origin) are learnt again, never after now.
    EXPECT_DOUBLE_EQ(stamps.momentOf(7, 1e7), 1e7);
    EXPECT_DOUBLE_EQ(stamps.momentOf(507, 1e7 + 510), 1e7 + 500);

    // Counting on over the wrap of the 32-bit stamps: 36 ms from the first.
    EventStamps wrapping;
    EXPECT_DOUBLE_EQ(wrapping.momentOf(0xFFFFFFF0u, 1e6), 1e6);
    EXPECT_DOUBLE_EQ(wrapping.momentOf(20, 1e6 + 38), 1e6 + 36);
}

}  // namespace
