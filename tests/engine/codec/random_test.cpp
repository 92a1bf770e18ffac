/*
 * Checks that random numbers repeat for a given seed and stay within their bounds, for the shared
 * generator and for Random objects.
 */
#include <gtest/gtest.h>

#include <set>

#include "engine/codec/random.h"

using namespace engine::codec;

TEST(Random, SeedRepeatsTheSequence) {
    seed(42);
    std::vector<std::int64_t> first;
    for (int i = 0; i < 20; ++i) first.push_back(randomInteger(1, 1000));
    seed(42);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(randomInteger(1, 1000), first[i]);
    seed(43);
    bool differs = false;
    for (int i = 0; i < 20; ++i) differs |= randomInteger(1, 1000) != first[i];
    EXPECT_TRUE(differs);
}

TEST(Random, StaysInRangeAndCoversIt) {
    Random r(1);
    std::set<std::int64_t> seen;
    // 2000 draws over seven values make it next to impossible to miss one; both ends count, but
    // the upper end of real() does not.
    for (int i = 0; i < 2000; ++i) {
        auto v = r.integer(-3, 3);
        ASSERT_GE(v, -3);
        ASSERT_LE(v, 3);
        seen.insert(v);
        double d = r.real();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        double e = r.real(5, 6);
        ASSERT_GE(e, 5.0);
        ASSERT_LT(e, 6.0);
    }
    EXPECT_EQ(seen.size(), 7u);
    EXPECT_EQ(r.integer(5, 5), 5);
    // Bounds in the wrong order are accepted and cover the same range.
    auto swapped = r.integer(10, 8);
    EXPECT_TRUE(swapped >= 8 && swapped <= 10);
    // This range has 2^64 values, one more than an unsigned 64-bit count can hold.
    auto full = r.integer(INT64_MIN, INT64_MAX);  // the whole range does not overflow
    (void)full;
}
