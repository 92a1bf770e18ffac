#include <gtest/gtest.h>

#include "engine/codec/base64.h"

using namespace engine::codec;

TEST(Base64, Rfc4648Vectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& [plain, encoded] : cases) {
        EXPECT_EQ(base64Encode(plain), encoded) << plain;
        EXPECT_EQ(base64Decode(encoded), plain) << encoded;
    }
}

TEST(Base64, AllByteValuesRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    for (size_t n : {size_t(1), size_t(254), size_t(255), size_t(256)}) {
        auto s = all.substr(0, n);
        EXPECT_EQ(base64Decode(base64Encode(s)), s) << n;
    }
    EXPECT_EQ(base64Encode("\xfb\xff"), "+/8=");
}

TEST(Base64, RejectsGarbage) {
    for (const char* bad : {"Zg", "Zg=", "Zm9v\n", "Zm 9", "Zm9v====", "=Zm9", "Zg==Zg==", "Z===", "Zm-_",
                            "Zm9\x80", "****"}) {
        EXPECT_FALSE(base64Decode(bad).has_value()) << bad;
    }
}
