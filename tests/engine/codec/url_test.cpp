/*
 * Checks percent escaping, its reversal, and form encoding built from escaped pairs.
 */
#include <gtest/gtest.h>

#include "engine/codec/url.h"

using namespace engine::codec;

// Stricter than the usual URL rules, which leave "-", "." and "~" as they are.
TEST(UrlEscape, KeepsOnlyLettersDigitsAndUnderscore) {
    const std::pair<std::string, std::string> cases[] = {
        {"AZaz09_", "AZaz09_"},
        {"a b", "a%20b"},
        {"-.~", "%2D%2E%7E"},
        {"a+b=c&d", "a%2Bb%3Dc%26d"},
        {"/?#%", "%2F%3F%23%25"},
        {"\n\r", "%0A%0D"},
        {std::string("\0", 1), "%00"},
        {"\xc3\xa9", "%C3%A9"},  // UTF-8 bytes, upper-case hex
        {"{}", "%7B%7D"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(urlEscape(in), out) << in;
}

TEST(UrlEscape, UnescapeReversesAndToleratesStrayPercent) {
    std::string all;
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<char>(i));
    // Covers each byte value, NUL and bytes above 127 included.
    EXPECT_EQ(urlUnescape(urlEscape(all)), all);
    EXPECT_EQ(urlUnescape("%c3%A9"), "\xc3\xa9");
    EXPECT_EQ(urlUnescape("100%"), "100%");
    EXPECT_EQ(urlUnescape("%4"), "%4");
    // A broken escape stays as text and decoding goes on after it, so %41 still becomes A.
    EXPECT_EQ(urlUnescape("%zz%41"), "%zzA");
    EXPECT_EQ(urlUnescape("a+b"), "a+b");
    // The flag turns "+" into a space, while an escaped %2B remains a plus.
    EXPECT_EQ(urlUnescape("a+b%2B", true), "a b+");
}

TEST(FormEncode, PairsInOrderWithEscapedKeysAndValues) {
    EXPECT_EQ(formEncode({{"b", "2 3"}, {"a", "x&y=z"}, {"k e", ""}}), "b=2%203&a=x%26y%3Dz&k%20e=");
    EXPECT_EQ(formEncode({}), "");
}
