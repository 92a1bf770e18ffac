// Text, number and colour helpers of the utilities module, and the value rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "qd/app-utils.h"
#include "qd/util/values.h"

namespace {

using qd::AppUtils;
using Strings = std::vector<std::string>;

TEST(AppUtilsText, SplitKeepsEmptyPieces) {
    struct Case {
        std::string text, sep;
        Strings pieces;
    };
    const Case cases[] = {
        {"a/b/", "/", {"a", "b", ""}},
        {"", "/", {""}},
        {"a//b", "/", {"a", "", "b"}},
        {"/a", "/", {"", "a"}},
        {"one\ntwo", "\n", {"one", "two"}},
        {"a::b", "::", {"a", "b"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qd::string::split(c.text, c.sep), c.pieces) << '"' << c.text << '"';
    }
    // Appends to the list it is given.
    EXPECT_EQ(AppUtils::split("b/c", "/", {"a"}), (Strings{"a", "b", "c"}));
}

TEST(AppUtilsText, LastIndexOfIsOneBasedAndSkipsOverlaps) {
    struct Case {
        std::string text, part;
        std::optional<std::size_t> at;
    };
    const Case cases[] = {
        {"a/b/c.png", "/", 4}, {"abc", "/", std::nullopt}, {"aaa", "aa", 1},  // the second "aa" overlaps the first
        {"aaaa", "aa", 3},     {"a.b.c", ".", 4},          {"x", "", std::nullopt}, {"", "a", std::nullopt},
        {"a+b", "+", 2},  // plain text, not a pattern
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AppUtils::lastIndexOf(c.text, c.part), c.at) << c.text << " / " << c.part;
    }
}

TEST(AppUtilsText, UrlEncode) {
    EXPECT_EQ(AppUtils::urlEncode("a b-c\n"), "a+b%2Dc%0D%0A");
    EXPECT_EQ(AppUtils::urlEncode("{}"), "%7B%7D");
    EXPECT_EQ(AppUtils::urlEncode("._~"), "%2E%5F%7E");
    EXPECT_EQ(AppUtils::urlEncode("\xC3\xA9"), "%C3%A9");  // é, byte by byte
    EXPECT_EQ(AppUtils::urlEncode(""), "");
}

TEST(AppUtilsText, IsValidEmail) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"me@example.com", true},
        {"me@example.c", false},                  // one character after the last dot
        {"write to me@example.org today", true},  // searched, not matched whole
        {"first_last@example.com", true},         // the part after "_" still matches
        {"me@example.museum", true},              // a longer ending passes
        {"@example.com", false},
        {"plain text", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(AppUtils::isValidEmail(c.text), c.valid) << c.text;
}

TEST(AppUtilsText, NumberFormat) {
    struct Case {
        double n;
        int decimals;
        const char* text;
    };
    const Case cases[] = {
        {1234, 0, "1,234"},
        {999999, 0, "999,999"},
        {1234.5, 0, "1,234.5"},  // decimals are not applied below a million
        {-1234, 0, "-1,234"},
        {1500000, 1, "1.5 MIL+"},
        {2000000000, 0, "2 BIL+"},
        {-2500000000, 1, "-2.5 BIL+"},
        {999, 0, "999"},
        {12.5, 0, "12.5"},
        {0, 0, "0"},
    };
    for (const auto& c : cases) EXPECT_EQ(AppUtils::numberFormat(c.n, c.decimals), c.text) << c.n;
}

TEST(AppUtilsText, GetClr) {
    using C = engine::display::Color;
    auto near = [](C a, C b) {
        return std::fabs(a.r - b.r) < 1e-9 && std::fabs(a.g - b.g) < 1e-9 && std::fabs(a.b - b.b) < 1e-9;
    };
    const C blue{0x1b / 255.0, 0x47 / 255.0, 0xc2 / 255.0, 1};
    struct Case {
        qd::Value in;
        C out;
    };
    const Case cases[] = {
        {"#1b47c2", blue},
        {"1b47c2", blue},
        {"1B47C2", blue},
        {qd::Value::array({1, 1, 1}), C{1, 1, 1, 1}},
        {qd::Value::array({0.5, "0.25", 0}), C{0.5, 0.25, 0, 1}},
        {nullptr, C{0, 0, 0, 1}},
        {"fff", C{0, 0, 0, 1}},     // three characters or fewer: black
        {"zz0000", C{0, 0, 0, 1}},  // a pair that is not hex reads as 0
        {"ff00", C{1, 0, 0, 1}},    // missing pairs read as 0
    };
    for (const auto& c : cases) EXPECT_TRUE(near(AppUtils::getClr(c.in), c.out)) << c.in.dump();
    EXPECT_TRUE(near(AppUtils::hexToRGB("#ffffff"), C{1, 1, 1, 1}));
}

TEST(Values, NumbersAsText) {
    using qd::values::numberText;
    using qd::values::toNumber;
    EXPECT_EQ(numberText(3.0), "3");
    EXPECT_EQ(numberText(2.5), "2.5");
    EXPECT_EQ(numberText(0.1 + 0.2), "0.3");
    EXPECT_EQ(toNumber(std::string_view(" 12 ")), 12);
    EXPECT_EQ(toNumber(std::string_view("12abc")), std::nullopt);
    EXPECT_EQ(toNumber(std::string_view("")), std::nullopt);
    EXPECT_EQ(toNumber(qd::Value("20")), 20);
    EXPECT_EQ(toNumber(qd::Value(7)), 7);
    EXPECT_EQ(toNumber(qd::Value(true)), std::nullopt);
    EXPECT_EQ(qd::values::toText(qd::Value(4.0)), "4");
    EXPECT_EQ(qd::values::toText(qd::Value()), "");
}

// Every screen reads a record's fields by the same rules: a number may come as
// text (blanks around it allowed), a text may come as a number, a flag is a
// JSON boolean only, and anything else reads as absent.
TEST(Values, FieldsOfARecord) {
    const qd::Value record = {{"n", 12},       {"s", " 12 "},    {"x", "12px"}, {"big", 12345678901234567LL},
                              {"f", 2.5},      {"t", "Kanit"},   {"on", true},  {"off", false},
                              {"yes", "true"}, {"nul", nullptr}, {"list", {1}}};
    struct Case {
        const char* key;
        std::optional<double> number;
        std::optional<std::string> text;
        std::optional<bool> flag;
    };
    const Case cases[] = {
        {"n", 12, "12", {}},     {"s", 12, " 12 ", {}},
        {"x", {}, "12px", {}},   {"big", 12345678901234567.0, "12345678901234567", {}},
        {"f", 2.5, "2.5", {}},   {"t", {}, "Kanit", {}},
        {"on", {}, {}, true},    {"off", {}, {}, false},
        {"yes", {}, "true", {}}, {"nul", {}, {}, {}},
        {"list", {}, {}, {}},    {"missing", {}, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(qd::values::number(record, c.key), c.number) << c.key;
        EXPECT_EQ(qd::values::text(record, c.key), c.text) << c.key;
        EXPECT_EQ(qd::values::flag(record, c.key), c.flag) << c.key;
        EXPECT_EQ(qd::values::isTrue(record, c.key), c.flag == true) << c.key;
    }
    EXPECT_EQ(qd::values::numberOr(record, "x", 7), 7);
    EXPECT_EQ(qd::values::textOr(record, "on", "none"), "none");
    EXPECT_EQ(qd::values::number(qd::Value("12"), "n"), std::nullopt);  // not a record
}

TEST(Values, OutsideNumbersAsIntegersWithTheirRangeChecked) {
    using qd::Value;
    using qd::values::toInteger;
    constexpr std::int64_t kMin64 = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax64 = std::numeric_limits<std::int64_t>::max();
    const std::pair<Value, std::optional<std::int64_t>> to64[] = {
        {7, 7},
        {2.9, 2},
        {-2.5, -3},
        {"12", 12},
        {" 4.5 ", 4},
        {kMax64, kMax64},
        {kMin64, kMin64},
        {9223372036854775807ull + 1, std::nullopt},  // unsigned above the signed range
        {9.2233720368547758e18, std::nullopt},       // 2^63 as a float
        {-9.2233720368547758e18, kMin64},
        {1e300, std::nullopt},
        {-1e300, std::nullopt},
        {"99999999999999999999", std::nullopt},
        {std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {true, std::nullopt},
        {nullptr, std::nullopt},
        {"abc", std::nullopt},
        {Value::array({1}), std::nullopt},
    };
    for (const auto& [value, expected] : to64) EXPECT_EQ(toInteger(value), expected) << value.dump();

    EXPECT_EQ(toInteger<int>(Value(2147483647)), 2147483647);
    EXPECT_EQ(toInteger<int>(Value(2147483648.0)), std::nullopt);
    EXPECT_EQ(toInteger<int>(Value(-2147483649.0)), std::nullopt);
    EXPECT_EQ(toInteger<std::uint64_t>(Value(18446744073709551615ull)), 18446744073709551615ull);
    EXPECT_EQ(toInteger<std::uint64_t>(Value(-1)), std::nullopt);
    EXPECT_EQ(toInteger<int>(Value(11), 0, 10), std::nullopt);  // a narrower range of the reader's own
    EXPECT_EQ(toInteger<int>(Value(-1), 0, 10), std::nullopt);
    EXPECT_EQ(toInteger<int>(Value(10), 0, 10), 10);
    EXPECT_EQ(toInteger<int>(1e300), std::nullopt);
}

TEST(Values, FlooredModulo) {
    EXPECT_EQ(qd::values::floorMod(-1.0, 3.0), 2.0);
    EXPECT_EQ(qd::values::floorMod(1.0, -3.0), -2.0);
    EXPECT_EQ(qd::values::floorMod(7.5, 2.0), 1.5);
    EXPECT_EQ(qd::values::floorMod(std::int64_t{-7}, std::int64_t{3}), 2);
    EXPECT_EQ(qd::values::floorMod(std::int64_t{7}, std::int64_t{-3}), -2);
    EXPECT_EQ(qd::values::floorMod(std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}), 0);
    EXPECT_TRUE(std::isnan(qd::values::floorMod(1.0, 0.0)));
}

TEST(Values, LowerCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(qd::values::lowerAscii("Bea@Example.COM"), "bea@example.com");
    // The bytes of a UTF-8 letter stay as they are, whatever the locale (C3 84 is an upper-case A umlaut).
    EXPECT_EQ(qd::values::lowerAscii("Zo\xc3\x84 [Q]_9"), "zo\xc3\x84 [q]_9");
    EXPECT_EQ(qd::values::lowerAscii(""), "");
}

TEST(Values, UpperCaseTouchesOnlyAsciiLetters) {
    EXPECT_EQ(qd::values::upperAscii("wxyz-9k"), "WXYZ-9K");
    // C3 A4 is a lower-case a umlaut: its bytes stay as they are.
    EXPECT_EQ(qd::values::upperAscii("Ã¤[q]_"), "Ã¤[Q]_");
}

TEST(Values, OneBasedIndexOf) {
    EXPECT_EQ(qd::values::indexOf("abcabc", "b"), 2u);
    EXPECT_EQ(qd::values::indexOf("abcabc", "b", 3), 5u);
    EXPECT_EQ(qd::values::indexOf("abc", "d"), std::nullopt);
    EXPECT_EQ(qd::values::indexOf("abc", "a", 10), std::nullopt);
}

}  // namespace
