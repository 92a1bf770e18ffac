// Runs with TZ=UTC (set by CTest); the UTC variants do not depend on it.
#include <gtest/gtest.h>

#include "engine/codec/date.h"

using namespace engine::codec;

// The expected texts all come from one instant, so the patterns can be compared with each other.
TEST(Date, FormatsPatterns) {
    const std::int64_t t = 1798000000;  // 2026-12-23 04:26:40 UTC
    EXPECT_EQ(formatUtcTime("%Y-%m-%d %H:%M:%S", t), "2026-12-23 04:26:40");
    EXPECT_EQ(formatUtcTime("%Y%m%d%H%M", t), "202612230426");
    EXPECT_EQ(formatLocalTime("%d/%m/%y", t), "23/12/26");
    EXPECT_EQ(formatUtcTime("", t), "");
    EXPECT_EQ(formatUtcTime("no fields", t), "no fields");
    EXPECT_EQ(formatUtcTime("%Y", 0), "1970");
    // The result has 504 characters, so output must not be cut at a small fixed size.
    std::string longPattern(500, 'x');
    EXPECT_EQ(formatUtcTime(longPattern + "%Y", t), longPattern + "2026");
}

TEST(Date, ParsesBackWholeTextOnly) {
    // The pattern has no seconds, so they count as 0 and the 40 seconds of 04:26:40 are lost.
    EXPECT_EQ(parseUtcTime("202612230426", "%Y%m%d%H%M"), 1798000000 - 40);
    EXPECT_EQ(parseLocalTime("2026-12-23 04:26:40", "%Y-%m-%d %H:%M:%S"), 1798000000);
    EXPECT_EQ(parseUtcTime("19700101", "%Y%m%d"), 0);
    // Refused in turn: empty, too short, a trailing character, month 13, 31 February, and letters.
    for (const char* bad : {"", "2026122309", "202612230946x", "202613230946", "202602310946", "abcd12230946"}) {
        EXPECT_FALSE(parseUtcTime(bad, "%Y%m%d%H%M").has_value()) << bad;
    }
}
