#include "engine/input/detail/motion.h"

#include <gtest/gtest.h>

namespace {

TEST(Motion, ShakeIsASuddenChangeOfMagnitudeReportedOncePerQuietTime) {
    engine::input::motion::ShakeDetector d(1.2, 500);
    EXPECT_FALSE(d.update(0, 0, 1, 0));     // first reading: nothing to compare
    EXPECT_FALSE(d.update(0, 0.5, 1, 30));  // tilting, not shaking
    EXPECT_TRUE(d.update(2, 1.5, 1, 60));   // a jolt
    EXPECT_FALSE(d.update(0, 0, 1, 90));    // the swing back, too soon
    EXPECT_FALSE(d.update(2, 1.5, 1, 400));
    EXPECT_TRUE(d.update(0, 0, 1, 600));    // quiet time over
    EXPECT_FALSE(d.update(0, 0, -1, 700));  // turned over: same magnitude
}

}  // namespace
