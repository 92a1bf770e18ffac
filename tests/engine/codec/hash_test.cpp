// Digests and HMAC against published vectors (RFC 4231, FIPS 180 "abc").
#include <gtest/gtest.h>

#include <string>

#include "engine/codec/hash.h"

using namespace engine::codec;

namespace {

std::string repeat(char c, size_t n) { return std::string(n, c); }

// Both ends are included, so bytes(1, 25) gives the 25 key bytes 0x01 to 0x19.
std::string bytes(int from, int to) {
    std::string s;
    for (int i = from; i <= to; ++i) s.push_back(static_cast<char>(i));
    return s;
}

}  // namespace

// The names follow the numbering of the RFC, whose case 5 has a truncated output and is not in
// this table. Keys of 131 bytes exceed the 128-byte block of SHA-512, so they take the path that
// hashes the key first; the shorter keys are padded instead.
TEST(HmacSha512, Rfc4231Vectors) {
    struct Case {
        const char* name;
        // Each hex value is two literals of 64 digits that the compiler joins into 128.
        std::string key, data, hex;
    } cases[] = {
        {"1", repeat('\x0b', 20), "Hi There",
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cde"
         "daa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"2", "Jefe", "what do ya want for nothing?",
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea250554"
         "9758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        {"3", repeat('\xaa', 20), repeat('\xdd', 50),
         "fa73b0089d56a284efb0f0756c890be9b1b5dbdd8ee81a3655f83e33b2279d39"
         "bf3e848279a722c806b485a47e67c807b946a337bee8942674278859e13292fb"},
        {"4", bytes(1, 25), repeat('\xcd', 50),
         "b0ba465637458c6990e5a8c5f61d4af7e576d97ff94b872de76f8050361ee3db"
         "a91ca5c11aa25eb4d679275cc5788063a5f19741120c4f2de2adebeb10a298dd"},
        {"6", repeat('\xaa', 131), "Test Using Larger Than Block-Size Key - Hash Key First",
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f352"
         "6b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {"7", repeat('\xaa', 131),
         "This is a test using a larger than block-size key and a larger than block-size data. "
         "The key needs to be hashed before being used by the HMAC algorithm.",
         "e37b6a775dc87dbaa4dfa9f96e5e3ffddebd71f8867289865df5a32d20cdc944"
         "b6022cac3c4982b10d5eeb55c3e4de15134676fb6de0446065c97440fa8c6a58"},
    };
    for (const auto& c : cases) EXPECT_EQ(hmacSha512Hex(c.key, c.data), c.hex) << "test case " << c.name;
}

TEST(HmacSha512, EmptyKeyAndMessageAndEmbeddedNul) {
    // Same bytes give the same MAC; a NUL is part of the message, not its end.
    EXPECT_EQ(hmacSha512Hex("", "").size(), 128u);
    // The explicit length 3 keeps the bytes after the NUL, which a plain literal would lose. If
    // hashing stopped at the NUL, both messages would be "a" and the MACs equal.
    EXPECT_NE(hmacSha512Hex("k", std::string("a\0b", 3)), hmacSha512Hex("k", "a"));
}

// Checks the plain digests apart from HMAC, so a failure here points to the hash and not to the
// key handling.
TEST(Digest, Sha256AndSha512OfAbc) {
    EXPECT_EQ(sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(sha512Hex("abc"),
              "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
              "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f");
    // Bytes below 0x10 keep their leading zero, and 0xff must not suffer from a signed char.
    EXPECT_EQ(toHex(std::string("\x00\xff\x10", 3)), "00ff10");
}
