/*
 * Checks JSON parsing, writing and reading of members. Parsing reports bad text as an empty
 * optional, and the nesting bound kMaxJsonDepth holds for both parsing and dumping. The number
 * functions are tested alone by tables and again through the getters, which fall back to a default
 * when a member is missing or has the wrong type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/codec/json.h"

using namespace engine::codec;

TEST(Json, ParseNeverThrows) {
    EXPECT_EQ(parseJson(R"({"a":[1,2.5,"x",null,true]})")->at("a").size(), 5u);
    EXPECT_EQ(parseJson(" 12 "), Json(12));
    for (const char* bad : {"", "   ", "{", "{\"a\":}", "[1,]", "nul", "{} {}", "'a'", "\xff"}) {
        EXPECT_FALSE(parseJson(bad).has_value()) << bad;
    }
}

namespace {
// Repeats open and close depth times around inner. An inner "[]" adds a level of its own:
// nested(2, "{\"a\":", "}", "[]") is three levels deep.
std::string nested(int depth, const char* open = "[", const char* close = "]", const char* inner = "") {
    std::string s;
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    for (int i = 0; i < depth; ++i) s += close;
    return s;
}
}  // namespace

// The bound is inclusive, and arrays and objects count alike. Each row goes through parseJson and
// withinJsonDepth, so the two have to agree.
TEST(Json, ParseRefusesNestingDeeperThanTheBound) {
    const struct {
        std::string text;
        bool accepted;
    } cases[] = {
        {nested(kMaxJsonDepth), true},
        {nested(kMaxJsonDepth + 1), false},
        {nested(kMaxJsonDepth - 1, "{\"a\":", "}", "[]"), true},
        {nested(kMaxJsonDepth, "{\"a\":", "}", "[]"), false},
        {nested(60000), false},
        // Brackets inside strings are text, escaped quotes included.
        {"[\"" + nested(kMaxJsonDepth + 1) + "\"]", true},
        {"[\"\\\"" + std::string(kMaxJsonDepth + 1, '{') + "\"]", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseJson(c.text).has_value(), c.accepted) << c.text.substr(0, 40);
        EXPECT_EQ(withinJsonDepth(c.text), c.accepted) << c.text.substr(0, 40);
    }
}

TEST(Json, DumpOfAValueBuiltDeeperThanTheBoundStops) {
    // Built from the inside out by moves, so no step copies the growing value and the bound on
    // parsing plays no part.
    Json deep = Json::array();
    for (int i = 0; i < 100000; ++i) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    const std::string text = dumpJson(deep);
    // Arrays up to the bound are written, and what lies below the last one becomes a single null,
    // so the output is still valid JSON.
    EXPECT_EQ(text, nested(kMaxJsonDepth, "[", "]", "null"));
    EXPECT_EQ(dumpJson(*parseJson(nested(kMaxJsonDepth))), nested(kMaxJsonDepth));
}

TEST(Json, DumpWritesWholeNumbersWithoutFraction) {
    Json v = {{"n", 3.0}, {"f", 2.5}, {"neg", -4.0}, {"big", 1798000000000.0}, {"list", {1.0, 0.5}}};
    // Keys come out sorted, not in the order they were given.
    EXPECT_EQ(dumpJson(v), R"({"big":1798000000000,"f":2.5,"list":[1,0.5],"n":3,"neg":-4})");
    EXPECT_EQ(dumpJsonPretty(Json{{"a", 1.0}}), "{\n  \"a\": 1\n}");
    // Invalid UTF-8 is replaced, not thrown.
    EXPECT_EQ(dumpJson(Json("a\xff")), "\"a\xef\xbf\xbd\"");
    auto back = parseJson(dumpJson(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(getNumber(*back, "f"), 2.5);
}

// Fractions keep 14 significant digits, so 0.1 + 0.2 gives 0.3 without its rounding error. Whole
// numbers such as 1e15 are written out in full beyond that, though 1e20 gets an exponent. Negative
// zero loses its sign.
TEST(Json, FormatNumber) {
    const std::pair<double, const char*> cases[] = {
        {3.0, "3"},
        {2.5, "2.5"},
        {-2.5, "-2.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {1e15, "1000000000000000"},
        {1798000000000.0, "1798000000000"},
        {1.0 / 3, "0.33333333333333"},
        {1e20, "1e+20"},
        {1.5e-7, "1.5e-07"},
        {-7.0, "-7"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    for (const auto& [v, text] : cases) EXPECT_EQ(formatNumber(v), text) << v;
    EXPECT_EQ(formatNumber(std::nan("")), "nan");
}

// The whole text has to be one number; only spaces around it are ignored. Hexadecimal may carry a
// sign. Words for infinity and NaN are refused, and so is 1e999, which overflows a double.
TEST(Json, ParseNumberTable) {
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"12", 12},    {" 12 ", 12}, {"-3.5", -3.5}, {"+4", 4},   {"1e3", 1000}, {".5", 0.5},
        {"5.", 5},     {"0x1F", 31}, {"-0x10", -16}, {"007", 7},  {"", {}},      {"  ", {}},
        {"12abc", {}}, {"abc", {}},  {"1 2", {}},    {"nan", {}}, {"inf", {}},   {"1e999", {}},
        {"--1", {}},   {"0x", {}},   {"1,5", {}},    {"-", {}},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(parseNumber(text), value) << text;
}

TEST(Json, SafeGettersWithFallbacks) {
    // 9007199254740993 is 2^53 + 1, which a double cannot hold. A getter that went through double
    // would return a neighbouring value.
    Json o = {{"s", "hi"},    {"n", 4.5},   {"i", 9007199254740993LL}, {"t", "12"}, {"bad", "1x"}, {"b", true},
              {"z", nullptr}, {"list", {1}}};
    EXPECT_EQ(getString(o, "s"), "hi");
    EXPECT_EQ(getString(o, "n"), "4.5");
    EXPECT_EQ(getString(o, "i"), "9007199254740993");  // integers keep every digit
    EXPECT_EQ(getString(o, "b", "d"), "d");
    EXPECT_EQ(getString(o, "missing", "d"), "d");
    EXPECT_EQ(getNumber(o, "n"), 4.5);
    EXPECT_EQ(getNumber(o, "t"), 12);  // a number written as text
    EXPECT_EQ(getNumber(o, "bad", -1), -1);
    EXPECT_EQ(getNumber(o, "z", -1), -1);
    EXPECT_EQ(getNumber(o, "b", -1), -1);
    // The fraction is cut off, 4.5 to 4.
    EXPECT_EQ(getInt64(o, "n"), 4);
    EXPECT_EQ(getInt64(o, "i"), 9007199254740993LL);
    EXPECT_TRUE(getBool(o, "b"));
    // Text is not converted to a bool, so the fallback comes back.
    EXPECT_TRUE(getBool(o, "s", true));
    EXPECT_FALSE(getBool(o, "missing"));
    // Not an object at all.
    EXPECT_EQ(getString(Json::array(), "s", "d"), "d");
    EXPECT_EQ(getNumber(Json("12"), "s", 3), 3);
    // The pointer leads to the member inside o and not to a copy, so it depends on o staying alive
    // and unchanged.
    EXPECT_EQ(findMember(o, "list"), &o["list"]);
    EXPECT_EQ(findMember(o, "nope"), nullptr);
}
