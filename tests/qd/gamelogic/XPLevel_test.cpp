// Experience points and the level they reach.
#include <gtest/gtest.h>

#include "engine/host/test_host.h"
#include "qd/app.h"
#include "qd/gamelogic/XPLevel.h"

namespace {

using qd::Value;
using qd::gamelogic::XPLevel;

class XPLevelTest : public ::testing::Test {
protected:
    void SetUp() override {
        qd::resetApp();
        // Four thresholds, then a further level for every 50 points past the last one. Both tests
        // that read levels start from this table.
        qd::app().settings["xp"] = Value{{"levels", {10, 30, 60, 100}}, {"interval", 50}};
    }
    void TearDown() override { qd::resetApp(); }
    engine::host::TestHost host;
    // The module over the current application object.
    XPLevel xp() { return XPLevel(qd::app()); }
};

TEST_F(XPLevelTest, LevelsFromTheThresholdsAndBeyond) {
    // A level is one plus the thresholds reached: 29 passes only 10 and gives 2. Beyond the table,
    // 1100 gives 5 + (1100 - 100) / 50 = 25. Text counts when it holds a number, even with spaces
    // around it; null and "many" count as no points.
    const std::pair<Value, int> cases[] = {
        {nullptr, 1}, {0, 1},   {9, 1},   {10, 2},    {29, 2},   {30, 3},     {99, 4},
        {100, 5},     {149, 5}, {150, 6}, {1100, 25}, {"60", 4}, {" 12 ", 2}, {"many", 1},
    };
    for (const auto& [stored, level] : cases) {
        SCOPED_TRACE(stored.dump());
        qd::app().setProp("xp", stored);
        EXPECT_EQ(xp().getLevel(), level);
    }
}

TEST_F(XPLevelTest, AddingPoints) {
    EXPECT_EQ(xp().getXP(), 0);
    EXPECT_TRUE(xp().addXP(25));
    EXPECT_TRUE(xp().addXP(25));
    EXPECT_EQ(qd::app().getProp("xp"), 50);
    EXPECT_FALSE(xp().addXP(std::nullopt));
    EXPECT_EQ(qd::app().getProp("xp"), 50);
    qd::app().setProp("xp", "40");
    xp().addXP(2);
    EXPECT_EQ(qd::app().getProp("xp"), 42) << "a stored text of digits counts as its number";
    qd::resetApp();
    EXPECT_EQ(XPLevel(qd::app()).getXP(), 42) << "kept across runs";
}

TEST_F(XPLevelTest, TablesThatRankNobodyAboveTheirEnd) {
    qd::app().setProp("xp", 500);
    // All cases use 500 points. One threshold that is not a number spoils the whole table and
    // gives level 1. An interval of 0 adds no levels, like a missing one. The last case gives 2 +
    // (500 - 100) / 100 = 6.
    const std::pair<Value, int> cases[] = {
        {nullptr, 1},  // no table: everyone is level 1
        {Value{{"levels", Value::array()}}, 1},
        {Value{{"levels", {10, "x"}}, {"interval", 5}}, 1},
        {Value{{"levels", {10, 20}}}, 3},  // no interval: levels end at the last threshold
        {Value{{"levels", {10, 20}}, {"interval", 0}}, 3},
        {Value{{"levels", {100}}, {"interval", 100}}, 6},
    };
    for (const auto& [table, level] : cases) {
        SCOPED_TRACE(table.dump());
        // Erasing the key tests a setting that is absent, not one that is present and null.
        if (table.is_null()) qd::app().settings.erase("xp");
        else qd::app().settings["xp"] = table;
        EXPECT_EQ(xp().getLevel(), level);
    }
}

}  // namespace
