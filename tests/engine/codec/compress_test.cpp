/*
 * Checks zlib compression by round trips, a foreign stream, damaged input and a limit on the
 * inflated size.
 */
#include <gtest/gtest.h>

#include "engine/codec/compress.h"
#include "engine/codec/random.h"

using namespace engine::codec;

TEST(Zlib, RoundTripsAndWritesAStandardStream) {
    // The fixed seed gives the same noise on each run, so a failure can be repeated.
    Random rng(7);
    std::string noise;
    for (int i = 0; i < 200000; ++i) noise.push_back(static_cast<char>(rng.integer(0, 255)));
    std::string text;
    for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i % 17) + "\n";
    for (const std::string& in : {std::string(), std::string("\0\0\0", 3), text, noise}) {
        auto packed = zlibCompress(in);
        ASSERT_GE(packed.size(), 2u);
        EXPECT_EQ(static_cast<unsigned char>(packed[0]), 0x78);  // deflate, 32 KiB window
        EXPECT_EQ(zlibDecompress(packed), in);
    }
    // The text has only 17 different lines, so a tenfold gain is a modest demand.
    EXPECT_LT(zlibCompress(text).size(), text.size() / 10);
    // The stream of another zlib at level 6 ("hello hello hello hello").
    const unsigned char known[] = {0x78, 0x9c, 0xcb, 0x48, 0xcd, 0xc9, 0xc9, 0x57,
                                   0xc8, 0x40, 0x27, 0x01, 0x68, 0x03, 0x08, 0xb1};
    EXPECT_EQ(zlibDecompress(std::string(reinterpret_cast<const char*>(known), sizeof known)),
              "hello hello hello hello");
}

TEST(Zlib, GarbageTruncationAndCorruptionFail) {
    std::string packed = zlibCompress(std::string(10000, 'x') + "tail");
    std::string flipped = packed;
    // Only the stored checksum changes; the deflate data still inflates, so the failure has to
    // come from comparing the check.
    flipped[flipped.size() - 1] ^= 1;  // Adler-32 check
    for (const std::string& bad :
         {std::string(), std::string("not zlib at all"), packed.substr(0, packed.size() / 2),
          packed.substr(0, packed.size() - 1), flipped, packed + "extra", std::string(4096, '\xff')}) {
        EXPECT_FALSE(zlibDecompress(bad).has_value()) << bad.size();
    }
}

TEST(Zlib, InflatingStopsAtTheBound) {
    const std::string packed = zlibCompress(std::string(1 << 20, 'z'));  // 1 MiB from about a kilobyte
    // The bound is inclusive: 1048576 bytes pass a limit of 1048576 and fail one of 1048575.
    const std::pair<std::uint64_t, bool> cases[] = {{1 << 20, true}, {(1 << 20) - 1, false}, {0, false}};
    for (const auto& [limit, inflates] : cases) EXPECT_EQ(zlibDecompress(packed, limit).has_value(), inflates) << limit;
    const std::string bomb = zlibCompress(std::string(kDefaultMaxInflatedBytes + 1, '\0'));
    EXPECT_FALSE(zlibDecompress(bomb).has_value());
    // A limit of 0 still admits a stream that inflates to nothing.
    EXPECT_EQ(zlibDecompress(zlibCompress(""), 0), "");
}
