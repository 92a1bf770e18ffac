// The edit session record: JSON keys, round trips that keep what is not
// modelled, the session file name and the clip-tag text.
#include <gtest/gtest.h>

#include <cmath>

#include "app/editSessionRecord.h"
#include "engine/codec/date.h"
#include "engine/storage/files.h"

namespace {

using brevola::CutEntry;
using brevola::EditSession;
using brevola::SessionTag;
using brevola::Value;

TEST(EditSessionRecord, RoundTripKeepsUnknownKeysAndThreeStateFlags) {
    const Value file = Value::parse(R"({
        "ver": 1, "name": "brv7", "start": 1234.5, "time": 1678025340, "timems": 1678025340123,
        "cuts": [
            {"t": 0, "e": "*", "gag": false, "color": "Orange", "take": "*"},
            {"t": 1500.25, "e": "x", "gag": true, "track": 2, "future": [1, 2]},
            {"t": 2000, "e": "m", "f": "h", "label": "Highlight 1", "desc": "Highlight: 15 sec", "len": 15, "fx": "chapter"},
            {"t": 2500, "e": "t", "tg": 2}
        ],
        "plugins": ["G1"],
        "tags": [{"t": "Good", "e": "c"}, {"t": "Seq A", "e": "s", "hue": 3}],
        "idx": 7, "sname": "Seq", "snum": "4", "ctags": "c:Good,s:Seq A", "rename": false,
        "g1": {"holes": [{"par": 4}]},
        "companion": {"seen": true},
        "sync": "later"
    })");
    auto record = brevola::sessionFromJson(file);
    ASSERT_TRUE(record);
    EXPECT_EQ(Value(*record), file);

    // Absent, false and true stay apart.
    ASSERT_EQ(record->cuts.size(), 4u);
    EXPECT_EQ(record->cuts[0].gag, std::optional<bool>(false));
    EXPECT_EQ(record->cuts[1].gag, std::optional<bool>(true));
    EXPECT_EQ(record->cuts[2].gag, std::nullopt);
    EXPECT_EQ(record->rename, std::optional<bool>(false));
    // A modelled key with a value of another type is kept as it came, not read.
    EXPECT_EQ(record->sync, std::nullopt);
    EXPECT_EQ(record->extra["sync"], "later");

    // Changes to modelled fields show; everything else stays.
    record->sync = 1;
    record->cuts[1].gag = false;
    Value expected = file;
    expected["sync"] = 1;
    expected["cuts"][1]["gag"] = false;
    EXPECT_EQ(Value(*record), expected);
    // And the text form reads back to the same document.
    auto reread = brevola::sessionFromJson(Value::parse(brevola::sessionJsonText(*record)));
    ASSERT_TRUE(reread);
    EXPECT_EQ(Value(*reread), expected);
}

// Numbers the record's fields cannot hold exactly are written back as they were read.
TEST(EditSessionRecord, NumbersBeyondTheFieldsRangeComeBackAsRead) {
    const char* files[] = {
        R"({"idx": 18446744073709551615, "cuts": []})",
        R"({"sync": 9223372036854775808, "cuts": []})",
        R"({"ver": 1e300, "idx": -1e300, "cuts": []})",
        R"({"time": 18446744073709551615, "timems": 9007199254740993, "cuts": []})",
        R"({"cuts": [{"t": 0, "e": "*", "track": 18446744073709551615, "len": 1e300, "tg": -9223372036854775809}]})",
    };
    for (const char* text : files) {
        SCOPED_TRACE(text);
        const Value file = Value::parse(text);
        auto record = brevola::sessionFromJson(file);
        ASSERT_TRUE(record);
        EXPECT_EQ(Value(*record), file);
        EXPECT_EQ(Value::parse(brevola::sessionJsonText(*record)), file);
    }
}

TEST(EditSessionRecord, KeysWithoutValuesAreLeftOut) {
    EditSession fresh;
    EXPECT_EQ(Value(fresh), Value::parse(R"({"cuts": []})"));

    // Nulls in a file are read as absent and never come back.
    auto read = brevola::sessionFromJson(Value::parse(
        R"({"name": null, "sname": null, "g1": null, "cuts": [{"e": "*", "gag": null, "t": 3}], "other": null})"));
    ASSERT_TRUE(read);
    EXPECT_EQ(Value(*read), Value::parse(R"({"cuts": [{"e": "*", "t": 3}], "other": null})"));

    CutEntry keep;
    keep.t = 4.75;
    keep.e = "*";
    EXPECT_EQ(Value(keep), Value::parse(R"({"t": 4.75, "e": "*"})"));
    EXPECT_FALSE(brevola::sessionFromJson(Value::array()));
}

TEST(EditSessionRecord, SessionFileNames) {
    const double t = static_cast<double>(*engine::codec::parseLocalTime("202303051409", "%Y%m%d%H%M"));
    struct Case {
        std::optional<std::int64_t> idx;
        std::optional<double> time;
        std::optional<std::string> name;
        std::string expected;
    };
    const Case cases[] = {
        {7, t, "brv7", "rq7-202303051409-brv7.kstv"},
        {12, t + 59.9, "brv7", "rq12-202303051409-brv7.kstv"},  // seconds are not part of the name
        {1, t, std::nullopt, "rq1-202303051409-kestrov.kstv"},
        {3, t, "a/b", "rq3-202303051409-a_b.kstv"},
        {3, t, "a\\b", "rq3-202303051409-a_b.kstv"},
        {3, t, "../../etc", "rq3-202303051409-____etc.kstv"},
        {3, t, "..", "rq3-202303051409-_.kstv"},
        {3, t, "a..b...c", "rq3-202303051409-a_b_.c.kstv"},
        {3, t, "Scene-1 take", "rq3-202303051409-Scene-1 take.kstv"},
        {std::nullopt, t, "x", ""},
        {3, std::nullopt, "x", ""},
        {3, 1e300, "x", ""},  // a time no date shows counts as absent
        {3, -1e300, "x", ""},
        {3, 1e17, "x", ""},
        {3, std::nan(""), "x", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.value_or("(no name)"));
        EditSession r;
        r.idx = c.idx;
        r.time = c.time;
        r.name = c.name;
        const std::string fileName = brevola::getSessionFileName(r);
        EXPECT_EQ(fileName, c.expected);
        EXPECT_EQ(fileName.find('/'), std::string::npos);
        EXPECT_EQ(fileName.find('\\'), std::string::npos);
        EXPECT_EQ(fileName.find(".."), std::string::npos);
        EXPECT_TRUE(engine::storage::isSafeName(fileName));
        EXPECT_EQ(r.name, c.name);  // the record keeps its name as given
    }
}

TEST(EditSessionRecord, ClipTagText) {
    using Tags = std::vector<std::pair<std::string, std::string>>;  // label, kind
    auto pairs = [](const std::vector<SessionTag>& tags) {
        Tags out;
        for (const auto& t : tags) out.emplace_back(t.t.value_or("?"), t.e.value_or("?"));
        return out;
    };
    struct Case {
        const char* text;
        Tags expected;
    };
    const Case cases[] = {
        {"c:Good,s:Seq A,Bad", {{"Good", "c"}, {"Seq A", "s"}}},
        {"C:Wide", {{"Wide", "c"}}},
        {"c:good, s:bad", {{"good", "c"}}},  // the second piece begins with a space
        {"good,bad", {}},
        {"c:,,s:x", {{"", "c"}, {"x", "s"}}},  // empty pieces are pieces
        {"c:a c:b", {{"a b", "c"}}},           // every "c:" goes
        {"C:c:A", {{"c:A", "c"}}},             // the prefix is matched in its written case
        {"2:Two", {{"Two", "2"}}},
        {"c", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(pairs(brevola::parseClipTags(c.text)), c.expected);
        EXPECT_EQ(pairs(brevola::tagsInUse(c.text)), c.expected);
    }
    const Tags builtIn = {{"Good", "c"},       {"Bad", "c"},        {"Blooper", "c"},
                          {"Sequence 1", "s"}, {"Sequence 2", "s"}, {"Sequence 3", "s"}};
    EXPECT_EQ(pairs(brevola::builtInTags()), builtIn);
    EXPECT_EQ(pairs(brevola::tagsInUse(Value())), builtIn);
    EXPECT_EQ(pairs(brevola::tagsInUse("")), builtIn);
}

}  // namespace
