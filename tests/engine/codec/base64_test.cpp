/*
 * Checks base64 encoding and decoding against known pairs, by round trips, and with malformed or
 * non-canonical text that the decoder has to refuse.
 */
#include <gtest/gtest.h>

#include "engine/codec/base64.h"

using namespace engine::codec;

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(plain), encoded) << plain;
        EXPECT_EQ(base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // The lengths leave 1, 2, 0 and 1 bytes after the last group of three, so each kind of padding
    // is met.
    for (size_t n : {size_t(1), size_t(254), size_t(255), size_t(256)}) {
        auto s = all.substr(0, n);
        EXPECT_EQ(base64Decode(base64Encode(s)), s) << n;
    }
    // The bits 111110 111111 1111(00) are 62, 63 and 60, which reach the two symbols that differ
    // in the URL alphabet.
    EXPECT_EQ(base64Encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RejectsGarbage) {
    for (const char* bad :
         {"Zg", "Zg=", "Zm9v\n", "Zm 9", "Zm9v====", "=Zm9", "Zg==Zg==", "Z===", "Zm-_", "Zm9\x80", "****"}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}

TEST(Base64, CanonicalFormRefusesSetUnusedBits) {
    const struct {
        const char* text;
        bool lenient, canonical;
    } cases[] = {
        {"Zg==", true, true}, {"Zh==", true, false},  // "f" with one of the four unused bits set
        {"Zm8=", true, true}, {"Zm9=", true, false},  // "fo" with an unused bit set
        {"Zm9v", true, true}, {"", true, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64Decode(c.text).has_value(), c.lenient) << c.text;
        EXPECT_EQ(base64Decode(c.text, Base64Form::Canonical).has_value(), c.canonical) << c.text;
    }
    // The lenient form drops the spare bits: Z and h are 011001 and 100001, the first eight bits
    // make 0x66, and the last four are ignored.
    EXPECT_EQ(base64Decode("Zh=="), "f");
}
